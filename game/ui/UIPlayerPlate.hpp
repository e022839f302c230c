#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/Text.hpp"

namespace engine {
class World;
}

namespace game {

/// The local player's name and level on the HUD, refreshed at most twice a second.
class UIPlayerPlate final : public engine::Component {
public:
    static constexpr double RefreshSeconds = 0.5;

    engine::Handle<engine::ui::Text> nameText;
    engine::Handle<engine::ui::Text> levelText;
    /// When set, the plate shows only in a match: the lobby has its own name panel in that place.
    engine::Handle<engine::ui::CanvasGroup> matchOnly;

    /// The plate of the World's scene; none once it is destroyed.
    [[nodiscard]] static UIPlayerPlate* Instance(const engine::World& world);

    void Awake() override;
    void Update() override;

private:
    void ShowForMatch(bool inMatch);

    double nextRefresh = 0.0;
};

}  // namespace game
