/*
 * Checks and applies whole-number window sizes through the input and renderer services; a missing
 * service means no fit or no change.
 */
#include "game/ui/WindowScale.hpp"

#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Renderer.hpp"

namespace game {

bool WindowScale::Fits(const engine::World& world, int scale) {
    const auto* input = world.FindService<engine::input::Input>();
    if (!input) return false;
    const engine::input::Resolution monitor = input->CurrentResolution();
    // Both sides must fit: scale 3 needs 1920 × 1080, so a 1920 × 1079 monitor fails.
    return monitor.width >= scale * BaseWidth && monitor.height >= scale * BaseHeight;
}

void WindowScale::Resize(engine::World& world, int scale) {
    if (auto* renderer = world.FindService<engine::Renderer>()) renderer->ResizeWindow(scale * BaseWidth, scale * BaseHeight);
}

}  // namespace game
