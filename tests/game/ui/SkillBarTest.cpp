/*
 * Tests the skill bar beside the HUD's player plate: a badge shows unspent points during a match
 * and opens a bar of skill buttons. The first test checks the static texts, pulse and icon without
 * a world. The others build the HUD and a local player through Start, boot the bar, then change
 * the player's points, match id or skills and step the world until the bar has followed. Each
 * frame is 0.02 s, so frame counts stand for fixed durations.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/PointerEventData.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiRenderer.hpp"

#include "game/combat/Health.hpp"
#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/ui/HudBuilder.hpp"
#include "game/ui/MatchScreensBuilder.hpp"
#include "game/ui/UIPlayerPlate.hpp"
#include "game/ui/UISkillBar.hpp"

#include "tests/game/lobby/screens/ScreenSupport.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using game::UISkillBar;
using Skill = UISkillBar::SkillType;

TEST(SkillBarRules, TheBadgePulsesOnATriangleWaveAndEachSkillHasItsLine) {
    // One pulse lasts 1.25 s: it falls from 1 to 0.62 in the first half and climbs back in the
    // second. At 0.3125 s it is half way down, at (1 + 0.62) / 2 = 0.81.
    for (const auto& [time, grey] : std::vector<std::pair<double, float>>{{0.0, 1.0f}, {0.3125, 0.81f}, {0.625, 0.62f}, {1.25, 1.0f}}) {
        EXPECT_NEAR(UISkillBar::PulseGrey(time), grey, 1e-4f) << time;
    }
    EXPECT_EQ(UISkillBar::SkillInfo(Skill::Defense), "<color=#f2c45a>DEF</color> Take 1 less damage per hit");
    EXPECT_EQ(UISkillBar::Hint(true), "<color=#9a9080>Tap a skill to raise it by 1</color>");
    EXPECT_EQ(UISkillBar::Hint(false), "<color=#9a9080>Click a skill to raise it by 1</color>");
    const engine::SpritePtr plus = UISkillBar::PlusSprite();
    EXPECT_EQ(plus->texture->Width(), 11);
    EXPECT_EQ(plus->texture->Pixel(4, 1), (engine::Color32{200, 255, 154, 255}));
}

/// The HUD with its player plate, the skill bar's boot and a local player in match 1.
class SkillBarWorld : public ::testing::Test {
protected:
    // Each test calls this itself, as it has to choose the input mode before the HUD and the bar
    // are built. The layout is settled by then; touch mode switched on later leaves the plate
    // layout in place.
    void Start(bool touch) {
        renderer = screentest::OpenScreen(world, 2);
        ASSERT_NE(renderer, nullptr);
        renderer->clearColor = engine::Color32{70, 110, 70, 255}.ToColor();
        ASSERT_TRUE(engine::ui::UiRenderer::Attach(world));
        if (touch) game::GameInput::SetForceTouch(world, true, false);
        (void)game::HudBuilder::Build(world);
        screens = game::MatchScreensBuilder::Build(world);
        world.Build("Me", [this](engine::Object& object) {
            object.Add<game::Health>().currentHealth.Set(100.0f);
            object.Add<game::LobbyPlayer>().currentMatchId.Set(1);
            object.Add<game::PlayerAccount>().playerName.Set("me");
            stats = &object.Add<game::PlayerStats>();
            object.Add<game::Player>();
            local = &object;
        });
        local->Get<game::Player>()->OnStartLocalPlayer();
        // Boot comes after the local player has started, and the bar is looked up two frames
        // later.
        UISkillBar::Boot(world);
        Step(2);
        bar = UISkillBar::Instance(world);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(world.Find("SkillBarBoot"), nullptr) << "the boot object goes once the bar is built";
        EXPECT_EQ(bar->GetObject().Get<game::UIPlayerPlate>(), screens.hud.plate);
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Step(0.02);
    }

    // Press and release each get their own input frame and world step. The key is up again at the
    // end, so the next call counts as a new press.
    void PressK() {
        auto& input = world.Service<engine::input::Input>();
        input.BeginFrame(0.02f);
        input.PressKey(engine::input::KeyCode::K);
        Step();
        input.BeginFrame(0.02f);
        input.ReleaseKey(engine::input::KeyCode::K);
        Step();
    }

    engine::World world;
    engine::Renderer* renderer = nullptr;
    game::MatchScreenObjects screens;
    UISkillBar* bar = nullptr;
    engine::Object* local = nullptr;
    game::PlayerStats* stats = nullptr;
};

TEST_F(SkillBarWorld, UnspentPointsInAMatchShowAPulsingBadgeThatOpensTheBarWhichStaysWhite) {
    Start(false);
    EXPECT_FALSE(bar->Badge()->IsActiveSelf());
    local->Get<game::LobbyPlayer>()->currentMatchId.Set(-1);
    stats->availableSkillPoints.Set(3);
    Step();
    EXPECT_FALSE(bar->Badge()->IsActiveSelf()) << "points outside a match show no badge";
    local->Get<game::LobbyPlayer>()->currentMatchId.Set(1);
    // Forty frames are 0.8 s, over half a pulse, so the red value passes through many of the
    // hundredths between 62 and 100.
    std::set<int> greys;
    for (int frame = 0; frame < 40; ++frame) {
        Step();
        greys.insert(static_cast<int>(bar->Badge()->Get<engine::ui::Image>()->color.r * 100.0f));
    }
    EXPECT_TRUE(bar->Badge()->IsActiveSelf());
    EXPECT_EQ(bar->BadgeLabel()->text, "+3");
    EXPECT_GT(greys.size(), 5u) << "the closed badge pulses";
    // The badge sits beside the plate, the bar below it.
    const auto plate = engine::ui::RectOf(*screens.hud.plate->GetObject().Parent()->FindChild("PlayerPlate")).WorldCorners();
    // Corner 1 is the top left and corner 2 the top right. The gap is 3 canvas units, which is 6
    // pixels at a scale of 2.
    EXPECT_NEAR(engine::ui::RectOf(*bar->Badge()).WorldCorners()[1].x - plate[2].x, 3.0f * 2.0f, 0.5f);
    screentest::ClickAt(world, screentest::CentreOf(*bar->Badge()));
    Step();
    ASSERT_TRUE(bar->IsOpen());
    EXPECT_TRUE(bar->Bar()->IsActiveSelf());
    EXPECT_NEAR(plate[0].y - engine::ui::RectOf(*bar->Bar()).WorldCorners()[1].y, 3.0f * 2.0f, 0.5f);
    EXPECT_EQ(bar->Info()->text, UISkillBar::Hint(false));
    Step(13);
    EXPECT_FLOAT_EQ(bar->Badge()->Get<engine::ui::Image>()->color.r, 1.0f) << "white while open";
    EXPECT_FALSE(screentest::SaveScreen(*renderer, "skill_bar_open_x2").empty());
    // The plus icons bob by one pixel three times a second.
    std::set<float> heights;
    // Twenty frames are 0.4 s, longer than one bob of a third of a second, so both heights turn
    // up. The step sits in the loop header and runs after each reading.
    for (int frame = 0; frame < 20; ++frame, Step()) heights.insert(bar->PlusIcons()[0]->AnchoredPosition().y);
    EXPECT_EQ(heights, (std::set<float>{4.0f, 5.0f}));
    // The values follow the skills within 0.2 s.
    stats->critSkill.Set(4);
    // Eleven frames are 0.22 s, just past the time the number has to catch up.
    Step(11);
    EXPECT_EQ(bar->Buttons()[3].value->text, "4");
    // Spent elsewhere down to none: the bar closes on the next frame.
    stats->availableSkillPoints.Set(0);
    Step();
    EXPECT_FALSE(bar->IsOpen());
    EXPECT_FALSE(bar->Bar()->IsActiveSelf());
    EXPECT_FALSE(bar->Badge()->IsActiveSelf());
}

TEST_F(SkillBarWorld, KTogglesTheBarOnlyWithPoints) {
    Start(false);
    PressK();
    EXPECT_FALSE(bar->IsOpen()) << "no points";
    stats->availableSkillPoints.Set(1);
    PressK();
    EXPECT_TRUE(bar->IsOpen());
    PressK();
    EXPECT_FALSE(bar->IsOpen());
    bar->OpenForNewPoints();
    EXPECT_TRUE(bar->IsOpen());
}

TEST_F(SkillBarWorld, OnDesktopLeavingASkillBringsTheHintBackAndOnATouchScreenTheTappedLineStays) {
    Start(false);
    stats->availableSkillPoints.Set(1);
    bar->SetOpen(true);
    auto* hover = bar->Buttons()[0].button->Get<UISkillBar::SkillHover>();
    engine::ui::PointerEventData event;
    hover->OnPointerEnter(event);
    EXPECT_EQ(bar->Info()->text, UISkillBar::SkillInfo(Skill::Attack));
    hover->OnPointerExit(event);
    EXPECT_EQ(bar->Info()->text, UISkillBar::Hint(false));
    // The handlers go by the input mode at the time of the event, so the same hover object now
    // behaves as on a touch screen: the press shows the skill's line and leaving no longer
    // restores the hint.
    game::GameInput::SetForceTouch(world, true, false);
    hover->OnPointerDown(event);
    hover->OnPointerExit(event);
    EXPECT_EQ(bar->Info()->text, UISkillBar::SkillInfo(Skill::Attack));
    EXPECT_EQ(bar->TouchBadge(), nullptr) << "touch mode after the build keeps the plate layout";
}

TEST_F(SkillBarWorld, OnATouchScreenBadgeAndBarSitAtTheBottomRight) {
    Start(true);
    ASSERT_NE(bar->TouchBadge(), nullptr);
    stats->availableSkillPoints.Set(2);
    Step();
    EXPECT_TRUE(bar->TouchBadge()->IsActiveSelf());
    EXPECT_FALSE(bar->Badge()->IsActiveSelf());
    EXPECT_EQ(bar->BadgeLabel()->text, "+2");
    bar->SetOpen(true);
    Step();
    EXPECT_EQ(bar->Info()->text, UISkillBar::Hint(true));
    const auto corners = engine::ui::RectOf(*bar->Bar()).WorldCorners();
    // Corner 3 is the bottom right, and y grows upwards. It lies 136 units in from the right of a
    // canvas 640 units wide and 48 units up: (640 - 136) * 2 = 1008 and 48 * 2 = 96 pixels.
    EXPECT_NEAR(corners[3].x, (640.0f - 136.0f) * 2.0f, 0.5f);
    EXPECT_NEAR(corners[3].y, 48.0f * 2.0f, 0.5f);
    EXPECT_FALSE(screentest::SaveScreen(*renderer, "skill_bar_touch_x2").empty());
}

}  // namespace
