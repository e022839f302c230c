/*
 * Drives player movement on a server world with connected clients and checks positions, facing,
 * invulnerability and visuals. Each test builds its own CombatGame, asserts the connection, seats
 * the players and then alternates input with Step, where one step is 0.02 s of game time. Input
 * enters by one of three paths: a raw command from the owner's PlayerMove, a direct call on the
 * server's PlayerMove, or a key pressed in a client's Input service. Results are mostly read from
 * the server's player, while the client tests also look at the owner's copy and at the copy
 * another client sees.
 */
#include "engine/input/Input.hpp"
#include "engine/log/Log.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "game/player/PlayerTemplate.hpp"
#include "game/player/SpeedModifier.hpp"

#include "tests/game/combat/CombatGame.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using combattest::CombatGame;
using game::PlayerMove;

/// Far from the lobby's own furniture.
constexpr engine::Vec2 Open{500.0f, 500.0f};

engine::Vec2 At(CombatGame& game, int player) { return game.Server(player)->Position().XY(); }

// The box is centred on the given point, so its faces lie half a size away: a width of 1 centred
// at x = 501.013 has its left face at 500.513.
engine::Object& AddWall(CombatGame& game, engine::Vec2 centre, engine::Vec2 size, const char* layer = "World") {
    engine::World& world = game.ServerWorld();
    engine::Object& wall = world.CreateObject("Wall");
    wall.SetLayer(engine::PhysicsWorld::Of(world).LayerIndex(layer));
    wall.SetPosition({centre.x, centre.y, 0.0f});
    wall.Add<engine::BoxCollider>(size);
    return wall;
}

// The trigger reaches 2 units from its centre on both axes, so zones whose centres are 20 units
// apart don't touch.
engine::Object& AddZone(CombatGame& game, engine::Vec2 centre, float multiplier) {
    engine::Object& zone = game.ServerWorld().CreateObject("Zone");
    zone.SetPosition({centre.x, centre.y, 0.0f});
    game::SpeedModifier::PlaceOnZoneLayer(zone);
    zone.Add<engine::BoxCollider>(engine::Vec2{4.0f, 4.0f}).SetTrigger(true);
    zone.Add<game::SpeedModifier>().speedMultiplier = multiplier;
    return zone;
}

/// Seats the players and stops their owners' keyboards from steering them, so that a test sets
/// the server's input itself (as a bot's driver does) or sends raw commands.
void SeatWithoutKeyboards(CombatGame& game) {
    // Seating comes first because the loop below needs each client's own player to exist.
    // Disabling the component stops its keyboard handling, yet tests can still send CmdMove and
    // CmdDodge through it.
    game.SeatAll();
    for (int player = 0; player < static_cast<int>(game.accounts.size()); ++player) {
        game.Own(player)->Get<PlayerMove>()->SetEnabled(false);
    }
}

/// How far the player walks in one second with this input, sent as a raw command by its client.
float WalkedInOneSecond(CombatGame& game, engine::Vec2 input) {
    game.Place(0, Open);
    // Sent only once: the server keeps the last input it accepted, so the player walks on for the
    // whole measured second.
    game.Own(0)->Get<PlayerMove>()->CmdMove(input);
    // Two steps let the command reach the server and take effect before the start point is read,
    // so the delay doesn't shorten the measured distance.
    game.Step(2);
    const engine::Vec2 from = At(game, 0);
    game.Step(50);
    // The zero vector stops the player, so that the next call on the same game starts from rest.
    game.Own(0)->Get<PlayerMove>()->CmdMove({});
    game.Step(2);
    return engine::Vec2::Distance(from, At(game, 0));
}

TEST(PlayerMove, DiagonalsWalkAtSixtyFourPercentAndLongVectorsNoFaster) {
    CombatGame game(1);
    ASSERT_TRUE(game.isConnected);
    SeatWithoutKeyboards(game);
    const float straight = WalkedInOneSecond(game, {1.0f, 0.0f});
    // The speed stat is in tenths of a unit per second: a total of 30 would mean 3 units walked in
    // the second.
    EXPECT_NEAR(straight, game.ServerStats(0).GetTotalSpeed() / 10.0f, 0.01f);
    EXPECT_NEAR(WalkedInOneSecond(game, {40.0f, 0.0f}), straight, 1e-3f);
    EXPECT_NEAR(WalkedInOneSecond(game, {0.0f, -1.0f}), straight, 1e-3f);
    // 1 / 1.5556 is 0.6428, the same ratio the next line expects for (-9, 9). A diagonal is thus
    // slower than a straight walk, whatever the length of its vector.
    EXPECT_NEAR(WalkedInOneSecond(game, {1.0f, 1.0f}) / straight, 1.0f / 1.5556349754f, 1e-3f);
    EXPECT_NEAR(WalkedInOneSecond(game, {-9.0f, 9.0f}) / straight, 0.6428f, 1e-3f);
}

