/*
 * Turns the toggle that is on into a window scale, once at Start and again on each ApplyResolution
 * call. Start first disables the sizes too large for the monitor, and SetScale checks the fit once
 * more before it resizes the window.
 */
#include "game/ui/UIScreenSize.hpp"

#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/log/Log.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Toggle.hpp"

#include "game/ui/WindowScale.hpp"

#include <array>

namespace game {

void UIScreenSize::Start() {
    const engine::input::Resolution monitor = GetWorld().Service<engine::input::Input>().CurrentResolution();
    if (auto* medium = mediumToggle.Get()) medium->interactable = monitor.width >= 1920 && monitor.height >= 1080;
    if (auto* large = largeToggle.Get()) large->interactable = monitor.width >= 2560 && monitor.height >= 1440;
    ApplyResolution();
}

void UIScreenSize::ApplyResolution() {
    const std::array<engine::ui::Toggle*, 3> toggles{smallToggle.Get(), mediumToggle.Get(), largeToggle.Get()};
    for (std::size_t index = 0; index < toggles.size(); ++index) {
        if (toggles[index] && toggles[index]->IsOn()) {
            // The toggles stand in order of size, so index 0 means 2x, 1 means 3x and 2 means 4x.
            // The loop stops at the first one that is on.
            SetScale(static_cast<int>(index) + 2);
            break;
        }
    }
    if (auto* events = GetWorld().FindService<engine::ui::EventSystem>()) events->SetSelectedGameObject(nullptr);
}

void UIScreenSize::SetScale(int scale) {
    engine::World& world = GetWorld();
    const engine::input::Resolution monitor = world.Service<engine::input::Input>().CurrentResolution();
    // Without a monitor (offscreen) there is no window to size.
    if (world.app.IsMobile() || monitor.width <= 0 || monitor.height <= 0) return;
    // A toggle can be on although Start made it non-interactable; its scale then ends here with a
    // warning and the window keeps its size.
    if (!WindowScale::Fits(world, scale)) {
        engine::log::Warn("settings", "Auflösung {0}x{1} passt nicht auf den Monitor ({2}x{3}).", scale * WindowScale::BaseWidth,
                          scale * WindowScale::BaseHeight, monitor.width, monitor.height);
        return;
    }
    WindowScale::Resize(world, scale);
}

}  // namespace game
