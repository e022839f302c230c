#pragma once

#include "game/popups/BasePopup.hpp"

namespace engine {
class World;
}

namespace game {

/// The "LEVEL n!" label that rises over the local player at a level-up and fades out.
class LevelPopup final : public BasePopup {
public:
    static constexpr const char* TemplateName = "LevelPopup";

    /// Registers the label template (a world-space canvas with one text).
    static void Register(engine::World& world);

    /// Shows the level in purple, half as large again.
    void Setup(int newLevel);
    void Start() override;
};

}  // namespace game