TEST(PlayerMoveClient, TwoKeysHeldWalkDiagonallyAtSixtyFourPercent) {
    CombatGame game(1);
    ASSERT_TRUE(game.isConnected);
    game.SeatAll();
    auto& keys = game.ClientWorld(0).Service<engine::input::Input>();
    // Holds the keys for the whole measurement and releases them before returning, so that keys
    // from one call don't mix with those of the next. The three steps on either side keep the
    // start and stop delay out of the distance.
    const auto walked = [&](std::initializer_list<engine::input::KeyCode> held) {
        game.Place(0, Open);
        for (const auto key : held) keys.PressKey(key);
        game.Step(3);
        const engine::Vec2 from = At(game, 0);
        game.Step(50);
        const float distance = engine::Vec2::Distance(from, At(game, 0));
        for (const auto key : held) keys.ReleaseKey(key);
        game.Step(3);
        return distance;
    };
    const float straight = walked({engine::input::KeyCode::D});
    EXPECT_NEAR(straight, game.ServerStats(0).GetTotalSpeed() / 10.0f, 0.01f);
    EXPECT_NEAR(walked({engine::input::KeyCode::W, engine::input::KeyCode::A}) / straight, 0.6428f, 2e-3f);
}

TEST(PlayerMove, NonFiniteVectorsAreRefusedAndAFrozenPlayerStands) {
    CombatGame game(1);
    ASSERT_TRUE(game.isConnected);
    SeatWithoutKeyboards(game);
    PlayerMove& own = *game.Own(0)->Get<PlayerMove>();
    own.CmdMove({1.0f, 0.0f});
    // Waiting for a known good input gives the refused commands something to overwrite: if one got
    // through, the input would no longer be (1, 0).
    ASSERT_TRUE(game.StepUntil([&] { return game.ServerMove(0).ServerInput().x == 1.0f; }));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    own.CmdMove({nan, 0.0f});
    own.CmdMove({0.0f, infinity});
    own.CmdDodge({infinity, 0.0f});
    own.CmdDodge({nan, nan});
    // 0.1 s is shorter than the 0.3 s a dodge protects, so a wrongly accepted dodge would still
    // show as invulnerable below.
    game.Step(5);
    EXPECT_EQ(game.ServerMove(0).ServerInput(), (engine::Vec2{1.0f, 0.0f}));
    EXPECT_FALSE(game.ServerMove(0).IsInvulnerable());
    EXPECT_TRUE(std::isfinite(At(game, 0).x) && std::isfinite(At(game, 0).y));

    game.ServerMove(0).SetCanMove(false);
    // The walking input was not cleared by the test, so standing still here comes from the freeze
    // and not from a lack of input.
    const engine::Vec2 before = At(game, 0);
    game.Step(10);
    EXPECT_EQ(At(game, 0), before);
    own.CmdDodge({1.0f, 0.0f});
    game.Step(3);
    EXPECT_FALSE(game.ServerMove(0).IsInvulnerable());
}

TEST(PlayerMove, AWallIsSlidAlongAndAnOverlapCanOnlyBeLeft) {
    CombatGame game(1);
    ASSERT_TRUE(game.isConnected);
    SeatWithoutKeyboards(game);
    AddWall(game, {Open.x + 1.013f, Open.y}, {1.0f, 20.0f});
    game.Place(0, {Open.x, Open.y - 3.0f});
    game.ServerMove(0).ServerSetInput({1.0f, 1.0f});
    game.Step(50);
    // Against the wall's face at x = Open.x + 0.513 the body (radius 0.3) stops and slides up.
    EXPECT_LE(At(game, 0).x, Open.x + 0.213f);
    // The lower bound proves that the player really reached the wall: its centre ends between
    // 500.18 and 500.213.
    EXPECT_GT(At(game, 0).x, Open.x + 0.18f);
    EXPECT_GT(At(game, 0).y, Open.y - 3.0f + 0.5f);

    // Inside a crate, off its centre: deeper is blocked, away is free.
    AddWall(game, {Open.x - 5.0f, Open.y}, {1.0f, 1.0f}, "Chests");
    // The crate spans 494.5 to 495.5 and the player's centre starts at 495.2, so left leads deeper
    // and right is the short way out.
    game.Place(0, {Open.x - 5.0f + 0.2f, Open.y});
    game.ServerMove(0).ServerSetInput({-1.0f, 0.0f});
    game.Step(10);
    EXPECT_FLOAT_EQ(At(game, 0).x, Open.x - 4.8f);
    game.ServerMove(0).ServerSetInput({1.0f, 0.0f});
    game.Step(10);
    EXPECT_GT(At(game, 0).x, Open.x - 4.8f + 0.3f);
}

