#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"

namespace engine {
class SpriteRenderer;
}

namespace game {

/// Tints a character's body in its team colour.
class UIPlayerVisibility final : public engine::Component {
public:
    /// The character's body; set with the player object.
    engine::Handle<engine::SpriteRenderer> bodyRenderer;

    /// The body takes the team's colour, white for a number outside the team table.
    void SetTeamColor(int teamId);
};

}  // namespace game
