/*
 * Checks the row of status icons beside the quick weapon bar, from the blink and tooltip rules up
 * to the laid-out row. Effects come from synced fields on Health and PlayerStats; a test sets them
 * and steps the world, and the bar then rebuilds what it shows. Pointer events go straight to a
 * slot's hover component and decide when the tooltip is visible. Network time stays at 0, so an
 * end time equals the seconds left.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/PointerEventData.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiRenderer.hpp"

#include "game/combat/Health.hpp"
#include "game/data/ItemDatabase.hpp"
#include "game/drop_loot/LootKitSprites.hpp"
#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/quick_weapons/QuickWeaponBarBuilder.hpp"
#include "game/quick_weapons/UIQuickWeaponBar.hpp"
#include "game/ui/HudBuilder.hpp"
#include "game/ui/UIEffectBar.hpp"
#include "game/ui/UIEffectSlotHover.hpp"

#include "tests/game/lobby/screens/ScreenSupport.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using game::UIEffectBar;
using Kind = UIEffectBar::Kind;
using Status = game::Health::Status;

// Blinking starts below a fraction of 0.2, so 0.15 blinks and 0.25 does not. At 0.1 s and 0.6 s
// the icon is faint and at 0.3 s full. A negative fraction means no time limit and never blinks,
// while 0 counts as running out. Dimming overrides all of this with a steady 0.35.
TEST(EffectBarRules, AnIconBlinksInTheLastFifthOfItsTimeUnlessDimmed) {
    struct Case {
        float frac;
        bool dim;
        double time;
        float alpha;
    };
    const std::vector<Case> cases{
        {0.15f, false, 0.1, 0.4f}, {0.15f, false, 0.3, 1.0f}, {0.15f, false, 0.6, 0.4f}, {0.25f, false, 0.1, 1.0f},
        {0.15f, true, 0.1, 0.35f}, {-1.0f, true, 0.1, 0.35f}, {-1.0f, false, 0.1, 1.0f},  {0.0f, false, 0.1, 0.4f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(UIEffectBar::IconAlpha({Kind::Might, c.frac, c.dim}, c.time), c.alpha) << c.frac << " " << c.time;
    }
}

TEST(EffectBarRules, TooltipsNameTheEffectAndAddSecondsUpToTheNextWholeOrTheRechargingLine) {
    engine::World world;
    game::Health& health = world.CreateObject("Body").Add<game::Health>();
    // 3.2 s remain, which the tooltip rounds up to 4; the fraction passed below is 3.2 / 10 =
    // 0.32.
    health.mightEndNet.Set(3.2);  // network time stands at 0 without a connection
    health.mightDur.Set(10.0f);
    EXPECT_EQ(UIEffectBar::TooltipText({Kind::Might, 0.32f, false}, 1.0f, &health),
              "<color=#f2c45a>Might</color>\n+25% damage.\n<color=#9a9080>4s left</color>");
    // An effect with a negative fraction gets no line with seconds.
    EXPECT_EQ(UIEffectBar::TooltipText({Kind::Frost, -1.0f, false}, 1.0f, &health),
              "<color=#f2c45a>Frozen</color>\nYou move slower.");
    EXPECT_EQ(UIEffectBar::TooltipText({Kind::BoneShield, -1.0f, true}, 0.35f, &health),
              "<color=#f2c45a>Bone Shield</color>\nBlocks one hit completely, then recharges for 12s. Lasts this match."
              "\n<color=#9a9080>Recharging...</color>");
    // The same shield without dimming must lose the recharging line, since it is ready.
    EXPECT_EQ(UIEffectBar::TooltipText({Kind::BoneShield, -1.0f, false}, 1.0f, &health).find("Recharging"), std::string::npos);
    // Effects with a running time map to their bit in the status flags; those without one, such as
    // Burn, return 0.
    EXPECT_EQ(UIEffectBar::TimedStatus(Kind::Haste), static_cast<std::uint8_t>(Status::Haste));
    EXPECT_EQ(UIEffectBar::TimedStatus(Kind::Burn), 0);
}

/// The HUD with the quick weapon bar (one slot made as its binding would) and a local player in match 1.
class EffectBarWorld : public ::testing::Test {
protected:
    // The world is stepped once before the quick bar has slots, to show that the effect bar then
    // builds nothing. Its root appears only in the step after the slots and the player exist.
    void SetUp() override {
        renderer = screentest::OpenScreen(world, 2);
        ASSERT_NE(renderer, nullptr);
        renderer->clearColor = engine::Color32{70, 110, 70, 255}.ToColor();
        ASSERT_TRUE(engine::ui::UiRenderer::Attach(world));
        game::LootKitSprites::Boot(world);
        world.CreateObject("Database").Add<game::ItemDatabase>();
        const game::HudObjects hud = game::HudBuilder::Build(world);
        game::UIQuickWeaponBar* quickBar = game::QuickWeaponBarBuilder::Build(world, *hud.canvas);
        ASSERT_NE(quickBar, nullptr);
        bar = quickBar->GetObject().Get<UIEffectBar>();
        ASSERT_NE(bar, nullptr);
        Step();
        EXPECT_EQ(bar->Root(), nullptr) << "no slot yet";
        // Calls the bar's slot factory three times under its slot parent; the returned slots are
        // not needed, only their presence there.
        for (int i = 0; i < 3; ++i) (void)quickBar->slotPrefab(*quickBar->parent.Get());
        world.Build("Me", [this](engine::Object& object) {
            health = &object.Add<game::Health>();
            health->currentHealth.Set(100.0f);
            object.Add<game::LobbyPlayer>().currentMatchId.Set(1);
            object.Add<game::PlayerAccount>().playerName.Set("me");
            stats = &object.Add<game::PlayerStats>();
            object.Add<game::Player>();
            local = &object;
        });
        local->Get<game::Player>()->OnStartLocalPlayer();
        Step();
        ASSERT_NE(bar->Root(), nullptr);
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Step(0.02);
    }

    // Replaces the whole flag byte, so a status that is to remain must be listed again in the next
    // call.
    void SetStatus(std::initializer_list<Status> statuses) {
        std::uint8_t flags = 0;
        for (Status status : statuses) flags |= static_cast<std::uint8_t>(status);
        health->statusFlags.Set(flags);
    }

    /// The shown slots' kinds and x positions, in order.
    std::vector<std::pair<int, float>> Shown() const {
        std::vector<std::pair<int, float>> found;
        for (const UIEffectBar::Slot& slot : bar->Slots()) {
            // Hidden slots are skipped, so an empty result means that nothing is shown even though
            // the slot objects may still exist.
            if (slot.go->IsActiveSelf()) found.emplace_back(slot.kind, engine::ui::RectOf(*slot.go.Get()).AnchoredPosition().x);
        }
        return found;
    }

    // Bypasses pointer hit testing. The index refers to the bar's slot list, and the slot must
    // exist and carry a hover component.
    void Point(std::size_t slot, bool enter) {
        auto* hover = bar->Slots()[slot].go->Get<game::UIEffectSlotHover>();
        engine::ui::PointerEventData event;
        if (enter) {
            hover->OnPointerEnter(event);
        } else {
            hover->OnPointerExit(event);
        }
    }

    engine::World world;
    engine::Renderer* renderer = nullptr;
    UIEffectBar* bar = nullptr;
    engine::Object* local = nullptr;
    game::Health* health = nullptr;
    game::PlayerStats* stats = nullptr;
};

TEST_F(EffectBarWorld, EffectsShowInTheirOwnOrderBesideTheQuickBarAndTheRowEmptiesOnDeath) {
    // The effects are set in the order bat cloak, poison, might, the reverse of the order expected
    // in the row. The row must follow its fixed order, not the time of arrival.
    stats->craftBuffs.Set(static_cast<std::uint8_t>(game::PlayerStats::CraftBuff::BatCloak));
    SetStatus({Status::Poison});
    Step();
    SetStatus({Status::Poison, Status::Might});
    // 1.5 of 10 s gives the fraction 0.15, below the blink limit; the tooltip later rounds the 1.5
    // s up to 2.
    health->mightEndNet.Set(1.5);  // network time stands at 0 without a connection
    health->mightDur.Set(10.0f);
    Step();
    const std::vector<std::pair<int, float>> expected{
        {static_cast<int>(Kind::Might), 0.0f}, {static_cast<int>(Kind::Poison), 20.0f}, {static_cast<int>(Kind::BatCloak), 40.0f}};
    EXPECT_EQ(Shown(), expected);
    const UIEffectBar::Slot& might = bar->Slots()[0];
    EXPECT_TRUE(might.bar->GetObject().IsActiveSelf());
    // The bar is 12 wide when full, and its width is rounded to whole pixels.
    EXPECT_FLOAT_EQ(engine::ui::RectOf(might.bar->GetObject()).SizeDelta().x, 2.0f);  // 0.15 × 12 = 1.8
    EXPECT_FALSE(bar->Slots()[1].bar->GetObject().IsActiveSelf()) << "poison has no time bar";
    EXPECT_NE(might.icon->sprite, nullptr);
    EXPECT_EQ(engine::ui::RectOf(might.icon->GetObject()).SizeDelta(), (engine::Vec2{7.0f, 8.0f}));
    // Beside the quick bar's slots: to the right of their row.
    const auto barCorners = engine::ui::RectOf(*bar->Root()->GetObject().Parent()).WorldCorners();
    const auto rowCorners = bar->Root()->WorldCorners();
    // Compares the effect row's left edge with the quick bar row's right edge: 4 canvas pixels at
    // screen scale 2 are 8.
    EXPECT_NEAR(rowCorners[0].x - barCorners[2].x, 4.0f * 2.0f, 0.5f);
    Point(0, true);
    Step();
    ASSERT_NE(bar->Tooltip(), nullptr);
    EXPECT_TRUE(bar->Tooltip()->IsActiveSelf());
    EXPECT_EQ(bar->TooltipLabel()->text, "<color=#f2c45a>Might</color>\n+25% damage.\n<color=#9a9080>2s left</color>");
    EXPECT_FALSE(screentest::SaveScreen(*renderer, "effect_bar_tooltip_x2").empty());
    Point(0, false);
    Step();
    EXPECT_FALSE(bar->Tooltip()->IsActiveSelf()) << "on desktop the tooltip goes with the pointer";
    // The status flags and craft buffs stay set, so the row empties because of the death alone.
    health->currentHealth.Set(0.0f);
    Step();
    EXPECT_TRUE(Shown().empty());
}

TEST_F(EffectBarWorld, ATappedSlotKeepsItsTooltipThreeSecondsAfterTheFingerLiftsAndASecondTapRestartsThem) {
    game::GameInput::SetForceTouch(world, true, false);
    SetStatus({Status::Burn});
    Step();
    // Enter and exit without a step in between stand for a quick tap.
    Point(0, true);
    Point(0, false);
    Step(100);  // 2 s
    ASSERT_TRUE(bar->Tooltip()->IsActiveSelf());
    Point(0, true);
    Point(0, false);
    // 4.5 s have passed since the first tap, so the tooltip could not be open any more unless the
    // second tap had restarted the three seconds. The 30 frames that follow bring the time since
    // that tap to 3.1 s.
    Step(125);  // 2.5 s after the second tap
    EXPECT_TRUE(bar->Tooltip()->IsActiveSelf());
    Step(30);
    EXPECT_FALSE(bar->Tooltip()->IsActiveSelf());
}

TEST_F(EffectBarWorld, ABoneShieldThatHasBlockedIsDimmedUntilItIsReadyAgain) {
    stats->craftBuffs.Set(static_cast<std::uint8_t>(game::PlayerStats::CraftBuff::BoneWard));
    // A ready time later than the current network time means the shield is still recharging; it
    // stays in the row, but dimmed.
    stats->boneWardReadyAt.Set(5.0);  // network time stands at 0 without a connection
    Step();
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_FLOAT_EQ(bar->Slots()[0].icon->color.a, 0.35f);
    // The pointer stays on the slot until the end, so the same open tooltip has to drop its
    // recharging line once the shield is ready.
    Point(0, true);
    Step();
    EXPECT_NE(bar->TooltipLabel()->text.find("Recharging..."), std::string::npos);
    stats->boneWardReadyAt.Set(0.0);  // recharged
    Step();
    EXPECT_FLOAT_EQ(bar->Slots()[0].icon->color.a, 1.0f);
    EXPECT_EQ(bar->TooltipLabel()->text.find("Recharging..."), std::string::npos);
}

}  // namespace