TEST(PlayerMove, ADashPassesThroughPlayersButNotWalls) {
    CombatGame game(2);
    ASSERT_TRUE(game.isConnected);
    SeatWithoutKeyboards(game);
    game.Place(0, Open);
    game.Place(1, {Open.x + 0.9f, Open.y});
    game.ServerMove(0).ServerSetInput({1.0f, 0.0f});
    game.Step(30);
    EXPECT_LT(At(game, 0).x, Open.x + 0.31f);  // walking stops at the other body

    game.ServerMove(0).ServerDodge({1.0f, 0.0f});
    // With the walking input cleared, only the dash can carry the player on. The 12 steps below
    // are 0.24 s, enough for the whole 0.17 s dash.
    game.ServerMove(0).ServerSetInput({});
    game.Step(12);
    EXPECT_GT(At(game, 0).x, Open.x + 1.2f);  // dashed through

    AddWall(game, {Open.x - 2.0f, Open.y}, {0.4f, 4.0f});
    game.Place(0, {Open.x - 1.0f, Open.y});
    // 2.6 s outlasts the 2.5 s cooldown of the first dodge; without this wait the second would be
    // refused and the wall check would pass without a dash.
    game.Step(130);
    game.ServerMove(0).ServerDodge({-1.0f, 0.0f});
    game.Step(12);
    EXPECT_GE(At(game, 0).x, Open.x - 1.5f - 1e-3f);  // the wall's face minus the body radius
}

// The server's PlayerMove is called directly, so knockback and dodge show their effect at once and
// are checked without a step between them.
TEST(PlayerMove, ADodgeCancelsKnockbackIgnoresItMidDashAndIsAcceptedEarly) {
    CombatGame game(1);
    ASSERT_TRUE(game.isConnected);
    SeatWithoutKeyboards(game);
    game.Place(0, Open);
    PlayerMove& move = game.ServerMove(0);
    move.Knockback({3.5f, 0.0f});
    EXPECT_EQ(move.KnockVelocity(), (engine::Vec2{3.5f, 0.0f}));
    move.ServerDodge({0.0f, 2.0f});
    EXPECT_EQ(move.KnockVelocity(), engine::Vec2{});
    EXPECT_TRUE(move.IsInvulnerable());
    // The dash is still running, so this push is dropped rather than stored for later.
    move.Knockback({5.5f, 0.0f});
    EXPECT_EQ(move.KnockVelocity(), engine::Vec2{});
    // 9 steps are 0.18 s: the dash is over but the player is still invulnerable, which shows that
    // knockback immunity ends with the dash and not with the 0.3 s window.
    game.Step(9);  // past the 0.17 s dash
    move.Knockback({5.5f, 0.0f});
    EXPECT_EQ(move.KnockVelocity(), (engine::Vec2{5.5f, 0.0f}));
    game.Step(7);  // past the 0.3 s window
    EXPECT_FALSE(move.IsInvulnerable());

    // 2.5 s cooldown, 0.15 s of which the server forgives: refused at 2.3 s, accepted at 2.36 s.
    const double dodgedAt = game.ServerTime() - 0.32;
    ASSERT_TRUE(game.StepUntil([&] { return game.ServerTime() - dodgedAt >= 2.3; }));
    // The earliest accepted time is 2.5 - 0.15 = 2.35 s. This refused attempt must not restart the
    // cooldown, or the one at 2.36 s would fail too.
    move.ServerDodge({1.0f, 0.0f});
    EXPECT_FALSE(move.IsInvulnerable());
    ASSERT_TRUE(game.StepUntil([&] { return game.ServerTime() - dodgedAt >= 2.36; }));
    move.ServerDodge({1.0f, 0.0f});
    EXPECT_TRUE(move.IsInvulnerable());
    // A direction too short to aim is refused.
    game.Step(150);
    move.ServerDodge({0.05f, 0.05f});
    EXPECT_FALSE(move.IsInvulnerable());
}

