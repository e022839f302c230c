#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"

namespace engine {
class World;
namespace ui {
class Text;
}
}  // namespace engine

namespace game {

/// The "LEVEL n!" label that rises over the local player at a level-up and then goes.
class LevelPopup final : public engine::Component {
public:
    static constexpr const char* TemplateName = "LevelPopup";
    static constexpr float RiseUnitsPerSecond = 0.6f;
    static constexpr double LifeSeconds = 1.2;

    /// Registers the label template (a world-space canvas with one text).
    static void Register(engine::World& world);

    engine::Handle<engine::ui::Text> label;

    /// Shows the level in purple, half as large again.
    void Setup(int newLevel);
    void Start() override;
    void Update() override;

private:
    engine::Task DestroyLater();
};

}  // namespace game
