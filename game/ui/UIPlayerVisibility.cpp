#include "game/ui/UIPlayerVisibility.hpp"

#include "engine/render/SpriteRenderer.hpp"

#include "game/combat/TeamIdentity.hpp"

namespace game {

void UIPlayerVisibility::SetTeamColor(int teamId) {
    if (engine::SpriteRenderer* body = bodyRenderer.Get()) body->color = TeamIdentity::ColorOf(teamId);
}

}  // namespace game
