/*
 * Plays a client through the onboarding hints and checks which toast shows, for how long, and what
 * is remembered as seen. The tests change what the hints watch (match id, health, pickups, the
 * shop window, keys) and then let time pass in fixed frames, so a duration is checked by stepping
 * to just before and just after it. A fresh start shows the welcome, then the merchant pointer,
 * then the lobby tips; tests about later stages first mark those two as seen. The seen flags live
 * in the preferences, so these must be in place before the hints boot.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/prefs/Preferences.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/UiRenderer.hpp"

#include "game/audio/GameSettings.hpp"
#include "game/combat/Health.hpp"
#include "game/data/ItemDatabase.hpp"
#include "game/drop_loot/LootKitSprites.hpp"
#include "game/drop_loot/PickUpSystem.hpp"
#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/ui/HudBuilder.hpp"
#include "game/ui/OnboardingHints.hpp"
#include "game/ui/UIMerchant.hpp"
#include "game/ui/UIMessage.hpp"
#include "game/ui/UIShopWindow.hpp"

#include "tests/game/lobby/screens/ScreenSupport.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using engine::input::KeyCode;
using game::OnboardingHints;

constexpr double Frame = 0.05;

/// An offscreen client with the HUD, a merchant's shop window, the hints and a local player in
/// the lobby; the preferences live in a folder of the test's own.
class OnboardingHintsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder carries the test's name, so tests that run side by side do not share
        // preferences.
        folder = std::filesystem::temp_directory_path() /
                 ("qv-onboarding-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Removes what an interrupted run may have left; an old flag there would make a hint count
        // as seen.
        std::filesystem::remove_all(folder);
        world.SetService(std::make_unique<engine::Preferences>(folder / "prefs.json"));
        renderer = screentest::OpenScreen(world, 2);
        ASSERT_NE(renderer, nullptr);
        renderer->clearColor = engine::Color32{60, 90, 60, 255}.ToColor();
        ASSERT_TRUE(engine::ui::UiRenderer::Attach(world));
        game::LootKitSprites::Boot(world);
        world.CreateObject("Database").Add<game::ItemDatabase>();
        game::HudBuilder::Build(world);
        shop = world.CreateObject("Shop").Add<game::UIMerchant>().Shop();
        world.Build("Me", [this](engine::Object& object) {
            health = &object.Add<game::Health>();
            health->currentHealth.Set(100.0f);
            record = &object.Add<game::LobbyPlayer>();
            object.Add<game::PlayerStats>();
            object.Add<game::Player>();
        });
        // The player is made the local one by hand, before the hints boot.
        world.FindFirst<game::Player>()->OnStartLocalPlayer();
        OnboardingHints::Boot(world);
        hints = OnboardingHints::Instance(world);
        ASSERT_NE(hints, nullptr);
    }

    void TearDown() override { std::filesystem::remove_all(folder); }

    void Step(double seconds = Frame) {
        // The small margin absorbs the rounding of repeated additions of 0.05, which could
        // otherwise cost an extra frame. Step(0.2) runs 4 frames, and a time that is no multiple
        // of 0.05 is rounded up to the next whole frame.
        for (double done = 0.0; done < seconds - 1e-6; done += Frame) {
            world.Step(Frame);
            // Comes after the world step, so a key pressed before Step still counts as new while
            // the world runs.
            world.Service<engine::input::Input>().BeginFrame(static_cast<float>(Frame));
        }
    }

    // The held key goes down first and comes up last, so it is down for the whole frame in which
    // the main key is read.
    void Press(KeyCode key, KeyCode held = KeyCode::None) {
        auto& input = world.Service<engine::input::Input>();
        if (held != KeyCode::None) input.PressKey(held);
        input.PressKey(key);
        Step();
        input.ReleaseKey(key);
        if (held != KeyCode::None) input.ReleaseKey(held);
    }

    /// The three flags that stand before the lobby tips.
    void PastTheFirstSteps() {
        for (const char* key : {"welcome", "fred_visited"}) OnboardingHints::MarkSeen(world, key);
    }

    [[nodiscard]] std::string Current() const { return hints->Current().value_or(""); }
    // The picture is read apart from the hint's key, since touch controls can show another picture
    // for the same key. A hidden toast or one without a sprite gives an empty name.
    [[nodiscard]] std::string ShownPicture() const {
        return hints->Toast()->GetObject().IsActiveSelf() && hints->Toast()->sprite ? hints->Toast()->sprite->name : "";
    }

    std::filesystem::path folder;
    engine::World world;
    engine::Renderer* renderer = nullptr;
    game::UIShopWindow* shop = nullptr;
    game::Health* health = nullptr;
    game::LobbyPlayer* record = nullptr;
    OnboardingHints* hints = nullptr;
};

TEST_F(OnboardingHintsTest, AFreshInstallWelcomesUntilTheHelpThenPointsAtTheMerchantUntilTheShopThenTips) {
    Step();
    EXPECT_EQ(Current(), "welcome");
    Step(0.2);
    // Five frames have passed, one and then four, so 0.25 s of the 0.35 s fade are done.
    EXPECT_NEAR(hints->ToastOpacity(), 0.25f / 0.35f, 1e-3f);
    Step(40.0);
    EXPECT_EQ(Current(), "welcome") << "sticky";
    EXPECT_FLOAT_EQ(hints->ToastOpacity(), 1.0f);
    EXPECT_FALSE(screentest::SaveScreen(*renderer, "onboarding_lobby_welcome_x2").empty());

    Press(KeyCode::F1);
    EXPECT_TRUE(OnboardingHints::Seen(world, "welcome"));
    // Leaves the welcome time to fade out before the next hint takes its place.
    Step(0.4);
    EXPECT_EQ(Current(), "hint_fred");
    EXPECT_TRUE(OnboardingHints::FredPending(world));
    Step(40.0);
    EXPECT_EQ(Current(), "hint_fred") << "sticky";

    // The shop ends the merchant pointer at once and pauses the toasts while it is open.
    shop->Show({}, 50);
    Step();
    EXPECT_FALSE(OnboardingHints::FredPending(world));
    EXPECT_EQ(Current(), "");
    EXPECT_FALSE(hints->HintCanvas()->IsEnabled());
    shop->Hide();
    // The tips need not start at the first one, so the expected tip is counted on from this index,
    // wrapping after the ninth: 8 is followed by 0.
    const int before = hints->TipIndex();
    // 1.9 s and then 0.2 s bracket the 2 s that pass between the closing of the shop and the first
    // tip.
    Step(1.9);
    EXPECT_EQ(Current(), "");
    Step(0.2);
    EXPECT_EQ(Current(), OnboardingHints::LobbyTips[static_cast<std::size_t>((before + 1) % 9)]);
    EXPECT_TRUE(hints->HintCanvas()->IsEnabled());
    // Each tip stays 9 s, the next follows 25 s after it has gone.
    Step(9.0);
    EXPECT_EQ(Current(), "");
    Step(24.9);
    EXPECT_EQ(Current(), "");
    Step(0.2);
    EXPECT_EQ(Current(), OnboardingHints::LobbyTips[static_cast<std::size_t>((before + 2) % 9)]);
}

TEST_F(OnboardingHintsTest, AnOpenShopInTheLobbyHoldsATipWhereItWas) {
    PastTheFirstSteps();
    // Tips begin after 2 s, so this one has been up for about 0.1 s. The 4 s below make it 4.1,
    // the 30 s with the shop open add nothing, 4.5 more make 8.6, and the last 0.6 carries it past
    // 9.
    Step(2.1);
    const std::string tip = Current();
    ASSERT_TRUE(tip.starts_with("tip_"));
    Step(4.0);
    shop->Show({}, 50);
    Step(30.0);
    shop->Hide();
    Step(4.5);
    EXPECT_EQ(Current(), tip) << "4.5 + 4.1 s of its 9 s";
    Step(0.6);
    EXPECT_EQ(Current(), "");
}

TEST_F(OnboardingHintsTest, OneHitToBelowHalfQueuesDodgeThenLowHealthFiveSecondsEach) {
    PastTheFirstSteps();
    // Match id 0 is a real match; -1 is the value that stands for the lobby.
    record->currentMatchId.Set(0);
    Step();
    health->currentHealth.Set(40.0f);
    while (Current().empty()) Step();
    EXPECT_EQ(Current(), "hint_dodge");
    EXPECT_EQ(hints->Pending(), std::deque<std::string>{"hint_lowhp"});
    EXPECT_TRUE(OnboardingHints::Seen(world, "hint_lowhp")) << "seen from the moment it is queued";
    Step(0.5);
    EXPECT_FLOAT_EQ(engine::ui::RectOf(hints->Toast()->GetObject()).AnchoredPosition().y, -58.0f);
    EXPECT_FALSE(screentest::SaveScreen(*renderer, "onboarding_match_dodge_x2").empty());
    // Starts at the 0.5 s already stepped. The bound of 10 s ends the loop should the hint never
    // go, and the tolerance below is a little more than one frame.
    double shown = 0.5;
    for (; Current() == "hint_dodge" && shown < 10.0; shown += Frame) Step();
    EXPECT_NEAR(shown, 5.0, 0.06);
    Step();
    EXPECT_EQ(Current(), "hint_lowhp");
    Step(5.0);
    EXPECT_EQ(Current(), "");
    // Shown once per installation.
    health->currentHealth.Set(30.0f);
    Step(1.0);
    EXPECT_EQ(Current(), "");
}

TEST_F(OnboardingHintsTest, EnteringAMatchEndsALobbyTipAndDropsTheQueue) {
    PastTheFirstSteps();
    Step(2.1);
    ASSERT_TRUE(Current().starts_with("tip_"));
    Step(1.0);
    game::PickUpSystem::LocalPickedUp(world).Invoke(-1);  // an unknown item: queued in the match checks
    record->currentMatchId.Set(3);
    Step();
    // The tip has been up for over a second, well past its fade-in, so an opacity below 1 can here
    // only mean that it is leaving.
    EXPECT_LT(hints->ToastOpacity(), 1.0f) << "fading out";
    Step(0.4);
    EXPECT_EQ(Current(), "hint_item") << "the pickup, checked in the match, shows after the tip";
    record->currentMatchId.Set(-1);
    // Health falls after the match id has gone back to -1, so this drop must not queue a hint
    // either.
    health->currentHealth.Set(10.0f);
    Step();
    EXPECT_TRUE(hints->Pending().empty());
}

TEST_F(OnboardingHintsTest, ShiftF2ForgetsEveryHintAndTheWelcomeComesBack) {
    PastTheFirstSteps();
    // A flag outside the first steps, to show that the reset reaches further than the welcome and
    // the merchant.
    OnboardingHints::MarkSeen(world, "hint_chest");
    Step(2.1);
    ASSERT_TRUE(Current().starts_with("tip_"));
    Press(KeyCode::F2, KeyCode::LeftShift);
    EXPECT_EQ(Current(), "");
    EXPECT_FALSE(OnboardingHints::Seen(world, "hint_chest"));
    EXPECT_TRUE(OnboardingHints::FredPending(world));
    EXPECT_EQ(game::UIMessage::Instance(world)->Text(), "Hints reset");
    Step();
    EXPECT_EQ(Current(), "welcome");
    // F2 alone does nothing.
    Press(KeyCode::F2);
    // A reset would have left no current hint right after the key frame, as it did above.
    EXPECT_EQ(Current(), "welcome");
}

TEST_F(OnboardingHintsTest, TouchControlsUseTheTouchPictureWhereOneExists) {
    struct Case {
        bool touch;
        const char* key;
        const char* picture;
    };
    const Case cases[] = {
        {false, "welcome", "welcome"},
        {true, "welcome", "welcome_touch"},
        {true, "hint_fred", "hint_fred"},  // the same on both
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        game::GameInput::SetForceTouch(world, c.touch, false);
        if (std::string(c.key) == "hint_fred") OnboardingHints::MarkSeen(world, "welcome");
        Press(KeyCode::F2, KeyCode::LeftShift);
        // The reset has just forgotten the welcome as well. It is marked again before the next
        // frame chooses a hint, which leaves the merchant pointer first in line.
        if (std::string(c.key) == "hint_fred") OnboardingHints::MarkSeen(world, "welcome");
        Step();
        EXPECT_EQ(Current(), c.key);
        EXPECT_EQ(ShownPicture(), c.picture);
    }
    Step(0.5);
    EXPECT_FALSE(screentest::SaveScreen(*renderer, "onboarding_lobby_fred_touch_x2").empty());
}

TEST(OnboardingHintsHeadless, NothingIsBuiltAndTheMerchantIsNotPending) {
    engine::World world;
    world.app.isBatchMode = true;
    OnboardingHints::Boot(world);
    EXPECT_EQ(OnboardingHints::Instance(world), nullptr);
    // Not pending although nothing was marked as seen: without hints there is nothing to point at
    // the merchant.
    EXPECT_FALSE(OnboardingHints::FredPending(world));
}

}  // namespace
