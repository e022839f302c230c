#include "engine/render/Texture.hpp"

#include "tests/e2e/Process.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace std::chrono_literals;

/// Runs the client offscreen for some frames with the given stored preferences and returns the
/// last frame it saved.
std::shared_ptr<engine::Texture> Screenshot(const e2e::TempFolder& folder, const std::string& name,
                                            const std::string& preferences) {
    const std::filesystem::path dataHome = std::filesystem::path(folder.Path()) / name;
    std::filesystem::create_directories(dataHome / "quorvane");
    std::ofstream(dataHome / "quorvane" / "prefs.json") << preferences;
    const std::string picture = (dataHome / "frame.png").string();
    e2e::Process client(e2e::BinDir() + "/quorvane", {"--offscreen", "--screenshot", picture, "--frames", "90"},
                        {{"XDG_DATA_HOME", dataHome.string()}, {"QUORVANE_ASSETS", e2e::SourceDir() + "/assets"}},
                        (dataHome / "stderr.txt").string());
    EXPECT_TRUE(client.IsStarted());
    EXPECT_EQ(client.Wait(60s), 0) << e2e::ReadFile((dataHome / "stderr.txt").string());
    auto texture = engine::Texture::FromFile(picture);
    return texture ? *texture : nullptr;
}

TEST(PerfOverlayEndToEnd, TheStoredFrameRateSettingShowsTheOverlayInTheClientsFrame) {
    const e2e::TempFolder folder;
    const auto plain = Screenshot(folder, "off", R"({"quorvane_show_fps": 0})");
    const auto shown = Screenshot(folder, "on", R"({"quorvane_show_fps": 1})");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->Width(), plain->Width());
    // The box covers (2, 2) to (192, 22) of the 640 × 360 reference: darker there than without it.
    const int scale = shown->Width() / 640;
    const engine::Color32 inBox = shown->Pixel(150 * scale, 20 * scale);
    const engine::Color32 without = plain->Pixel(150 * scale, 20 * scale);
    EXPECT_LT(inBox.r + inBox.g + inBox.b, without.r + without.g + without.b);
    // Below the box both frames agree.
    EXPECT_EQ(shown->Pixel(150 * scale, 40 * scale).r, plain->Pixel(150 * scale, 40 * scale).r);
    // Some text is drawn inside the box.
    bool hasText = false;
    for (int y = 3 * scale; y < 21 * scale && !hasText; ++y) {
        for (int x = 5 * scale; x < 60 * scale && !hasText; ++x) hasText = shown->Pixel(x, y).g > 150;
    }
    EXPECT_TRUE(hasText);
}

}  // namespace
