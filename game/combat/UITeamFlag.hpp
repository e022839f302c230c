#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/render/SpriteRenderer.hpp"

namespace game {

/// The flag sprite of a placed object, tinted in the colour of the team that placed it.
class UITeamFlag final : public engine::Component {
public:
    /// The renderer it tints; set on the template.
    engine::Handle<engine::SpriteRenderer> flagRenderer;

    /// That team's colour for a number inside the team colour table, plain white otherwise.
    void SetTeamColor(int teamId);
};

}  // namespace game
