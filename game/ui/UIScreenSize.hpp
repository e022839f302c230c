#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"

namespace engine::ui {
class Toggle;
}

namespace game {

/// Three toggles for a desktop window of 2×, 3× or 4× the reference screen; 3× and 4× can be
/// chosen only on monitors that hold them.
class UIScreenSize final : public engine::Component {
public:
    /// Set by the scene.
    engine::Handle<engine::ui::Toggle> smallToggle;
    engine::Handle<engine::ui::Toggle> mediumToggle;
    engine::Handle<engine::ui::Toggle> largeToggle;

    void Start() override;
    /// The first toggle that is on sets the window scale; the UI selection is cleared.
    void ApplyResolution();

private:
    void SetScale(int scale);
};

}  // namespace game
