/*
 * Causes hits, heals, misses, dodges and swings in a running game and checks the feedback clients
 * show for them: numbers, sparks, flash, recoil, camera shake and cooldown displays. Health
 * changes are made on the server and read back from the client worlds, so the tests wait until a
 * client shows them before checking details. The hit tests share a fixture with two players
 * standing side by side, while the indicator tests seat one player behind a camera and send input
 * to its world.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include "game/combat/CameraShake.hpp"
#include "game/combat/CombatFX.hpp"
#include "game/combat/Health.hpp"
#include "game/model/WeaponItemSO.hpp"
#include "game/player/PlayerMove.hpp"
#include "game/layer_sorting/YSortRoot.hpp"
#include "game/ui/UICombatIndicators.hpp"

#include "tests/game/combat/CombatSetup.hpp"
#include "tests/support/MainCamera.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using combattest::CombatGame;
using game::CombatFX;
using game::DamagePopup;
using game::Health;

// The newest live number a client shows, or none.
const CombatFX::Number* LatestNumber(engine::World& client) {
    CombatFX* fx = CombatFX::Get(client);
    const CombatFX::Number* latest = nullptr;
    // Equal ages go to the later entry because of the <=, so of two numbers born in one frame the
    // one further along the list is returned.
    for (const auto& number : fx->Numbers())
        if (number.active && (latest == nullptr || number.age <= latest->age)) latest = &number;
    return latest;
}

// Counts only enabled renderers, since a number can hold glyph renderers that it does not use for
// its present text.
int LiveGlyphs(const CombatFX::Number& number) {
    return static_cast<int>(std::count_if(number.glyphs.begin(), number.glyphs.end(),
                                          [](const engine::SpriteRenderer* glyph) { return glyph->IsEnabled(); }));
}

/// Seats every player and puts a main camera in client 0's world; that client's indicator layer.
game::UICombatIndicators* SeatedBehindTheCamera(CombatGame& game) {
    // The layer is returned unchecked, so callers test it for null before use.
    game.SeatAll();
    engine::World& world = game.ClientWorld(0);
    testsupport::AddMainCamera(world);
    return game::UICombatIndicators::Instance(world);
}

struct FeedbackGame {
    FeedbackGame() {
        combattest::SeatQuietly(game);
        game.Place(0, combattest::Open);
        // One unit to the right of player 0, so a hit whose source is at Open comes from the left
        // and pushes player 1 to the right.
        game.Place(1, combattest::Open + engine::Vec2{1.0f, 0.0f});
        for (int client = 0; client < 2; ++client) {
            engine::World& world = game.ClientWorld(client);
            testsupport::AddMainCamera(world, {combattest::Open.x, combattest::Open.y, -10.0f})  // over the fight
                .SetTargetSize({640.0f, 360.0f});
            indicators[client] = game::UICombatIndicators::Instance(world);  // made at start-up
            // Each client gets its own shake, which lets a test tell whose camera was shaken.
            shakes[client] = &world.CreateObject("VirtualCamera").Add<game::CameraShake>();
        }
        // Lets 0.4 s pass so that the placed positions reach both clients before a test begins.
        game.Step(20);
    }

    // The game is declared first and so is destroyed last. The pointers below refer to objects
    // inside its worlds and own nothing.
    CombatGame game{2};
    game::UICombatIndicators* indicators[2]{};
    game::CameraShake* shakes[2]{};
};

TEST(HitFeedback, ACritOnTheLocalPlayerShowsCritColourMarkerAndShakeAndOthersSeeTheNumberOnly) {
    FeedbackGame feedback;
    CombatGame& game = feedback.game;
    ASSERT_TRUE(game.isConnected);
    // From beyond the edge of the hurt player's view: only such hits are marked.
    const engine::Vec2 offScreen = combattest::Open + engine::Vec2{30.0f, 0.0f};
    game.ServerHealth(1).ApplyDamage(12, game.Identity(0), DamagePopup::PopupType::Crit, offScreen);
    // Both clients must be waited for, as the loop below dereferences the latest number of each
    // without another check.
    ASSERT_TRUE(game.StepUntil([&] {
        return LatestNumber(game.ClientWorld(0)) != nullptr && LatestNumber(game.ClientWorld(1)) != nullptr;
    }));
    for (int client = 0; client < 2; ++client) {
        SCOPED_TRACE(client);
        const CombatFX::Number& number = *LatestNumber(game.ClientWorld(client));
        EXPECT_EQ(number.color, Health::CritColor);
        EXPECT_TRUE(number.crit);
        EXPECT_EQ(LiveGlyphs(number), 3);  // "12!"
        // Counting by colour keeps particles of other effects out of the total.
        int sparks = 0;
        for (const auto& particle : CombatFX::Get(game.ClientWorld(client))->Particles())
            if (particle.sr->IsEnabled() && particle.color == Health::CritColor) ++sparks;
        EXPECT_EQ(sparks, 7);
    }
    // Only the hurt player's own client marks the source and shakes.
    ASSERT_NE(feedback.indicators[0], nullptr);
    ASSERT_NE(feedback.indicators[1], nullptr);
    // (Outside a match the arc hides on the next frame; the record keeps its source.)
    EXPECT_EQ(feedback.indicators[1]->Hits().front().from, offScreen);
    // Player 0 was not hit, so its first record still holds the default source. The far source is
    // not zero, which keeps the two cases apart.
    EXPECT_EQ(feedback.indicators[0]->Hits().front().from, engine::Vec2{});
    EXPECT_FLOAT_EQ(feedback.shakes[1]->Intensity(), 1.0f);
    EXPECT_FLOAT_EQ(feedback.shakes[0]->Intensity(), 0.0f);
    // The server is headless: it draws nothing.
    EXPECT_EQ(game.ServerWorld().Find("CombatFX"), nullptr);
}

TEST(HitFeedback, HealsAndMissesShowTheirWordOrSignButNeverFlashRecoilOrShake) {
    FeedbackGame feedback;
    CombatGame& game = feedback.game;
    ASSERT_TRUE(game.isConnected);
    // The damage comes first so that there is lost health for the heal of 10 to restore. The 40
    // frames, 0.8 s, then let this hit's flash and recoil run out before the cases start.
    game.ServerHealth(1).ApplyDamage(30, game.Identity(0), DamagePopup::PopupType::Damage, combattest::Open);
    game.Step(40);
    // Clears what is left of that hit's shake; otherwise the zero intensity expected below could
    // fail because of the damage and not the heal or miss.
    feedback.shakes[1]->Shake(0.0f, 0.0f);
    struct Case {
        DamagePopup::PopupType type;
        engine::Color color;
        int glyphs;
    };
    // The heal of 10 takes three glyphs, a sign and two digits. The miss takes one, since its
    // whole word is a single glyph.
    for (const Case c : {Case{DamagePopup::PopupType::Heal, Health::HealColor, 3},
                         Case{DamagePopup::PopupType::Miss, Health::MissColor, 1}}) {
        // A heal goes through the health itself, while a miss changes no health, so its popup is
        // sent directly with an amount of 0.
        if (c.type == DamagePopup::PopupType::Heal)
            game.ServerHealth(1).Heal(10);
        else
            game.ServerHealth(1).RpcShowDamage(0, DamagePopup::PopupType::Miss, combattest::Open);
        // Waiting for the colour, not just for a number, keeps an older number from being taken
        // for the one this case causes.
        ASSERT_TRUE(game.StepUntil([&] {
            const auto* number = LatestNumber(game.ClientWorld(1));
            return number != nullptr && number->color == c.color;
        }));
        EXPECT_EQ(LiveGlyphs(*LatestNumber(game.ClientWorld(1))), c.glyphs);
        for (auto* renderer : game.Own(1)->GetAllInChildren<engine::SpriteRenderer>(true))
            EXPECT_FALSE(renderer->isFlashWhite);
        // The recoil moves the visual root within the player, so a local position of zero means
        // that the body was not pushed.
        EXPECT_EQ(game.Own(1)->GetInChildren<game::YSortRoot>(true)->GetObject().LocalPosition(), engine::Vec3{});
        EXPECT_FLOAT_EQ(feedback.shakes[1]->Intensity(), 0.0f);
        // Gives this case's number 1.2 s to age before the next case looks for the newest one.
        game.Step(60);
    }
}

// The second hit lands two frames after the first, while the body is still displaced. A recoil
// that took the displaced position as its new base would leave the body shifted for good, which
// the last position check would catch.
TEST(HitFeedback, TwoHitsInQuickSuccessionFlashAndRecoilTheBodyButLeaveItAtItsBase) {
    FeedbackGame feedback;
    CombatGame& game = feedback.game;
    ASSERT_TRUE(game.isConnected);
    engine::Object& visual = game.Seen(0, 1)->GetInChildren<game::YSortRoot>(true)->GetObject();
    // Must be read before the first hit, because every later offset is measured from it.
    const engine::Vec3 base = visual.LocalPosition();
    game.ServerHealth(1).ApplyDamage(5, game.Identity(0), DamagePopup::PopupType::Damage, combattest::Open);
    game.Step(2);
    game.ServerHealth(1).ApplyDamage(5, game.Identity(0), DamagePopup::PopupType::Damage, combattest::Open);
    float pushed = 0.0f;
    bool flashed = false;
    for (int frame = 0; frame < 40; ++frame) {
        game.Step();
        // The push and the flash are both brief, so they are gathered over all 40 frames: the
        // largest offset is kept, and one white frame is enough.
        pushed = std::max(pushed, visual.LocalPosition().x - base.x);
        flashed = flashed || game.Seen(0, 1)->FindDescendant("Body")->Get<engine::SpriteRenderer>()->isFlashWhite;
    }
    // Pushed away from the source (to the right) by three whole pixels, then back.
    EXPECT_FLOAT_EQ(pushed, 3.0f / 32.0f);
    EXPECT_TRUE(flashed);
    EXPECT_EQ(visual.LocalPosition(), base);
    EXPECT_FALSE(game.Seen(0, 1)->FindDescendant("Body")->Get<engine::SpriteRenderer>()->isFlashWhite);
}

TEST(CombatIndicators, TheDashSlotCountsTheDodgeCooldownDownAndFlashesGoldWhenReady) {
    CombatGame game(1);
    ASSERT_TRUE(game.isConnected);
    game::UICombatIndicators* layer = SeatedBehindTheCamera(game);
    ASSERT_NE(layer, nullptr);
    engine::World& world = game.ClientWorld(0);
    ASSERT_TRUE(game.StepUntil([&] { return layer->dashSlot->IsActiveSelf(); }, 30));
    EXPECT_TRUE(layer->dashIcon->IsActiveSelf());
    EXPECT_EQ(layer->dashKey->color, game::UICombatIndicators::DashGold);
    auto& input = world.Service<engine::input::Input>();
    // Press and release fall in separate input frames with a game step between them, so that step
    // sees the key go down.
    input.BeginFrame(0.02f);
    input.PressKey(engine::input::KeyCode::Space);
    game.Step();
    input.BeginFrame(0.02f);
    input.ReleaseKey(engine::input::KeyCode::Space);
    ASSERT_TRUE(layer->dashSeconds->GetObject().IsActiveSelf());
    EXPECT_FALSE(layer->dashIcon->IsActiveSelf());
    // While the cooldown runs, the key label is dimmed and the seconds take the place of the icon.
    EXPECT_FLOAT_EQ(layer->dashKey->color.a, 0.45f);
    // 0.84 s into the 2.5 s cooldown about 0.66 of it is left: 1.7 s, and the fill 10 of 30 pixels.
    game.Step(42);
    EXPECT_EQ(layer->dashSeconds->text, "1.7");
    // The fill grows with the time passed: 0.84 / 2.5 is about 0.34, and that share of 30 pixels
    // is 10 in whole pixels. The edge sits one pixel higher, at 11.
    EXPECT_FLOAT_EQ(layer->dashFill->SizeDelta().y, 10.0f);
    EXPECT_FLOAT_EQ(layer->dashEdge->AnchoredPosition().y, 11.0f);
    // About 1.7 s remain, so 100 frames, or 2 s, are enough for the icon to return.
    ASSERT_TRUE(game.StepUntil([&] { return layer->dashIcon->IsActiveSelf(); }, 100));
    ASSERT_TRUE(layer->dashFlash->GetObject().IsActiveSelf());
    // The flash is caught on the frame in which the icon comes back, and the tolerance allows for
    // a first step of fading.
    EXPECT_NEAR(layer->dashFlash->color.a, 0.85f, 0.06f);
    EXPECT_FALSE(layer->dashSeconds->GetObject().IsActiveSelf());
    // 18 frames are 0.36 s, just longer than the flash.
    game.Step(18);
    EXPECT_FALSE(layer->dashFlash->GetObject().IsActiveSelf()) << "the flash lasts 0.35 s";
}

TEST(CombatIndicators, TheAttackCooldownBarShowsUnderThePlayerOnlyForCooldownsOfThreeTenthsOrMore) {
    CombatGame game(1);
    ASSERT_TRUE(game.isConnected);
    game::UICombatIndicators* layer = SeatedBehindTheCamera(game);
    ASSERT_NE(layer, nullptr);
    engine::World& world = game.ClientWorld(0);
    auto& move = *game.Own(0)->Get<game::PlayerMove>();
    auto& input = world.Service<engine::input::Input>();
    // The limit itself is included: 0.25 shows no bar, while exactly 0.3 does.
    for (const auto& [cooldown, shows] : std::vector<std::pair<float, bool>>{{0.25f, false}, {0.3f, true}, {1.0f, true}}) {
        SCOPED_TRACE(cooldown);
        auto weapon = std::make_shared<game::WeaponItemSO>();
        weapon->assetName = "Weapons_quick";
        weapon->attackCooldown = cooldown;
        move.OnWeaponChanged(weapon);
        // Client and server get the same weapon, so both sides work with the same cooldown for the
        // swing.
        game.ServerMove(0).OnWeaponChanged(weapon);
        game.Step(60);  // any earlier cooldown has run out
        ASSERT_FALSE(layer->cdBar->IsActiveSelf());
        input.PressMouse(engine::input::MouseButton::Left);
        game.Step();
        input.ReleaseMouse(engine::input::MouseButton::Left);
        // Without this check the 0.25 case could pass simply because no swing took place and no
        // bar had a reason to appear.
        ASSERT_FLOAT_EQ(move.LocalAttackCooldown(), cooldown) << "the swing started";
        bool seen = false;
        float widest = 0.0f;
        // The game steps in the loop header, so the continue below still advances time. The 60
        // frames last 1.2 s, longer than the longest cooldown of 1 s, so the bar must be gone
        // afterwards.
        for (int frame = 0; frame < 60; ++frame, game.Step()) {
            if (!layer->cdBar->IsActiveSelf()) continue;
            seen = true;
            widest = std::max(widest, layer->cdFill->SizeDelta().x);
        }
        EXPECT_EQ(seen, shows);
        if (shows) {
            // The fill is sampled once a frame and may be hidden before a full 16 is seen, so 14
            // is enough.
            EXPECT_GE(widest, 14.0f) << "the fill grows toward 16 as the next swing comes ready";
        }
        EXPECT_FALSE(layer->cdBar->IsActiveSelf());
    }
}

}  // namespace
