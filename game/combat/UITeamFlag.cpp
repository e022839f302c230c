/*
 * Tints the flag through TeamIdentity::ColorOf and does nothing while no renderer is set.
 */
#include "game/combat/UITeamFlag.hpp"

#include "game/combat/TeamIdentity.hpp"

namespace game {

void UITeamFlag::SetTeamColor(int teamId) {
    if (engine::SpriteRenderer* renderer = flagRenderer.Get()) renderer->color = TeamIdentity::ColorOf(teamId);
}

}  // namespace game
