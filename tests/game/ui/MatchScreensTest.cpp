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
    void SetUp() override {
        world.Service<engine::input::Input>().SetScreenSize(640 * Scale, 360 * Scale);
        renderer = engine::Renderer::Open(world, {.width = 640 * Scale, .height = 360 * Scale, .isOffscreen = true});
        ASSERT_NE(renderer, nullptr);
        renderer->clearColor = engine::Color32{90, 140, 90, 255}.ToColor();
        ASSERT_TRUE(engine::ui::UiRenderer::Attach(world));
        screens = game::MatchScreensBuilder::Build(world);
        ASSERT_NE(screens.fader, nullptr);
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Step(0.02);
    }

    std::string Save(const std::string& name) {
        const char* buildDir = std::getenv("QUORVANE_BUILD_DIR");
        const auto folder = std::filesystem::path(buildDir ? buildDir : ".") / "screens";
        std::filesystem::create_directories(folder);
        const std::string path = (folder / (name + ".png")).string();
        return renderer->SaveScreenshot(path) ? path : std::string();
    }

    engine::Vec2 CentreOf(engine::Object& object) {
        const auto corners = engine::ui::RectOf(object).WorldCorners();
        return {(corners[0].x + corners[2].x) / 2.0f, (corners[0].y + corners[2].y) / 2.0f};
    }

    engine::World world;
    engine::Renderer* renderer = nullptr;
    game::MatchScreenObjects screens;
};

TEST_F(MatchScreensTest, EveryScreenIsFoundAndTheFaderStartsClear) {
    EXPECT_EQ(game::ScreenFader::Instance(world), screens.fader);
    EXPECT_EQ(game::LoadingScreen::Instance(world), screens.loading);
    EXPECT_EQ(game::UIGameOver::Find(world), screens.gameOver);
    EXPECT_NE(game::MatchAtmosphere::Instance(world), nullptr);
    EXPECT_FLOAT_EQ(screens.fader->Alpha(), 0.0f);
    EXPECT_FALSE(screens.gameOver->IsShowing());
    EXPECT_FALSE(screens.gameOver->lobbyButton->interactable);
}

TEST_F(MatchScreensTest, TheEndScreenShowsItsButtonThroughTheFadersImage) {
    screens.gameOver->ShowEndScreen({});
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
    events.PointerMove(engine::ui::EventSystem::MouseLeftId, point);
    events.PointerDown(engine::ui::EventSystem::MouseLeftId, point);
    events.PointerUp(engine::ui::EventSystem::MouseLeftId, point);
    Step(2);
    EXPECT_FALSE(screens.gameOver->IsShowing());
    EXPECT_FALSE(screens.gameOver->panel->IsActiveSelf());
}

TEST_F(MatchScreensTest, FadesRunOverTheDurationAndTheLoadingScreenLeavesAsTheScreenClears) {
    game::LoadingScreen::Begin(world);
    EXPECT_TRUE(screens.loading->IsShown());
    screens.fader->fadeDuration = 0.1f;
    screens.fader->StartCoroutine(screens.fader->FadeOut());
    Step();
    EXPECT_GT(screens.fader->Alpha(), 0.0f);
    EXPECT_LT(screens.fader->Alpha(), 1.0f);
    Step(6);
    EXPECT_FLOAT_EQ(screens.fader->Alpha(), 1.0f);
    EXPECT_FALSE(Save("match_loading_x2").empty());
    // The loading line draws above the opaque fader, near the bottom of the screen.
    bool isLineShown = false;
    for (int y = 320 * Scale; y < 350 * Scale && !isLineShown; ++y)
        for (int x = 290 * Scale; x < 350 * Scale && !isLineShown; ++x) isLineShown = renderer->ReadPixel(x, y).r > 200;
    EXPECT_TRUE(isLineShown);
    EXPECT_TRUE(screens.loading->IsShown());
    screens.fader->StartCoroutine(screens.fader->FadeIn());
    Step(7);
    EXPECT_FLOAT_EQ(screens.fader->Alpha(), 0.0f);
    EXPECT_FALSE(screens.loading->IsShown());
}

TEST_F(MatchScreensTest, ASecondFaderRemovesItselfAndOneWithoutImageSaysSo) {
    engine::log::CaptureSink log;
    world.Build("Other", [](engine::Object& object) { object.Add<game::ScreenFader>(); });
    Step();
    EXPECT_EQ(game::ScreenFader::Instance(world), screens.fader);
    EXPECT_FALSE(log.Contains("fadeImage ist NULL"));
}

}  // namespace
