#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/ui/Text.hpp"

namespace game {

/// The local player's name and level on the HUD, refreshed at most twice a second.
class UIPlayerPlate final : public engine::Component {
public:
    static constexpr double RefreshSeconds = 0.5;

    engine::Handle<engine::ui::Text> nameText;
    engine::Handle<engine::ui::Text> levelText;

    void Update() override;

private:
    double nextRefresh = 0.0;
};

}  // namespace game
