/*
 * Plays the login screen by key, typed text and click on an offscreen renderer, then checks the
 * login result and the drawn pixels. KeyboardScreen owns the World and turns each action into one
 * or more frames; Step first lets backend requests finish, then advances the world. One test logs
 * in through a real backend using the selected join button. The other overfills the name field and
 * searches the rendered image for text outside it and for the caret inside.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/web/WorldWeb.hpp"

#include "game/lobby/UILogin.hpp"
#include "game/network/BackendConfig.hpp"
#include "game/network/LoginCache.hpp"
#include "game/scenes/LobbyScreens.hpp"

#include "tests/game/lobby/screens/ScreenSupport.hpp"
#include "tests/support/BackendFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

namespace {

using engine::input::KeyCode;

constexpr const char* Password = "keyboard pass";
// Pixels are compared for exact equality, so the blended edges of letters don't count as typed
// text.
constexpr engine::Color32 TypedColor{244, 240, 232, 255};  // the fields' light text

/// The lobby scene's screens on an offscreen target, driven by keys and typing as a player does.
class KeyboardScreen {
public:
    // The platform, screen size, renderer and backend address are set before Build, so the screens
    // are built with them in place. The last Step runs a first frame before any input. The
    // renderer may be null, so tests assert it before going on.
    KeyboardScreen(int width, int height, const std::string& backendUrl,
                   engine::Platform platform = engine::Platform::Desktop) {
        world.app.platform = platform;
        world.Service<engine::input::Input>().SetScreenSize(width, height);
        renderer = engine::Renderer::Open(world, {.width = width, .height = height, .isOffscreen = true});
        game::BackendConfig::Of(world).SetBaseUrl(backendUrl);
        screens = game::LobbyScreens::Build(world);
        Step();
    }

    /// One frame; requests to the backend finish before it, as they would between two frames.
    void Step() {
        auto& web = engine::web::WebClientOf(world);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Waits in real time because replies come from a real server, while the world's clock
        // stands still. After ten seconds the frame runs anyway, and a missing reply shows up in
        // the test's own checks.
        while (web.RunningCount() > 0 && std::chrono::steady_clock::now() < deadline) {
            web.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        world.Step(0.02);
        // Comes after the world's step, so a key pressed before Step is still new when the world
        // sees it.
        input().BeginFrame(0.02f);
    }
    // Takes two frames, one with the key down and one after its release, so that pressing the same
    // key again counts as a new press.
    void Press(KeyCode key) {
        input().PressKey(key);
        Step();
        input().ReleaseKey(key);
        Step();
    }
    // The text goes through the event system and not to a given field, so the field must first be
    // selected by a click or Tab.
    void Type(const std::string& text) {
        engine::ui::EventSystem::For(world).SendText(text);
        Step();
    }
    void Click(engine::Object& object) {
        screentest::ClickAt(world, screentest::CentreOf(object));
        Step();
    }

    [[nodiscard]] engine::input::Input& input() { return world.Service<engine::input::Input>(); }
    [[nodiscard]] game::UILogin& Login() { return *screens.login; }
    [[nodiscard]] engine::Object* Selected() { return engine::ui::EventSystem::For(world).CurrentSelectedGameObject(); }
    [[nodiscard]] std::string Save(std::string_view name) {
        return renderer ? screentest::SaveScreen(*renderer, name) : std::string();
    }

    engine::World world;
    engine::Renderer* renderer = nullptr;
    game::LobbyScreenObjects screens;
};

class JoinByKey : public ::testing::TestWithParam<KeyCode> {};

// Covers the whole path by keyboard after the first click: name, Tab, password, Tab to the join
// button, then the key under test. The cached user name is the sign that the login succeeded.
TEST_P(JoinByKey, OnTheSelectedJoinButtonStartsTheLogin) {
    test::BackendFixture backend;
    ASSERT_GT(backend.CreateUser("mia", Password), 0);
    KeyboardScreen screen(1280, 720, backend.BaseUrl());
    ASSERT_NE(screen.renderer, nullptr);
    game::UILogin& login = screen.Login();
    engine::Object& join = login.joinButton->GetObject();

    screen.Click(login.nameInput->GetObject());
    screen.Type("mia");
    screen.Press(KeyCode::Tab);
    screen.Type(Password);
    // Password leads to Join directly or by way of the host button, so the number of presses isn't
    // fixed. The bound of three ends the loop if Join is never reached, and the assertion then
    // reports it.
    for (int tabs = 0; tabs < 3 && screen.Selected() != &join; ++tabs) screen.Press(KeyCode::Tab);
    ASSERT_EQ(screen.Selected(), &join);
    // Moving the selection onto the button must not start a login by itself.
    EXPECT_TRUE(game::LoginCache::Of(screen.world).loggedInUsername.empty());

    // The selection shows: the button wears its hover look although the pointer is elsewhere.
    const auto* joinImage = join.Get<engine::ui::Image>();
    ASSERT_NE(joinImage->ActiveSprite(), nullptr);
    EXPECT_EQ(joinImage->ActiveSprite()->name, "ui_btn_green_hover");
    EXPECT_FALSE(screen.Save("login_join_selected_x2").empty());

    screen.Press(GetParam());
    // The login may need several frames after its reply arrives. The loop stops as soon as the
    // name is cached, and after 20 frames at the latest.
    for (int frame = 0; frame < 20 && game::LoginCache::Of(screen.world).loggedInUsername.empty(); ++frame) {
        screen.Step();
    }
    EXPECT_EQ(game::LoginCache::Of(screen.world).loggedInUsername, "mia");
}

INSTANTIATE_TEST_SUITE_P(Keys, JoinByKey, ::testing::Values(KeyCode::Return, KeyCode::Space),
                         [](const ::testing::TestParamInfo<KeyCode>& info) {
                             return info.param == KeyCode::Return ? std::string("Return") : std::string("Space");
                         });

// The name becomes part of both the test's name and the picture's file name, so it is limited to
// letters, digits and underscores.
struct ScreenCase {
    const char* name;
    int width;
    int height;
    engine::Platform platform;
};

class LongNameOnScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(LongNameOnScreen, StaysInsideTheNameFieldWithTheCaret) {
    const ScreenCase& c = GetParam();
    // The name is typed but never submitted, so no backend is started for this test.
    KeyboardScreen screen(c.width, c.height, "http://127.0.0.1:9", c.platform);
    ASSERT_NE(screen.renderer, nullptr);
    game::UILogin& login = screen.Login();
    engine::Object& field = login.nameInput->GetObject();
    screen.Click(field);
    screen.Type(std::string(40, 'W'));  // more than the field shows, cut at its limit of 32
    EXPECT_EQ(login.NameText(), std::string(32, 'W'));
    screen.Step();
    const std::string path = screen.Save(std::string("login_long_name_") + c.name);
    SCOPED_TRACE(path);

    // The field's pixels (y down), from its corners on the screen.
    const auto corners = engine::ui::RectOf(field).WorldCorners();
    // Taking the smallest and largest values makes the result independent of the order of the
    // corners.
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const engine::Vec2 corner : corners) {
        minX = std::min(minX, corner.x);
        maxX = std::max(maxX, corner.x);
        minY = std::min(minY, corner.y);
        maxY = std::max(maxY, corner.y);
    }
    const int left = static_cast<int>(std::lround(minX));
    const int right = static_cast<int>(std::lround(maxX));
    // Corners count y upwards and pixels count it downwards, so the largest y becomes the top row.
    // At a height of 720, a maxY of 400 gives row 320.
    const int top = c.height - static_cast<int>(std::lround(maxY));
    const int bottom = c.height - static_cast<int>(std::lround(minY));
    // Along the field's rows, the typed text's colour shows inside the field only.
    int outside = 0;
    for (int y = top; y < bottom; ++y) {
        // Searches up to 80 pixels on either side, cut off at the screen's edges. For a field from
        // 500 to 700 that is 420 to 779, with 499 to 700 counted as inside to allow for rounding.
        for (int x = std::max(0, left - 80); x < std::min(c.width, right + 80); ++x) {
            const bool isInside = x >= left - 1 && x <= right;
            if (!isInside && screen.renderer->ReadPixel(x, y) == TypedColor) ++outside;
        }
    }
    EXPECT_EQ(outside, 0);
    // The caret, taller than any letter, stands inside the field's right end.
    const engine::ui::Text& shown = *login.nameInput->textComponent.Get();
    // Screen pixels per unit of the field's own size, which turns the letter height below into
    // pixels.
    const float scale = (maxX - minX) / engine::ui::RectOf(field).Size().x;
    int tallest = 0;
    // Looks through the right quarter of the field for the longest unbroken vertical run of the
    // text colour. The run restarts in each column and at each pixel of another colour, so
    // separate strokes don't add up.
    for (int x = right - static_cast<int>((maxX - minX) / 4.0f); x < right; ++x) {
        int run = 0;
        for (int y = top; y < bottom; ++y) {
            run = screen.renderer->ReadPixel(x, y) == TypedColor ? run + 1 : 0;
            tallest = std::max(tallest, run);
        }
    }
    // At a scale of 2 the run must reach 7 × 2 + 2 = 16 pixels, which a letter alone doesn't.
    EXPECT_GE(tallest, static_cast<int>(7.0f * scale) + 2);
    // A positive scroll shows that the text was shifted to keep its end in view, not merely
    // clipped.
    EXPECT_GT(shown.horizontalScroll, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Screens, LongNameOnScreen,
                         ::testing::Values(ScreenCase{"640x360_x2", 1280, 720, engine::Platform::Desktop},
                                           ScreenCase{"1000x562", 1000, 562, engine::Platform::Desktop},
                                           ScreenCase{"2400x1080_phone", 2400, 1080, engine::Platform::Android}),
                         [](const ::testing::TestParamInfo<ScreenCase>& info) { return std::string(info.param.name); });

}  // namespace
