/*
 * Runs the whole client loop offscreen and checks its exit code, its frame count and its effects:
 * the saved picture, the quit event and input reaching the world. Each test fills in
 * ClientOptions, calls RunClient, which returns once the frame limit or shouldStop ends it, and
 * then inspects the world. An exit code of 0 means success, while a picture that cannot be saved
 * or a world without graphics gives 1.
 */
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/ClientLoop.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Texture.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

std::filesystem::path OutputPath(const char* file) {
    const char* buildDir = std::getenv("QUORVANE_BUILD_DIR");
    // Uses the system's temporary folder when the variable is not set, and creates the output
    // folder so that saving cannot fail for lack of it.
    const std::filesystem::path folder = (buildDir ? std::filesystem::path(buildDir) : std::filesystem::temp_directory_path()) / "test-output";
    std::filesystem::create_directories(folder);
    return folder / file;
}

}  // namespace

TEST(ClientLoop, OffscreenRunsTheFramesSavesTheShotAndQuits) {
    const std::filesystem::path path = OutputPath("client_loop.png");
    // Removes the picture of an earlier run, which could otherwise pass for the new one.
    std::filesystem::remove(path);
    engine::World world;
    world.CreateObject("cam").Add<engine::Camera>().backgroundColor = {0.0f, 0.0f, 1.0f, 1.0f};
    bool hasQuit = false;
    world.quitting.Subscribe(&hasQuit, [&] { hasQuit = true; });
    engine::ClientOptions options;
    options.isOffscreen = true;
    options.width = 320;
    options.height = 180;
    options.frames = 3;
    options.screenshotPath = path.string();
    EXPECT_EQ(engine::RunClient(world, options), 0);
    EXPECT_EQ(world.GetTime().frameCount, 3U);
    EXPECT_TRUE(hasQuit);
    auto shot = engine::Texture::FromFile(path.string());
    ASSERT_TRUE(shot.has_value()) << shot.error();
    EXPECT_EQ((*shot)->Width(), 320);
    // Nothing is drawn in this world, so the middle pixel shows the background, with blue 1.0
    // stored as 255.
    EXPECT_EQ((*shot)->Pixel(160, 90), (engine::Color32{0, 0, 255, 255}));
}

TEST(ClientLoop, StopsWhenAskedAndFailsWhenTheShotCannotBeSaved) {
    engine::World world;
    engine::ClientOptions options;
    options.isOffscreen = true;
    options.shouldStop = [&] { return world.GetTime().frameCount >= 2; };
    EXPECT_EQ(engine::RunClient(world, options), 0);
    EXPECT_EQ(world.GetTime().frameCount, 2U);

    engine::World other;
    // The function reads the first world, which already counts 2 frames, so it would ask the
    // second run to stop from the start.
    options.shouldStop = nullptr;
    options.frames = 1;
    options.screenshotPath = "/nonexistent-folder/shot.png";
    EXPECT_EQ(engine::RunClient(other, options), 1);
}

TEST(ClientLoop, HeadlessWorldGetsNoClient) {
    engine::World world;
    world.app.isNoGraphics = true;
    engine::ClientOptions options;
    options.isOffscreen = true;
    options.frames = 1;
    EXPECT_EQ(engine::OpenClientRenderer(world, options), nullptr);
    EXPECT_EQ(engine::RunClient(world, options), 1);
    // The loop must give up before it steps the world.
    EXPECT_EQ(world.GetTime().frameCount, 0U);
}

TEST(ClientLoop, WindowEventsReachTheWorldsInput) {
    engine::World world;
    engine::ClientOptions options;
    options.isOffscreen = true;
    ASSERT_NE(engine::OpenClientRenderer(world, options), nullptr);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    SDL_Event press{};
    press.type = SDL_KEYDOWN;
    press.key.keysym.scancode = SDL_SCANCODE_A;
    press.key.keysym.sym = SDLK_a;
    // The key press is queued before the loop starts, so it is waiting when the loop collects
    // events.
    ASSERT_EQ(SDL_PushEvent(&press), 1);
    bool wasHeldDuringTheFrame = false;
    struct Probe : engine::Component {
        bool* seen = nullptr;
        void Update() override {
            // Only ever sets the flag to true, so the key needs to be held in just one of the two
            // frames.
            if (GetWorld().Service<engine::input::Input>().GetKey(engine::input::KeyCode::A)) *seen = true;
        }
    };
    world.CreateObject("probe").Add<Probe>().seen = &wasHeldDuringTheFrame;
    options.frames = 2;
    EXPECT_EQ(engine::RunClient(world, options), 0);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    EXPECT_TRUE(wasHeldDuringTheFrame);
}