TEST(PlayerMove, ThePlatformCarriesOnlyAFrozenPlayerDown) {
    CombatGame game(1);
    ASSERT_TRUE(game.isConnected);
    SeatWithoutKeyboards(game);
    game.Place(0, Open);
    engine::log::CaptureSink log;
    // The arguments are the distance down and the seconds it takes. The player can still move
    // here, so the call only logs a warning.
    game.ServerMove(0).MoveWithPlatform(2.0f, 1.0f);
    game.Step(60);
    EXPECT_EQ(At(game, 0), Open);
    EXPECT_TRUE(
        log.Contains(engine::log::Level::Warning, "kann sich schon bewegen – fährt nicht mit der Plattform runter."));

    game.ServerMove(0).SetCanMove(false);
    game.ServerMove(0).MoveWithPlatform(2.0f, 1.0f);
    game.Step(60);
    EXPECT_NEAR(At(game, 0).y, Open.y - 2.0f, 0.05f);
    EXPECT_FLOAT_EQ(At(game, 0).x, Open.x);
    // The ride took 1 s of the 60 steps before; these extra steps show that the player stays at
    // the bottom and doesn't sink further.
    game.Step(20);
    EXPECT_NEAR(At(game, 0).y, Open.y - 2.0f, 0.05f);
}

TEST(PlayerMove, OnlyZonesFasterThanWalkingCountAndTheFastestWins) {
    CombatGame game(1);
    ASSERT_TRUE(game.isConnected);
    SeatWithoutKeyboards(game);
    const engine::Vec2 slow{Open.x + 20.0f, Open.y};
    const engine::Vec2 overlap{Open.x + 40.0f, Open.y};
    AddZone(game, slow, 0.5f);
    AddZone(game, overlap, 1.5f);
    AddZone(game, overlap, 2.0f);
    game.Place(0, Open);
    game.Step(3);
    // A multiplier of 1 is plain walking and the result outside every zone. The 0.5 zone below
    // leaves it at 1, and the overlapping 1.5 and 2.0 zones give 2.0, not their product 3.0.
    // Walking out brings it back to 1.
    EXPECT_EQ(game.ServerMove(0).CurrentSpeedMultiplier(), 1.0f);
    game.Place(0, slow);
    game.Step(3);
    EXPECT_EQ(game.ServerMove(0).CurrentSpeedMultiplier(), 1.0f);
    game.Place(0, overlap);
    game.Step(3);
    EXPECT_EQ(game.ServerMove(0).CurrentSpeedMultiplier(), 2.0f);
    game.Place(0, Open);
    game.Step(3);
    EXPECT_EQ(game.ServerMove(0).CurrentSpeedMultiplier(), 1.0f);
}

}  // namespace

