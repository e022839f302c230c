#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace game {

class PlayerStats;

/// The HUD's experience bar: the fill toward the next level and "Lv" with the level.
class UIExpBar final : public engine::Component {
public:
    engine::Handle<engine::ui::Image> fillImage;
    engine::Handle<engine::ui::Text> expText;

    void Bind(PlayerStats* playerStats);
    void UpdateBar(int current, int required);

    void OnDestroy() override;

private:
    void Unsubscribe();
    void Redraw();

    engine::Handle<PlayerStats> stats;
};

}  // namespace game
