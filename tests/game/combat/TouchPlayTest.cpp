/*
 * Plays the game through touch alone and checks the effect on the server. The client's world is
 * switched to a phone platform, the game brings up its touch controls, and pointer events are then
 * fed to the client's event system by hand. Steps between the events let the controls react and
 * carry their commands to the server, whose position, health and bag are the values that count.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include "game/combat/Health.hpp"
#include "game/input/TouchControls.hpp"
#include "game/player/PlayerInventory.hpp"

#include "tests/game/combat/CombatGame.hpp"

#include <gtest/gtest.h>

namespace {

using combattest::CombatGame;
using game::TouchControls;

/// The first client plays on a phone: its touch controls come from the game's own start-up.
TouchControls& PlayOnAPhone(CombatGame& game) {
    // The platform has to be set before the steps, because the controls are created during them
    // and only then can the instance be fetched.
    engine::World& world = game.ClientWorld(0);
    world.app.platform = engine::Platform::Android;
    // Stops the event system from reading real input, so the pointer events sent by hand are the
    // only ones.
    engine::ui::EventSystem::For(world).isReadingInput = false;
    game.Step(2);
    return *TouchControls::Instance(world);
}

// Gives the point in screen coordinates, which is what the pointer events take, whatever the
// object's anchors or the canvas scale are.
engine::Vec2 CentreOf(engine::Object& object) {
    const auto& rect = engine::ui::RectOf(object);
    return rect.LocalToScreen(rect.GetRect().Center());
}

TEST(TouchPlay, AFingerOnTheStickWalksThePlayerOnTheServer) {
    CombatGame game(1);
    ASSERT_TRUE(game.isConnected);
    game.SeatAll();
    TouchControls& controls = PlayOnAPhone(game);
    ASSERT_TRUE(controls.zone->GetObject().IsActiveInHierarchy());
    // Distances on the canvas are multiplied by this to become screen distances, so the finger
    // lands on the same spot at any screen size.
    const float scale = controls.TouchCanvas()->ScaleFactor();
    const engine::Vec2 down = engine::Vec2{120.0f, 80.0f} * scale;
    auto& events = engine::ui::EventSystem::For(game.ClientWorld(0));
    const float startX = game.Server(0)->Position().x;
    events.PointerDown(0, down);
    // The press alone gives no direction; the stick reads how far the finger has moved from where
    // it went down.
    events.PointerMove(0, down + engine::Vec2{40.0f * scale, 0.0f});
    game.Step(30);
    EXPECT_GT(game.Server(0)->Position().x, startX + 1.0f);
    events.PointerUp(0, down + engine::Vec2{40.0f * scale, 0.0f});
    // The release needs some steps to reach the server. Only after these is the position noted and
    // expected to hold.
    game.Step(10);
    const float stopped = game.Server(0)->Position().x;
    game.Step(10);
    EXPECT_NEAR(game.Server(0)->Position().x, stopped, 0.05f);
}

TEST(TouchPlay, TwoPotionTapsWithinTheCooldownDrinkOnceAndTheServerHeals) {
    CombatGame game(1, 0, {R"({"items":[{"slotIndex":2,"itemId":5001,"amount":3}]})"});
    ASSERT_TRUE(game.isConnected);
    game.SeatAll();
    // Leaves room for healing; at full health a potion would change nothing to measure.
    game.ServerHealth(0).currentHealth = 30.0f;
    TouchControls& controls = PlayOnAPhone(game);
    // The button shows up only once the client knows about the potions in its bag.
    ASSERT_TRUE(game.StepUntil([&] { return controls.potionBtn->IsActiveInHierarchy(); }, 50));
    EXPECT_EQ(controls.potionCount->text, "3");
    auto& events = engine::ui::EventSystem::For(game.ClientWorld(0));
    const engine::Vec2 at = CentreOf(*controls.potionBtn.Get());
    for (int tap = 0; tap < 2; ++tap) {
        events.PointerDown(0, at);
        // A step between press and release lets the game see the finger held down.
        game.Step();
        events.PointerUp(0, at);
        game.Step(5);  // 0.1 s between the taps
    }
    ASSERT_TRUE(game.StepUntil([&] { return game.ServerHealth(0).CurrentHealth() > 30.0f; }, 50));
    // A second potion, had it been accepted, would have shown by now.
    game.Step(20);
    // One potion heals 25, so 30 becomes 55 and three potions become two. Two potions would give
    // 80 and leave one.
    EXPECT_EQ(game.ServerHealth(0).CurrentHealth(), 55.0f);
    EXPECT_EQ(game.Server(0)->Get<game::PlayerInventory>()->InventoryData().GetItemAt(2).quantity, 2);
}

}  // namespace