namespace {

engine::input::Input& Keys(CombatGame& game, int client) {
    return game.ClientWorld(client).Service<engine::input::Input>();
}

// The sign of the scale carries the facing: -1 is right and 1 is left. The player must have the
// visual root as a child, since the result of the lookup is used unchecked.
float VisualScaleX(engine::Object& player) {
    return player.FindChild(game::PlayerTemplate::VisualRootName)->LocalScale().x;
}

TEST(PlayerMoveClient, AHeldKeyWalksThePlayerForEveryClientAndTurnsItRight) {
    CombatGame game(2);
    ASSERT_TRUE(game.isConnected);
    game.SeatAll();
    game.Place(0, Open);
    game.Step(5);
    Keys(game, 0).PressKey(engine::input::KeyCode::D);
    game.Step(50);
    EXPECT_GT(At(game, 0).x, Open.x + 1.5f);
    EXPECT_TRUE(game.ServerMove(0).facingRight.Get());
    EXPECT_EQ(VisualScaleX(*game.Own(0)), -1.0f);
    // The other client's copy trails the server, so the test waits for it instead of comparing
    // positions on the same step.
    ASSERT_TRUE(game.StepUntil([&] { return game.Seen(1, 0)->Position().x > Open.x + 1.5f; }));
    EXPECT_EQ(VisualScaleX(*game.Seen(1, 0)), -1.0f);

    Keys(game, 0).ReleaseKey(engine::input::KeyCode::D);
    game.Step(3);
    const float stoppedAt = At(game, 0).x;
    game.Step(20);
    EXPECT_EQ(At(game, 0).x, stoppedAt);
}

TEST(PlayerMoveClient, TheOwnerKeepsItsOwnFacingAgainstTheServerForHalfASecond) {
    CombatGame game(2);
    ASSERT_TRUE(game.isConnected);
    game.SeatAll();
    game.Own(0)->Get<PlayerMove>()->SetFacingLocal(true);
    ASSERT_TRUE(game.StepUntil([&] { return game.ServerMove(0).facingRight.Get(); }, 10));
    // The server turns the player back at once (as a stale command would): the owner keeps right.
    game.ServerMove(0).facingRight = false;
    // The server's value does arrive at the owner; only the drawn facing ignores it. The field and
    // the visual therefore disagree on purpose for a while.
    ASSERT_TRUE(game.StepUntil([&] { return !game.Own(0)->Get<PlayerMove>()->facingRight.Get(); }, 10));
    EXPECT_EQ(VisualScaleX(*game.Own(0)), -1.0f);
    ASSERT_TRUE(game.StepUntil([&] { return !game.Seen(1, 0)->Get<PlayerMove>()->facingRight.Get(); }, 10));
    EXPECT_EQ(VisualScaleX(*game.Seen(1, 0)), 1.0f);

    // Half a second after its own choice the owner follows the server again.
    game.Step(30);
    // The value is already false, so it has to become true first for the later false to be a
    // change that reaches the owner.
    game.ServerMove(0).facingRight = true;
    game.Step(3);
    game.ServerMove(0).facingRight = false;
    ASSERT_TRUE(game.StepUntil([&] { return VisualScaleX(*game.Own(0)) == 1.0f; }, 10));
}

}  // namespace

namespace {

// Looks at root objects only: afterimages stand in the world on their own and are not children of
// the player.
int Ghosts(engine::World& world) {
    int count = 0;
    for (const engine::Object* root : world.Roots()) count += root->Name() == "DodgeGhost" ? 1 : 0;
    return count;
}

TEST(PlayerMoveClient, ADodgeLeavesThreeAfterimagesAndFillsTheOwnersBarFromOneToTwelvePixels) {
    CombatGame game(2);
    ASSERT_TRUE(game.isConnected);
    game.SeatAll();
    auto& keys = game.ClientWorld(0).Service<engine::input::Input>();
    keys.PressKey(engine::input::KeyCode::Space);
    game.Step(1);
    keys.ReleaseKey(engine::input::KeyCode::Space);
    keys.BeginFrame(0.02f);  // the press was one frame's
    // The pointer is kept to the end of the test, because the bar is hidden by disabling its
    // renderers and not by destroying its objects.
    engine::Object* fill = game.Own(0)->FindChild("DodgeBarFill");
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->LocalScale().x, 1.0f);
    EXPECT_EQ(game.Own(0)->FindChild("DodgeBarBg")->LocalScale(), (engine::Vec3{14.0f, 3.0f, 1.0f}));
    EXPECT_TRUE(fill->Get<engine::SpriteRenderer>()->IsEnabled());

    // Afterimages appear and vanish over several frames, so the peak is tracked: all of them must
    // exist at the same moment at least once.
    int mostGhosts = 0;
    for (int frame = 0; frame < 12; ++frame) {
        game.Step(1);
        mostGhosts = std::max(mostGhosts, Ghosts(game.ClientWorld(1)));
    }
    EXPECT_EQ(mostGhosts, game::PlayerMove::DodgeGhostCount);
    EXPECT_EQ(Ghosts(game.ServerWorld()), 0);  // nothing visual on a headless World
    game.Step(20);
    EXPECT_EQ(Ghosts(game.ClientWorld(1)), 0);

    // Just before the 2.5 s are over the bar is full; once ready it is gone.
    game.Step(2500 / 20 - 32 - 4);
    EXPECT_EQ(fill->LocalScale().x, 12.0f);
    EXPECT_TRUE(fill->Get<engine::SpriteRenderer>()->IsEnabled());
    game.Step(6);
    EXPECT_FALSE(fill->Get<engine::SpriteRenderer>()->IsEnabled());
    EXPECT_FALSE(game.Own(0)->FindChild("DodgeBarBg")->Get<engine::SpriteRenderer>()->IsEnabled());
}

}  // namespace
