/*
 * Builds the match HUD in a fresh world and checks it both by the state of its objects and by the
 * pixels it draws. The fixture first gives the world throwaway preferences, a 1280 × 720 screen
 * and an offscreen renderer, and only then does a test call HudBuilder::Build. The tests act on
 * the hub and toast that come back; the rendering one also steps the world, so that a frame exists
 * before any pixel is read. The last test does without the fixture and covers a world with no
 * graphics.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/prefs/Preferences.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/text/RichText.hpp"
#include "engine/text/TextLayout.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiRenderer.hpp"

#include "net/core/NetworkIdentity.hpp"

#include "game/player/Player.hpp"
#include "game/ui/HudBuilder.hpp"
#include "game/ui/UIManager.hpp"
#include "game/ui/UIMessage.hpp"
#include "game/ui/UIRoots.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

namespace {

// Screen pixels per reference pixel: the 640 × 360 layout is drawn on a 1280 × 720 screen.
constexpr int Scale = 2;

class HudBuilderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The file needs a folder of its own, because TearDown deletes the whole parent folder.
        prefsFile = std::filesystem::temp_directory_path() / "qv-hud-test" / "prefs.json";
        world.SetService(std::make_unique<engine::Preferences>(prefsFile));
        world.Service<engine::input::Input>().SetScreenSize(640 * Scale, 360 * Scale);
        renderer = engine::Renderer::Open(world, {.width = 640 * Scale, .height = 360 * Scale, .isOffscreen = true});
        // A fatal failure in SetUp makes gtest skip the test body, so no test reads pixels through
        // a null renderer.
        ASSERT_NE(renderer, nullptr);
        renderer->clearColor = engine::Color32{10, 20, 30, 255}.ToColor();
        ASSERT_TRUE(engine::ui::UiRenderer::Attach(world));
    }
    void TearDown() override { std::filesystem::remove_all(prefsFile.parent_path()); }

    game::Player& LocalPlayer() {
        engine::Object& object = world.CreateObject("Player");
        object.Add<net::NetworkIdentity>().isLocalPlayer = true;
        return object.Add<game::Player>();
    }

    // Takes reference coordinates. The + 1 picks the second pixel each way in the 2 × 2 block, so
    // (292, 10) reads screen pixel (585, 21).
    [[nodiscard]] engine::Color32 At(int x, int y) const { return renderer->ReadPixel(x * Scale + 1, y * Scale + 1); }

    std::filesystem::path prefsFile;
    engine::World world;
    engine::Renderer* renderer = nullptr;
};

TEST_F(HudBuilderTest, BuildsTheHubToastAndRootsThatThePartsFindByInstance) {
    const game::HudObjects hud = game::HudBuilder::Build(world);
    ASSERT_NE(hud.hub, nullptr);
    EXPECT_EQ(game::UIManager::Instance(world), hud.hub);
    EXPECT_EQ(game::UIMessage::Instance(world), hud.toast);
    ASSERT_EQ(game::UIRoots::Instance(world), hud.roots);
    EXPECT_NE(hud.roots->PlayersRoot.Get(), nullptr);
    EXPECT_EQ(hud.canvas->Get<engine::ui::Canvas>()->sortingOrder, game::HudBuilder::SortingOrder);
    // Both start hidden: the logout button waits for BindPlayer and the match menu for
    // ShowMatchMenu.
    EXPECT_FALSE(hud.hub->logoutButton.Get()->IsActiveSelf());
    EXPECT_FALSE(hud.hub->matchMenu.Get()->IsActiveSelf());
    EXPECT_TRUE(hud.toast->text.Get()->richText);
    // The toast has a canvas of its own, drawn above every screen.
    const auto* layer = hud.toast->GetObject().Get<engine::ui::Canvas>();
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->overrideSorting);
    EXPECT_EQ(layer->EffectiveSortingOrder(), game::HudBuilder::ToastSortingOrder);
}

TEST_F(HudBuilderTest, RendersTheMatchHudWithAToastThatReadsItsColoursAndShowsNamesAsTyped) {
    const game::HudObjects hud = game::HudBuilder::Build(world);
    hud.hub->BindPlayer(LocalPlayer());
    EXPECT_TRUE(hud.hub->logoutButton.Get()->IsActiveSelf());
    hud.hub->ShowMatchMenu(true);
    EXPECT_FALSE(hud.hub->logoutButton.Get()->IsActiveSelf());
    hud.hub->SetAlivePlayerCount(3, 8);
    // Only the name is escaped. The colour tag is still read as markup, while the <b> in the name
    // must come out as typed characters.
    hud.toast->ShowMessage("<color=#ff0000>Beaten by</color> " + engine::text::EscapeRichText("<b>Rook</b>"),
                           game::UIMessage::MessageType::Success);
    // One frame has to pass here, since the screenshot and the pixel reads below look at what it
    // drew.
    world.Step(1.0 / 60.0);
    const char* buildDir = std::getenv("QUORVANE_BUILD_DIR");
    const auto png = std::filesystem::path(buildDir ? buildDir : ".") / "screens" / "hud_match_toast_x2.png";
    std::filesystem::create_directories(png.parent_path());
    ASSERT_TRUE(renderer->SaveScreenshot(png.string()));
    std::cout << "hud: " << png.string() << "\n";

    EXPECT_EQ(hud.hub->matchAlivePlayersText.Get()->text, "3 / 8");
    const engine::text::TextLayout& shown = hud.toast->text.Get()->Layout();
    ASSERT_EQ(shown.lines.size(), 1u);
    EXPECT_EQ(shown.lines[0], U"Beaten by <b>Rook</b>");
    EXPECT_EQ(At(292, 10), (engine::Color32{38, 28, 25, 255}));  // the match menu's panel fill
    EXPECT_EQ(At(617, 20), (engine::Color32{10, 20, 30, 255}));  // no logout button in a match
    // The tagged words are red, the rest in the kind's green.
    bool hasGreen = false;
    bool hasRed = false;
    // Searches the toast's area, one pixel per 2 × 2 block, for the exact colours. Only fully
    // covered glyph pixels match, so the test doesn't depend on where a letter falls.
    for (int x = 110; x < 530; ++x) {
        for (int y = 84; y < 100; ++y) {
            const engine::Color32 pixel = renderer->ReadPixel(x * Scale, y * Scale);
            hasGreen = hasGreen || pixel == engine::Color32{0, 255, 0, 255};
            hasRed = hasRed || pixel == engine::Color32{255, 0, 0, 255};
        }
    }
    EXPECT_TRUE(hasGreen);
    EXPECT_TRUE(hasRed);
}

TEST(HudBuilderHeadless, BuildsNothing) {
    engine::World world;
    // Has to be set before Build, which then creates no object at all: the world's root list stays
    // empty.
    world.app.isNoGraphics = true;
    const game::HudObjects hud = game::HudBuilder::Build(world);
    EXPECT_EQ(hud.hub, nullptr);
    EXPECT_EQ(game::UIManager::Instance(world), nullptr);
    EXPECT_TRUE(world.Roots().empty());
}

}  // namespace
