#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"

namespace engine {
class World;
}

namespace game {

/// The settings panel and the controls-help panel of the scene.
class UISettingsHelp final : public engine::Component {
public:
    /// Set by the scene.
    engine::Handle<engine::Object> settingsPanel;
    engine::Handle<engine::Object> helpPanel;

    void Awake() override;

    [[nodiscard]] static UISettingsHelp* Instance(const engine::World& world);
    /// True while either panel shows.
    [[nodiscard]] bool IsOpen() const;
};

}  // namespace game
