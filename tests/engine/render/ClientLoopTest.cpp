#include "engine/core/World.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/ClientLoop.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Texture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

std::filesystem::path OutputPath(const char* file) {
    const char* buildDir = std::getenv("QUORVANE_BUILD_DIR");
    const std::filesystem::path folder = (buildDir ? std::filesystem::path(buildDir) : std::filesystem::temp_directory_path()) / "test-output";
    std::filesystem::create_directories(folder);
    return folder / file;
}

}  // namespace

TEST(ClientLoop, OffscreenRunsTheFramesSavesTheShotAndQuits) {
    const std::filesystem::path path = OutputPath("client_loop.png");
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
    EXPECT_EQ(world.GetTime().frameCount, 0U);
}
