#pragma once

#include "engine/core/Component.hpp"

namespace game {

/// A trigger area of the world that speeds up the players inside it.
class SpeedModifier final : public engine::Component {
public:
    float speedMultiplier = 2.0f;
};

}  // namespace game
