/*
 * Looks up the movement component among the parents and caches it.
 */
#include "game/player/PlayerAnimations.hpp"

#include "engine/core/Object.hpp"

#include "game/player/PlayerMove.hpp"

namespace game {

void PlayerAnimations::Awake() { move = GetObject().GetInParent<PlayerMove>(true); }

}  // namespace game
