#pragma once

#include "engine/core/World.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace rendertest {

inline constexpr engine::Color32 Background{10, 20, 30, 255};

/// An offscreen World whose main camera maps one world unit to 32 pixels at 640×360, with the
/// world origin at pixel (320, 180).
class RenderScene : public ::testing::Test {
protected:
    void SetUp() override {
        engine::RendererOptions options;
        options.width = 640;
        options.height = 360;
        options.isOffscreen = true;
        renderer = engine::Renderer::Open(world, options);
        ASSERT_NE(renderer, nullptr);
        engine::Object& cameraObject = world.CreateObject("Main Camera");
        cameraObject.SetTag("MainCamera");
        cameraObject.SetPosition({0.0f, 0.0f, -10.0f});
        camera = &cameraObject.Add<engine::Camera>();
        camera->backgroundColor = Background.ToColor();
    }

    /// The world point whose pixel corner is at draw pixel (x, y), origin top-left.
    static engine::Vec3 AtPixel(float x, float y) { return {(x - 320.0f) / 32.0f, (180.0f - y) / 32.0f, 0.0f}; }

    /// A sprite renderer whose pivot (bottom-left by default) sits at draw pixel (x, y).
    engine::SpriteRenderer& AddSprite(const std::string& name, engine::SpritePtr sprite, float x, float y,
                                      engine::Object* parent = nullptr) {
        engine::Object& object = world.CreateObject(name, parent);
        object.SetPosition(AtPixel(x, y));
        auto& spriteRenderer = object.Add<engine::SpriteRenderer>();
        spriteRenderer.sprite = std::move(sprite);
        return spriteRenderer;
    }

    void Render() { world.Step(1.0 / 60.0); }
    [[nodiscard]] engine::Color32 At(int x, int y) const { return renderer->ReadPixel(x, y); }

    engine::World world;
    engine::Renderer* renderer = nullptr;
    engine::Camera* camera = nullptr;
};

}  // namespace rendertest

namespace engine {

inline void PrintTo(const Color32& color, std::ostream* stream) {
    *stream << "(" << int(color.r) << ", " << int(color.g) << ", " << int(color.b) << ", " << int(color.a) << ")";
}

}  // namespace engine

namespace rendertest {

inline constexpr engine::Vec2 TopLeft{0.0f, 1.0f};

/// A one-colour sprite at 32 pixels a unit with its pivot at the top-left corner.
inline engine::SpritePtr Solid(int width, int height, engine::Color32 color) {
    return engine::SpriteFromTexture(engine::Texture::Filled(width, height, color), "solid", 32.0f, TopLeft);
}

}  // namespace rendertest
