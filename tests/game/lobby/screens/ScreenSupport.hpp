#pragma once

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/RectTransform.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace screentest {

/// Opens the offscreen target of a 640 × 360 reference screen drawn at `scale`.
inline engine::Renderer* OpenScreen(engine::World& world, int scale) {
    world.Service<engine::input::Input>().SetScreenSize(640 * scale, 360 * scale);
    return engine::Renderer::Open(world, {.width = 640 * scale, .height = 360 * scale, .isOffscreen = true});
}

/// Saves the last frame as build/screens/<name>.png; the path, or empty when it failed.
inline std::string SaveScreen(const engine::Renderer& renderer, std::string_view name) {
    const char* buildDir = std::getenv("QUORVANE_BUILD_DIR");
    const std::filesystem::path folder = std::filesystem::path(buildDir ? buildDir : ".") / "screens";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / (std::string(name) + ".png")).string();
    return renderer.SaveScreenshot(path) ? path : std::string();
}

/// The screen point at the centre of an object's rect.
inline engine::Vec2 CentreOf(engine::Object& object) {
    const auto corners = engine::ui::RectOf(object).WorldCorners();
    return {(corners[0].x + corners[2].x) / 2.0f, (corners[0].y + corners[2].y) / 2.0f};
}

/// A left click at a screen point, delivered in the next frame.
inline void ClickAt(engine::World& world, engine::Vec2 point) {
    auto& events = engine::ui::EventSystem::For(world);
    events.PointerMove(engine::ui::EventSystem::MouseLeftId, point);
    events.PointerDown(engine::ui::EventSystem::MouseLeftId, point);
    events.PointerUp(engine::ui::EventSystem::MouseLeftId, point);
}

}  // namespace screentest
