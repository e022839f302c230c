/*
 * Deals environment damage on the server and checks on which client's screen an arc appears. The
 * combat game receives a callback that opens a screen in each world that draws, and two helpers
 * then read the indicator layer of one client. The test moves from a near hit to a far one and
 * then waits, so each count relies on the state left before it.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"

#include "game/combat/Health.hpp"
#include "game/ui/UICombatIndicators.hpp"

#include "tests/game/combat/CombatGame.hpp"
#include "tests/game/lobby/screens/ScreenSupport.hpp"

#include <gtest/gtest.h>

namespace {

using combattest::CombatGame;
using game::UICombatIndicators;

/// Every client draws offscreen, so its camera decides what lies outside the view.
void DrawOffscreen(engine::World& world) {
    if (!world.app.IsHeadless()) {
        ASSERT_NE(screentest::OpenScreen(world, 1), nullptr);
    }
}

std::size_t ArcsOn(CombatGame& game, int client) {
    // A world without an indicator layer counts as showing no arcs.
    const UICombatIndicators* layer = UICombatIndicators::Instance(game.ClientWorld(client));
    return layer ? layer->ShownArcs() : 0;
}

/// The shown arc's centre, in canvas units from the centre of the screen.
engine::Vec2 ShownArcAt(CombatGame& game, int client) {
    for (const UICombatIndicators::Hit& hit : UICombatIndicators::Instance(game.ClientWorld(client))->Hits()) {
        const engine::ui::Image* arc = hit.img.Get();
        if (arc && arc->GetObject().IsActiveSelf()) return engine::ui::RectOf(arc->GetObject()).AnchoredPosition();
    }
    // Zero also means that no arc is shown; the test's bound of 100 on x rules it out.
    return {};
}

TEST(HitArc, AHitFromBeyondTheViewShowsAnArcTowardItOnTheVictimsScreenOnly) {
    CombatGame game(2, 0, {}, &DrawOffscreen);
    ASSERT_TRUE(game.isConnected);
    game.SeatAll();
    game.Place(0, {0.0f, 0.0f});
    game.Place(1, {2.0f, 0.0f});
    game.Step(25);
    ASSERT_EQ(ArcsOn(game, 0), 0u);

    // From close by: the player sees where it came from, no arc.
    game.ServerHealth(0).TakeEnvironmentDamage(5, 1, {3.0f, 1.0f}, "meteor", 0.0f);
    game.Step(10);
    EXPECT_EQ(ArcsOn(game, 0), 0u);

    // The source lies 14 units beyond the other player at the same height, hence an arc with y
    // near zero.
    game.ServerHealth(0).TakeEnvironmentDamage(5, 1, {16.0f, 0.0f}, "meteor", 0.0f);
    ASSERT_TRUE(game.StepUntil([&] { return ArcsOn(game, 0) == 1; }, 25));
    const engine::Vec2 arc = ShownArcAt(game, 0);
    EXPECT_GT(arc.x, 100.0f) << "at the right edge";
    EXPECT_NEAR(arc.y, 0.0f, 4.0f);
    EXPECT_EQ(ArcsOn(game, 1), 0u) << "the other player only sees the hit";
    // At 0.02 s a frame, 60 frames are 1.2 s.
    game.Step(60);
    EXPECT_EQ(ArcsOn(game, 0), 0u) << "gone after its 1.1 s";
}

}  // namespace
