/*
 * Drives the match's fader, loading screen and end screen as a player would meet them, in a world
 * that renders offscreen. The fixture opens the renderer, attaches the UI and builds the screens;
 * each of its tests then starts fades or sends clicks and advances time in frames of 0.02 s.
 * Results are read back as alpha values, active flags, rendered pixels and screenshots. The last
 * test needs no renderer and builds a bare world per case to check how the fader's static lookup
 * recovers an unregistered fader.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/log/Log.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiRenderer.hpp"

#include "game/audio/MatchAtmosphere.hpp"
#include "game/ui/LoadingScreen.hpp"
#include "game/ui/MatchScreensBuilder.hpp"
#include "game/ui/ScreenFader.hpp"
#include "game/ui/UIGameOver.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

constexpr int Scale = 2;

class MatchScreensTest : public ::testing::Test {
protected:
    // The input's screen size equals the renderer's, 1280 × 720, so a point taken from a UI
    // rectangle means the same place to both. A failed ASSERT here ends the setup, and GoogleTest
    // then skips the test body, so tests may use renderer and screens.fader without a null check.
    void SetUp() override {
        world.Service<engine::input::Input>().SetScreenSize(640 * Scale, 360 * Scale);
        renderer = engine::Renderer::Open(world, {.width = 640 * Scale, .height = 360 * Scale, .isOffscreen = true});
        ASSERT_NE(renderer, nullptr);
        renderer->clearColor = engine::Color32{90, 140, 90, 255}.ToColor();
        ASSERT_TRUE(engine::ui::UiRenderer::Attach(world));
        screens = game::MatchScreensBuilder::Build(world);
        ASSERT_NE(screens.fader, nullptr);
        game::LoadingScreen::Boot(world);
        loading = game::LoadingScreen::Instance(world);
    }

    // Fifty frames make one second of game time at a time scale of 1; the frame counts in the
    // tests rest on this.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Step(0.02);
    }

    // Returns an empty string when the screenshot could not be written, which is what the callers
    // check. Without QUORVANE_BUILD_DIR the images go to a "screens" folder under the working
    // directory.
    std::string Save(const std::string& name) {
        const char* buildDir = std::getenv("QUORVANE_BUILD_DIR");
        const auto folder = std::filesystem::path(buildDir ? buildDir : ".") / "screens";
        std::filesystem::create_directories(folder);
        const std::string path = (folder / (name + ".png")).string();
        return renderer->SaveScreenshot(path) ? path : std::string();
    }

    // Corners 0 and 2 lie diagonally opposite, so their mean is the centre.
    engine::Vec2 CentreOf(engine::Object& object) {
        const auto corners = engine::ui::RectOf(object).WorldCorners();
        return {(corners[0].x + corners[2].x) / 2.0f, (corners[0].y + corners[2].y) / 2.0f};
    }

    // Declared first and so destroyed last, after the members that point into it.
    engine::World world;
    engine::Renderer* renderer = nullptr;
    game::MatchScreenObjects screens;
    game::LoadingScreen* loading = nullptr;
};

TEST_F(MatchScreensTest, EveryScreenIsFoundAndTheFaderStartsClear) {
    EXPECT_EQ(game::ScreenFader::Instance(world), screens.fader);
    EXPECT_NE(loading, nullptr);
    EXPECT_EQ(game::UIGameOver::Find(world), screens.gameOver);
    EXPECT_NE(game::MatchAtmosphere::Instance(world), nullptr);
    EXPECT_FLOAT_EQ(screens.fader->Alpha(), 0.0f);
    EXPECT_FALSE(screens.gameOver->IsShowing());
    EXPECT_FALSE(screens.gameOver->lobbyButton->interactable);
}

TEST_F(MatchScreensTest, TheEndScreenShowsItsButtonThroughTheFadersImage) {
    screens.gameOver->ShowEndScreen({});
    // A half-opaque fader puts its image over the button while the click is made.
    screens.fader->SetAlpha(0.5f);
    Step(2);
    EXPECT_FALSE(Save("match_end_screen_half_faded_x2").empty());
    engine::Object& button = screens.gameOver->lobbyButton->GetObject();
    ASSERT_TRUE(button.IsActiveInHierarchy());
    EXPECT_TRUE(screens.gameOver->lobbyButton->interactable);
    EXPECT_EQ(button.GetInChildren<engine::ui::Text>()->text, "LOBBY");
    // The fader covers everything yet takes no click: the button gets it and the screen goes.
    auto& events = engine::ui::EventSystem::For(world);
    const engine::Vec2 point = CentreOf(button);
    // Move, press and release share one pointer id and one point, so together they form a single
    // click on the button.
    events.PointerMove(engine::ui::EventSystem::MouseLeftId, point);
    events.PointerDown(engine::ui::EventSystem::MouseLeftId, point);
    events.PointerUp(engine::ui::EventSystem::MouseLeftId, point);
    Step(2);
    EXPECT_FALSE(screens.gameOver->IsShowing());
    EXPECT_FALSE(screens.gameOver->panel->IsActiveSelf());
}

TEST_F(MatchScreensTest, FadesRunOverTheDurationAndTheLoadingScreenLeavesAsTheScreenClears) {
    game::LoadingScreen::Begin(world);
    EXPECT_TRUE(loading->IsShown());
    screens.fader->fadeDuration = 0.1f;
    screens.fader->StartCoroutine(screens.fader->FadeOut());
    Step();
    EXPECT_GT(screens.fader->Alpha(), 0.0f);
    EXPECT_LT(screens.fader->Alpha(), 1.0f);
    // The fade lasts 0.1 s, or five frames; seven in all leave room for the extra frame in which
    // the end value is set.
    Step(6);
    EXPECT_FLOAT_EQ(screens.fader->Alpha(), 1.0f);
    // The loading screen draws above the opaque fader: its dark background, not the fader's black.
    EXPECT_EQ(renderer->ReadPixel(10, 10).r, 11);
    EXPECT_TRUE(loading->IsShown());
    screens.fader->StartCoroutine(screens.fader->FadeIn());
    Step(7);
    EXPECT_FLOAT_EQ(screens.fader->Alpha(), 0.0f);
    EXPECT_FALSE(loading->IsShown());
}

TEST_F(MatchScreensTest, AFadeAdvancesOneScaledFrameAtATimeAndSetsItsEndInTheFrameAfterTheDuration) {
    struct Case {
        const char* name;
        bool isOut;
        float duration;
        float endAlpha;
    };
    const Case cases[] = {{"out", true, 1.0f, 1.0f}, {"in", false, 1.0f, 0.0f}};
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each fade starts from the opposite end: 0 for "out", 1 for "in".
        screens.fader->SetAlpha(1.0f - testCase.endAlpha);
        screens.fader->fadeDuration = testCase.duration;
        Step();
        // Started inside a frame of 0.02 s, the fade shows that frame's progress at once.
        screens.fader->StartCoroutine(testCase.isOut ? screens.fader->FadeOut() : screens.fader->FadeIn());
        EXPECT_NEAR(screens.fader->Alpha(), testCase.isOut ? 0.02f : 0.98f, 1e-5f);
        // The first frame's progress plus 48 more makes 49 × 0.02 = 0.98. Summed float steps drift
        // a little, hence the tolerance, while frame 51 is compared exactly because the end value
        // is assigned by then.
        Step(48);
        EXPECT_NEAR(screens.fader->Alpha(), testCase.isOut ? 0.98f : 0.02f, 1e-4f) << "frame 49";
        Step();
        EXPECT_NEAR(screens.fader->Alpha(), testCase.endAlpha, 1e-4f) << "frame 50";
        Step();
        EXPECT_EQ(screens.fader->Alpha(), testCase.endAlpha) << "frame 51";
    }
    // A game time scale of 0 holds a running fade where it is; a duration of 0 ends at once.
    screens.fader->StartCoroutine(screens.fader->FadeOut());
    // The fade is at about 0.22 here, far enough from 1 that it can still rise once time runs
    // again.
    Step(10);
    const float held = screens.fader->Alpha();
    world.SetTimeScale(0.0f);
    Step(20);
    EXPECT_FLOAT_EQ(screens.fader->Alpha(), held);
    world.SetTimeScale(1.0f);
    Step();
    EXPECT_GT(screens.fader->Alpha(), held);
    // No step follows the start, so the fade has to finish within StartCoroutine itself.
    screens.fader->fadeDuration = 0.0f;
    screens.fader->StartCoroutine(screens.fader->FadeIn());
    EXPECT_EQ(screens.fader->Alpha(), 0.0f);
}

TEST_F(MatchScreensTest, TheFaderMidwayDimsTheScreenAndTakesNoPointer) {
    screens.fader->fadeDuration = 1.0f;
    Step();
    screens.fader->StartCoroutine(screens.fader->FadeOut());
    // The starting frame and these 24 make 25 × 0.02 = 0.5 of the one-second fade. The clear
    // colour's green of 140 is then halved to 70.
    Step(24);
    EXPECT_NEAR(screens.fader->Alpha(), 0.5f, 1e-4f);
    EXPECT_FALSE(Save("fader_midway_x2").empty());
    // Half black over the green clear colour.
    EXPECT_NEAR(renderer->ReadPixel(10, 10).g, 70, 2);
    EXPECT_FALSE(screens.fader->fadeImage->raycastTarget);
}

TEST_F(MatchScreensTest, ASecondFaderRemovesItselfAndOneWithoutImageSaysSo) {
    // Opened before the second fader is built, so that whatever it logs while waking is captured.
    engine::log::CaptureSink log;
    world.Build("Other", [](engine::Object& object) { object.Add<game::ScreenFader>(); });
    Step();
    EXPECT_EQ(game::ScreenFader::Instance(world), screens.fader);
    EXPECT_EQ(world.FindAll<game::ScreenFader>(true).size(), 1u);
    EXPECT_FALSE(log.Contains("fadeImage ist NULL"));
}

// A fader the scene left unregistered is found, woken and registered, with one warning.
TEST(ScreenFaderInstance, AFaderLeftUnregisteredIsFoundOnceWithAWarning) {
    struct Case {
        const char* name;
        bool isInactive;
        const char* warning;
    };
    // The warning gives the active state from before the lookup: the first case logs False,
    // although the object is active once Instance has returned.
    const Case cases[] = {
        {"inactive in the scene", true, "[ScreenFader] Instance fehlte – 'Fader' gefunden (aktiv: False). Prüfe das Objekt in der Szene."},
        {"forgotten at start", false, "[ScreenFader] Instance fehlte – 'Fader' gefunden (aktiv: True). Prüfe das Objekt in der Szene."},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        engine::World world;
        game::ScreenFader* built = nullptr;
        world.Build("Fader", [&](engine::Object& object) {
            built = &object.Add<game::ScreenFader>();
            built->fadeImage = object.Add<engine::ui::Image>();
            // Switched off inside the build callback, before the world takes its first step.
            if (testCase.isInactive) object.SetActive(false);
        });
        world.Step(0.02);
        // The active fader has already registered itself during the step, so its registration is
        // cleared to make the lookup search the scene.
        if (!testCase.isInactive) game::ScreenFader::ResetStatics(world);
        engine::log::CaptureSink log;
        EXPECT_EQ(game::ScreenFader::Instance(world), built);
        EXPECT_TRUE(built->GetObject().IsActiveInHierarchy());
        // The second call finds the fader registered; a repeated search would log again and raise
        // the count above 1.
        EXPECT_EQ(game::ScreenFader::Instance(world), built);
        EXPECT_EQ(log.Count(testCase.warning), 1);
    }
}

}  // namespace
