/*
 * Steps an offscreen World in fixed frames to check how the loading overlay appears, tracks the
 * screen fader and hides again. The fixture builds the match screens, boots the overlay and keeps
 * the pointer that Instance returns. The tests then call Begin, set the fader's alpha by hand,
 * step the World and read the overlay's opacity, dots or picture. A separate headless test uses a
 * bare World in batch mode, where no overlay may come into being.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/UiRenderer.hpp"

#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/Player.hpp"
#include "game/ui/LoadingScreen.hpp"
#include "game/ui/MatchScreensBuilder.hpp"
#include "game/ui/ScreenFader.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

constexpr int Scale = 2;
// Five frames make a quarter second, the time one dot count lasts. The table of expected dots
// rests on this value.
constexpr double Frame = 0.05;

class LoadingScreenTest : public ::testing::Test {
protected:
    // A failed assertion here makes gtest skip the test body, so the tests use renderer and
    // loading without checking them for null.
    void SetUp() override {
        world.Service<engine::input::Input>().SetScreenSize(640 * Scale, 360 * Scale);
        renderer = engine::Renderer::Open(world, {.width = 640 * Scale, .height = 360 * Scale, .isOffscreen = true});
        ASSERT_NE(renderer, nullptr);
        ASSERT_TRUE(engine::ui::UiRenderer::Attach(world));
        screens = game::MatchScreensBuilder::Build(world);
        game::LoadingScreen::Boot(world);
        loading = game::LoadingScreen::Instance(world);
        ASSERT_NE(loading, nullptr);
        world.Step(Frame);
    }

    // Nothing starts the local player here, so OnStartLocalPlayer is called by hand once the
    // object is built. FindFirst has to find this very player, so use it once per World.
    void LocalPlayerChose(game::GameMode mode) {
        world.Build("Me", [mode](engine::Object& object) {
            object.Add<game::LobbyPlayer>().SelectedMode.Set(mode);
            object.Add<game::Player>();
        });
        world.FindFirst<game::Player>()->OnStartLocalPlayer();
        world.Step(Frame);
    }

    /// Steps until the loading screen hides; the seconds it stayed up, or -1 after 20 s.
    double SecondsShown(const std::function<void(double)>& faderAt) {
        // The fader is set before the frame runs, so a hide seen after the step took seconds +
        // Frame: a fader that clears at 2.0 gives 2.05. The -1 lies far outside the callers'
        // tolerance, so a screen that never hides fails the test.
        for (double seconds = 0.0; seconds < 20.0; seconds += Frame) {
            faderAt(seconds);
            world.Step(Frame);
            if (!loading->IsShown()) return seconds + Frame;
        }
        return -1.0;
    }

    // Without the environment variable the picture goes below the working directory. A failed save
    // gives an empty string, which the caller checks.
    std::string Save(const std::string& name) {
        const char* buildDir = std::getenv("QUORVANE_BUILD_DIR");
        const auto folder = std::filesystem::path(buildDir ? buildDir : ".") / "screens";
        std::filesystem::create_directories(folder);
        const std::string path = (folder / (name + ".png")).string();
        return renderer->SaveScreenshot(path) ? path : std::string();
    }

    // Empty when the image is missing, has no sprite or is disabled, so a matching name also means
    // that the picture is enabled.
    std::string ModeSprite() const {
        const engine::ui::Image* mode = loading->ModeImage();
        return mode && mode->sprite && mode->IsEnabled() ? mode->sprite->name : std::string();
    }

    // Declared first and therefore destroyed last, after the members that point at its objects.
    engine::World world;
    engine::Renderer* renderer = nullptr;
    game::MatchScreenObjects screens;
    game::LoadingScreen* loading = nullptr;
};

TEST_F(LoadingScreenTest, TheOverlayIsBuiltOnceHiddenAboveTheFaderWithItsPicturesSized) {
    game::LoadingScreen::Boot(world);
    EXPECT_EQ(game::LoadingScreen::Instance(world), loading);
    engine::Object* canvas = loading->CanvasObject();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->Name(), "LoadingCanvas");
    EXPECT_FALSE(canvas->IsActiveSelf());
    EXPECT_FALSE(loading->IsShown());
    // With a lower order the black fader would cover the overlay.
    EXPECT_GT(game::LoadingScreen::SortingOrder, game::MatchScreensBuilder::FaderSortingOrder);
    // The label's half width minus 2 places the first dot; each picture takes its pixel size.
    engine::Object* label = canvas->FindChild("Loading");
    engine::Object* firstDot = canvas->FindChild("Dot0");
    ASSERT_NE(label, nullptr);
    ASSERT_NE(firstDot, nullptr);
    const float labelWidth = engine::ui::RectOf(*label).SizeDelta().x;
    EXPECT_GT(labelWidth, 0.0f);
    EXPECT_FLOAT_EQ(engine::ui::RectOf(*firstDot).AnchoredPosition().x, labelWidth / 2.0f - 2.0f);
    // Dot2 lies two dots after Dot0: from -2 to +8 is 10 units, or 5 a dot.
    EXPECT_FLOAT_EQ(engine::ui::RectOf(*canvas->FindChild("Dot2")).AnchoredPosition().x, labelWidth / 2.0f + 8.0f);
    const engine::ui::Image* title = canvas->FindChild("Title")->Get<engine::ui::Image>();
    ASSERT_TRUE(title->sprite);
    EXPECT_FLOAT_EQ(engine::ui::RectOf(title->GetObject()).SizeDelta().x, title->sprite->rect.width * 2.0f);
}

TEST_F(LoadingScreenTest, ItFollowsTheFaderAndHidesOnceItWentBlackAndClearedOrAfterTenUnscaledSeconds) {
    struct Case {
        const char* name;
        std::function<void(double)> faderAt;
        float timeScale;
        double hiddenAfter;
    };
    // Alpha climbs to 1 at one second and falls back to 0 at two, so 0.5 s and 1.5 s both give
    // 0.5. The max keeps later times from going negative.
    auto fadeOutAndIn = [this](double seconds) {
        screens.fader->SetAlpha(seconds < 1.0 ? static_cast<float>(seconds) : static_cast<float>(std::max(0.0, 2.0 - seconds)));
    };
    // An alpha of 0.95 does not count as black, so clearing afterwards leaves the screen up until
    // the time limit. With time scale 0 the limit still has to run out. The 10.05 is ten seconds
    // plus one frame.
    const Case cases[] = {
        {"black and back", fadeOutAndIn, 1.0f, 2.0},
        {"never above 0.95", [this](double seconds) { screens.fader->SetAlpha(seconds < 1.0 ? 0.95f : 0.0f); }, 1.0f,
         10.05},
        {"time scale 0", [this](double) { screens.fader->SetAlpha(0.5f); }, 0.0f, 10.05},
        {"no fader image", [this](double) { screens.fader->fadeImage = {}; }, 1.0f, 10.05},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The last case clears this handle, so it is kept here and put back before SetAlpha. The
        // cases share one World and would otherwise inherit each other's fader and time scale.
        engine::Handle<engine::ui::Image> image = screens.fader->fadeImage;
        world.SetTimeScale(testCase.timeScale);
        game::LoadingScreen::Begin(world);
        EXPECT_TRUE(loading->IsShown());
        EXPECT_TRUE(loading->CanvasObject()->IsActiveSelf());
        // The tolerance is just over one frame.
        EXPECT_NEAR(SecondsShown(testCase.faderAt), testCase.hiddenAfter, 0.06);
        EXPECT_FALSE(loading->CanvasObject()->IsActiveSelf());
        EXPECT_FLOAT_EQ(loading->Opacity(), 0.0f);
        screens.fader->fadeImage = image;
        screens.fader->SetAlpha(0.0f);
        world.SetTimeScale(1.0f);
    }
}

TEST_F(LoadingScreenTest, TheOverlayTakesTheFadersOpacityAndTheDotsCountQuarterSeconds) {
    game::LoadingScreen::Begin(world);
    screens.fader->SetAlpha(0.4f);
    // After each 0.05 s frame: none, one, two, three dots for a quarter second each, then again.
    const int expected[] = {0, 0, 0, 0, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 0, 0};
    // The count is the number of full quarter seconds modulo four. Index 4 is the fifth step, 0.25
    // s, and shows one dot; index 14 is 0.75 s with three; index 19 is 1.0 s and starts again at
    // none.
    for (std::size_t frame = 0; frame < std::size(expected); ++frame) {
        world.Step(Frame);
        SCOPED_TRACE(frame);
        EXPECT_FLOAT_EQ(loading->Opacity(), 0.4f);
        EXPECT_EQ(loading->DotsShown(), expected[frame]);
        for (int dot = 0; dot < 3; ++dot) {
            const engine::Object* drawn = loading->CanvasObject()->FindChild("Dot" + std::to_string(dot));
            EXPECT_EQ(drawn->IsActiveSelf(), dot < expected[frame]);
        }
    }
    // A second Begin restarts the clock and the black test.
    screens.fader->SetAlpha(1.0f);
    world.Step(Frame);
    EXPECT_TRUE(loading->ReachedBlack());
    // Begin is called while the overlay is still up, and no step follows: both values must be
    // reset by the call itself.
    game::LoadingScreen::Begin(world);
    EXPECT_FALSE(loading->ReachedBlack());
    EXPECT_FLOAT_EQ(loading->ShownTime(), 0.0f);
}

TEST_F(LoadingScreenTest, TheModePictureComesFromTheLocalPlayersChoice) {
    struct Case {
        const char* name;
        bool hasPlayer;
        game::GameMode mode;
        const char* sprite;
        const char* png;
    };
    const Case cases[] = {
        {"no local player", false, game::GameMode::None, "mode_dm", nullptr},
        {"deathmatch", true, game::GameMode::Deathmatch, "mode_dm", "loading_screen_dm_x2"},
        {"teams", true, game::GameMode::TeamDeathmatch, "mode_tdm", "loading_screen_tdm_x2"},
    };
    // The case without a player has to come first, because the player made by the second case
    // stays in the World. The third case finds that record and changes its mode.
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        if (testCase.hasPlayer) {
            if (auto* record = world.FindFirst<game::LobbyPlayer>()) {
                record->SelectedMode.Set(testCase.mode);
            } else {
                LocalPlayerChose(testCase.mode);
            }
        }
        game::LoadingScreen::Begin(world);
        EXPECT_EQ(ModeSprite(), testCase.sprite);
        if (!testCase.png) continue;
        screens.fader->SetAlpha(1.0f);
        // 0.8 s holds three full quarter seconds, hence three dots in the saved picture.
        world.Step(0.8);  // three dots
        EXPECT_EQ(loading->DotsShown(), 3);
        EXPECT_FALSE(Save(testCase.png).empty());
    }
}

TEST(LoadingScreenHeadless, NothingIsBuiltAndBeginDoesNothing) {
    engine::World world;
    // Set before Boot, which has to see batch mode to build nothing. Begin must then cope with a
    // World that has no overlay.
    world.app.isBatchMode = true;
    game::LoadingScreen::Boot(world);
    game::LoadingScreen::Begin(world);
    EXPECT_EQ(game::LoadingScreen::Instance(world), nullptr);
    EXPECT_EQ(world.FindFirst<game::LoadingScreen>(true), nullptr);
}

}  // namespace
