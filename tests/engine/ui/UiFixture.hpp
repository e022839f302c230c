/*
 * Builds the world, canvas and event system that UI tests run in, with helpers to add rects and
 * feed pointer events. A test class derives from it, adds its objects after the base SetUp, queues
 * events and calls Step before checking results. At the default 640 × 360 the canvas scale is 1,
 * so canvas units and pixels agree.
 */
#pragma once

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/RectTransform.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace uitest {

/// A World with a screen-space canvas scaled from 640 × 360 and an event system that only
/// takes the events the test queues.
class UiFixture : public ::testing::Test {
protected:
    // The screen size is set before the canvas is laid out for it. Every call adds another Canvas
    // object, so a test for a different size should call this in place of the base SetUp.
    void SetUpScreen(int width, int height, float match = 0.0f) {
        world.Service<engine::input::Input>().SetScreenSize(width, height);
        canvasObject = &world.CreateObject("Canvas");
        canvas = &canvasObject->Add<engine::ui::Canvas>();
        scaler = &canvasObject->Add<engine::ui::CanvasScaler>();
        scaler->matchWidthOrHeight = match;
        events = &engine::ui::EventSystem::For(world);
        events->isReadingInput = false;
        canvas->UpdateLayout();
    }

    void SetUp() override { SetUpScreen(640, 360); }

    engine::Object& Child(const std::string& name, engine::Object* parent = nullptr) {
        engine::Object& object = world.CreateObject(name, parent ? parent : canvasObject);
        engine::ui::RectOf(object);
        return object;
    }

    engine::ui::RectTransform& Placed(const std::string& name, engine::Vec2 anchor, engine::Vec2 position,
                                      engine::Vec2 size, engine::Object* parent = nullptr) {
        auto& rect = engine::ui::RectOf(Child(name, parent));
        rect.Place(anchor, position, size);
        return rect;
    }

    void Layout() { canvas->UpdateLayout(); }
    void Step(double seconds = 0.02) { world.Step(seconds); }

    // Press and release share one point, so no drag starts between them.
    void Click(engine::Vec2 at, int pointer = engine::ui::EventSystem::MouseLeftId) {
        events->PointerDown(pointer, at);
        events->PointerUp(pointer, at);
    }

    engine::World world;
    engine::Object* canvasObject = nullptr;
    engine::ui::Canvas* canvas = nullptr;
    engine::ui::CanvasScaler* scaler = nullptr;
    engine::ui::EventSystem* events = nullptr;
};

}  // namespace uitest
