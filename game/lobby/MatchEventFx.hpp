#pragma once

#include <cstdint>

namespace game {

/// A match-wide effect announced to one player; travels as one byte.
enum class MatchEventFx : std::uint8_t { FireflyBloom = 1, Fog = 2, BloodMoon = 3 };

}  // namespace game
