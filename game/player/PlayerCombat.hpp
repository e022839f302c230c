#pragma once

#include "net/core/NetworkBehaviour.hpp"

namespace game {

/// Marks the networked root of a fighting player; the melee hitbox looks it up among its parents.
class PlayerCombat final : public net::NetworkBehaviour {};

}  // namespace game
