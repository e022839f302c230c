/*
 * Plays healers and turrets through a networked match: an item goes from a player's bag into the
 * server's World, and the tests follow it from there. PlaceFromBag gives the server's object and
 * OnClient a client's copy of it. Targets, shots and healing are checked mainly on the server,
 * while sounds, rings, flags and animations are checked on the copies. Tests write positions,
 * health and teams directly on the server, then use Step and StepUntil to let the game act and the
 * clients catch up, so a copy has to be read after such steps.
 */
#include "engine/audio/AudioSource.hpp"
#include "engine/audio/SourcePool.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/CircleCollider.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "net/core/NetworkIdentity.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/combat/Health.hpp"
#include "game/combat/TeamIdentity.hpp"
#include "game/combat/ThrowableWeapon.hpp"
#include "game/combat/UITeamFlag.hpp"
#include "game/placeables/Healer.hpp"
#include "game/placeables/Turret.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/ui/RangeRing.hpp"

#include "tests/game/lobby/screens/ScreenSupport.hpp"
#include "tests/game/placeables/PlacedGame.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>

namespace {

using placeabletest::HealerItem;
using placeabletest::PlacedGame;
using placeabletest::TurretItem;

constexpr int HealerSlot = 0;
constexpr int TurretSlot = 1;

// A reading to compare with a later one, not a number with a meaning of its own. Without a
// GameAudio it is -1 both times, so a check for one more sound fails instead of passing unnoticed.
int SoundsStarted(engine::World& world) {
    const game::GameAudio* audio = game::GameAudio::Instance(world);
    return audio ? audio->Next() : -1;
}

/// Whether the last sound the World started is that named one.
bool LastSoundIs(engine::World& world, std::string_view name) {
    game::GameAudio* audio = game::GameAudio::Instance(world);
    if (!audio) return false;
    // Next() is the place the coming sound will take, so the last one sits just before it in the
    // ring of sources. Adding the size first keeps the sum from going negative: with 8 sources and
    // Next() at 0 it is (0 + 8 - 1) % 8 = 7. The source's clip is then compared with the one
    // looked up by name.
    const int last = (audio->Next() + audio->Pool().Size() - 1) % audio->Pool().Size();
    return audio->Pool().At(last).Clip() == game::GameAudio::Clip(world, name);
}

const std::vector<game::RangeRing::Ring>& FlashesOn(engine::World& world) {
    // Static, because the function returns a reference: a World without a RangeRing gets this
    // empty list, which outlives the call.
    static const std::vector<game::RangeRing::Ring> none;
    const game::RangeRing* ring = game::RangeRing::Instance(world);
    return ring ? ring->Flashes() : none;
}

// Looks at direct children alone, not deeper ones, and leaves out those already destroyed but
// still listed, so a wave that has ended is not counted.
int Children(const engine::Object& object, std::string_view name) {
    int count = 0;
    for (const engine::Object* child : object.Children()) {
        if (child->Name() == name && !child->IsDestroyed()) ++count;
    }
    return count;
}

TEST(PlacedTurret, FromTheBagItBelongsToItsOwnerShowsItselfAndShootsTheEnemyInReach) {
    PlacedGame placed(2);
    ASSERT_NE(placed.match, nullptr);
    combattest::CombatGame& game = placed.game;
    game.Place(0, {0.0f, 0.0f});
    // The turret will stand 0.15625 below the owner: the other player is just beyond 1.5 units.
    game.Place(1, {1.55f, -0.15625f});
    game.Step(10);
    // Read after the ten steps, so sounds from the start of the match are already in the count and
    // the placing accounts for the difference.
    const int ownerSounds = SoundsStarted(game.ClientWorld(0));
    const int otherSounds = SoundsStarted(game.ClientWorld(1));

    engine::Object* object = placed.PlaceFromBag(TurretSlot, TurretItem);
    ASSERT_NE(object, nullptr);
    auto& turret = *object->Get<game::Turret>();
    // The team is taken from the owner instead of being written as a number, so the checks on the
    // turret and on the flag colour hold for whichever team the match dealt.
    const int ownerTeam = game.Server(0)->Get<game::TeamIdentity>()->teamId.Get();
    EXPECT_EQ(turret.owner.Get(), game.Identity(0));
    EXPECT_TRUE(turret.IsPlaced());
    EXPECT_EQ(turret.teamId.Get(), ownerTeam);
    EXPECT_EQ(turret.OwnerMatchId(), 0);
    EXPECT_FALSE(object->Get<engine::CircleCollider>()->IsEnabled());
    EXPECT_FLOAT_EQ(object->LocalScale().x, 1.0f);

    // Both clients hear it and see the owner's flag colour; only the owner stands close enough
    // for the reach ring, which is flashed once.
    engine::Object* mine = placed.OnClient(0, *object);
    engine::Object* theirs = placed.OnClient(1, *object);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(theirs, nullptr);
    // One more step lets the new copies run a frame before their sounds and rings are read.
    game.Step();
    EXPECT_EQ(SoundsStarted(game.ClientWorld(0)), ownerSounds + 1);
    EXPECT_EQ(SoundsStarted(game.ClientWorld(1)), otherSounds + 1);
    EXPECT_TRUE(LastSoundIs(game.ClientWorld(0), "place_turret"));
    const auto& flashes = FlashesOn(game.ClientWorld(0));
    // One flash and no more: it follows the client's own copy, not the server's object. The ring
    // picture for 6 units is compared by pointer, so RingSprite must hand out the same sprite for
    // the same radius. The other player, 1.55 units away, gets none.
    ASSERT_EQ(flashes.size(), 1u);
    EXPECT_EQ(flashes[0].follow.Get(), mine);
    EXPECT_EQ(flashes[0].color, (engine::Color{1.0f, 0.55f, 0.35f, 1.0f}));
    EXPECT_FLOAT_EQ(flashes[0].duration, 2.5f);
    EXPECT_EQ(flashes[0].sr.Get()->sprite, game::RangeRing::RingSprite(6.0f));
    EXPECT_TRUE(FlashesOn(game.ClientWorld(1)).empty());
    for (engine::Object* copy : {mine, theirs}) {
        const auto* flag = copy->GetInChildren<game::UITeamFlag>(true);
        ASSERT_NE(flag, nullptr);
        EXPECT_EQ(flag->flagRenderer.Get()->color, game::TeamIdentity::ColorOf(ownerTeam));
    }

    // The enemy walks into reach: drawn, shot, hurt, and the owner is credited.
    game.Place(1, {3.0f, 0.0f});
    game::Health& enemy = game.ServerHealth(1);
    const float before = enemy.CurrentHealth();
    bool sawDraw = false;
    // The draw is over by the time the bolt hurts, so the condition itself notes each step whether
    // the other client's copy is drawing. Checking the animation after the loop would be too late.
    ASSERT_TRUE(game.StepUntil([&] {
        sawDraw = sawDraw || theirs->Get<game::Turret>()->Anim() == game::Turret::ShotAnim::Drawing;
        return enemy.CurrentHealth() < before;
    }));
    EXPECT_TRUE(sawDraw);
    EXPECT_EQ(enemy.LastAttacker(), game.Identity(0));
    // The angle is worked out afresh from the firing point, with 57.29578 turning radians into
    // degrees. It may be off by up to 3 degrees because the turret does not send smaller changes
    // of aim. The client's copy is held to 1e-6, since it receives the same float and calculates
    // nothing.
    const engine::Vec2 toEnemy = game.Server(1)->Position().XY() - turret.FirePosition();
    EXPECT_NEAR(turret.aimAngle.Get(), std::atan2(toEnemy.y, toEnemy.x) * 57.29578f, 3.0f);
    EXPECT_NEAR(theirs->Get<game::Turret>()->aimAngle.Get(), turret.aimAngle.Get(), 1e-6f);
    EXPECT_TRUE(game.ServerHealth(0).IsAlive());
    // Full health shows that the owner, standing right by the turret, was not hit.
    EXPECT_FLOAT_EQ(game.ServerHealth(0).CurrentHealth(), game.ServerHealth(0).maxHealth.Get());
}

TEST(PlacedHealer, AClientJoiningLaterHearsItPlacedAndSeesItsFlagButFromTheLobbyNoRing) {
    PlacedGame placed(1, game::GameMode::Deathmatch, 1);
    ASSERT_NE(placed.match, nullptr);
    combattest::CombatGame& game = placed.game;
    engine::Object* object = placed.PlaceFromBag(HealerSlot, HealerItem);
    ASSERT_NE(object, nullptr);
    // JoinLate gives the newcomer's index, and a negative one means the join failed. This client
    // never saw the healer unplaced: its copy arrives with placed already set, and must still play
    // the sound, take the full scale and build its body.
    const int late = game.JoinLate("latecomer");
    ASSERT_GE(late, 0);
    engine::Object* copy = placed.OnClient(late, *object);
    ASSERT_NE(copy, nullptr);
    game.Step();
    EXPECT_TRUE(copy->Get<game::Healer>()->IsPlaced());
    EXPECT_TRUE(LastSoundIs(game.ClientWorld(late), "place_healer"));
    EXPECT_TRUE(FlashesOn(game.ClientWorld(late)).empty());
    const int ownerTeam = game.Server(0)->Get<game::TeamIdentity>()->teamId.Get();
    EXPECT_EQ(copy->GetInChildren<game::UITeamFlag>(true)->flagRenderer.Get()->color,
              game::TeamIdentity::ColorOf(ownerTeam));
    EXPECT_FLOAT_EQ(copy->LocalScale().x, 1.0f);
    EXPECT_NE(copy->Get<game::Healer>()->Body(), nullptr);
}

TEST(PlacedTurret, ChoosesTheNearestEnemyPlayerInsideItsRangeBeforeAnyMonster) {
    PlacedGame placed(3, game::GameMode::TeamDeathmatch);
    ASSERT_NE(placed.match, nullptr);
    combattest::CombatGame& game = placed.game;
    game.Place(0, {0.0f, 0.0f});
    // Both other players wait 30 units away, so the turret has nobody to shoot at while the test
    // is being set up.
    game.Place(1, {30.0f, 0.0f});
    game.Place(2, {-30.0f, 0.0f});
    engine::Object* object = placed.PlaceFromBag(TurretSlot, TurretItem);
    ASSERT_NE(object, nullptr);
    auto& turret = *object->Get<game::Turret>();
    const engine::Vec2 origin = turret.FirePosition();
    game::Monster& monster = placed.SpawnMonster("Skeleton", origin + engine::Vec2{0.0f, 1.0f});
    game.Step(30);  // the monster has risen and the cache holds it
    // The monster may have walked during the thirty steps, so it is put back exactly 1 unit above
    // the firing point, the distance the cases count on.
    monster.GetObject().SetPosition({origin.x, origin.y + 1.0f, 0.0f});

    struct Case {
        const char* what;
        engine::Vec2 enemy;
        engine::Vec2 mate;
        int turretTeam;
        engine::Object* expected;
    };
    engine::Object* enemy = game.Server(1);
    engine::Object* mate = game.Server(2);
    engine::Object* beast = &monster.GetObject();
    // The range of 6 is exclusive: an enemy at exactly 6 is passed over for the monster, one at
    // 5.99 is taken. Players come before monsters whatever the distance, so an enemy at 5 wins
    // over the monster at 1. With team -1 the mate counts as an enemy as well, and at 0.5 is
    // nearer than the one at 5. With both players 9 units off the monster is what remains.
    const Case cases[] = {
        {"enemy far inside, monster nearer", {5.0f, 0.0f}, {0.5f, 0.0f}, 0, enemy},
        {"enemy exactly at the range", {6.0f, 0.0f}, {0.5f, 0.0f}, 0, beast},
        {"enemy just inside", {5.99f, 0.0f}, {0.5f, 0.0f}, 0, enemy},
        {"a teamless turret takes the nearer mate", {5.0f, 0.0f}, {0.5f, 0.0f}, -1, mate},
        {"nobody in reach", {9.0f, 0.0f}, {-9.0f, 0.0f}, 0, beast},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set directly on the server for each case, since the fourth one changes it to -1 and the
        // next must not inherit that.
        turret.teamId = c.turretTeam;
        game.Place(1, origin + c.enemy);
        game.Place(2, origin + c.mate);
        engine::Vec2 velocity{1.0f, 1.0f};
        EXPECT_EQ(turret.FindTarget(velocity), c.expected);
    }
}

TEST(PlacedTurret, TakesANewMonsterWithinHalfASecondButNeverOneStillRising) {
    PlacedGame placed(1);
    ASSERT_NE(placed.match, nullptr);
    combattest::CombatGame& game = placed.game;
    game.Place(0, {0.0f, 0.0f});
    engine::Object* object = placed.PlaceFromBag(TurretSlot, TurretItem);
    ASSERT_NE(object, nullptr);
    auto& turret = *object->Get<game::Turret>();
    const engine::Vec2 origin = turret.FirePosition();
    // Lets the turret settle with no monster in the World, so what it finds later comes from a
    // refill of its list and not from its first fill.
    game.Step(30);
    engine::Vec2 velocity;

    game::Monster& rising = placed.SpawnMonster("Skeleton", origin + engine::Vec2{2.0f, 0.0f});
    rising.StartRising(false, 0.0f);
    // Thirty steps of 0.02 are 0.6 seconds, longer than the half second between refills. The
    // monster has had time to enter the list, so a null target means it was refused for rising and
    // not simply unknown.
    game.Step(30);
    ASSERT_TRUE(rising.IsRising());
    EXPECT_EQ(turret.FindTarget(velocity), nullptr);

    const double spawnedAt = game.ServerTime();
    game::Monster& fresh = placed.SpawnMonster("Skeleton", origin + engine::Vec2{-2.0f, 0.0f});
    // The 40 steps allow 0.8 seconds, deliberately more than the bound checked next, so a late
    // find is reported with its time instead of as a plain timeout.
    ASSERT_TRUE(game.StepUntil([&] { return turret.FindTarget(velocity) == &fresh.GetObject(); }, 40));
    // Refilled once more than half a second has passed, seen at the frame after.
    EXPECT_LE(game.ServerTime() - spawnedAt, 0.5 + 2 * 0.02 + 1e-6);
}

TEST(PlacedTurret, ADrawWhoseTargetLeavesEndsWithoutAShotOnEveryClient) {
    PlacedGame placed(1);
    ASSERT_NE(placed.match, nullptr);
    combattest::CombatGame& game = placed.game;
    game.Place(0, {0.0f, 0.0f});
    engine::Object* object = placed.PlaceFromBag(TurretSlot, TurretItem);
    ASSERT_NE(object, nullptr);
    auto& turret = *object->Get<game::Turret>();
    engine::Object* copy = placed.OnClient(0, *object);
    ASSERT_NE(copy, nullptr);
    const engine::Vec2 origin = turret.FirePosition();
    game::Monster& monster = placed.SpawnMonster("Skeleton", origin + engine::Vec2{4.0f, 0.0f});
    const auto& seen = *copy->Get<game::Turret>();
    ASSERT_TRUE(game.StepUntil([&] { return seen.Anim() == game::Turret::ShotAnim::Drawing; }));
    // drawingUntil holds a time while a draw is running and is negative otherwise; the waits below
    // depend on that sign.
    EXPECT_GT(turret.drawingUntil, 0.0f);

    monster.GetObject().SetPosition({origin.x + 40.0f, origin.y, 0.0f});
    // Kept to show that a broken-off draw does not use up the shot: nextShotTime must be the same
    // afterwards, so the turret may fire at the next target without waiting out a reload.
    const float nextShot = turret.nextShotTime;
    ASSERT_TRUE(game.StepUntil([&] { return turret.drawingUntil < 0.0f; }));
    // The server drops the draw first; these steps give the news time to reach the client, whose
    // copy then has to go back to Idle without passing through a shot.
    game.Step(5);
    EXPECT_EQ(seen.Anim(), game::Turret::ShotAnim::Idle);
    EXPECT_TRUE(placed.Bolts().empty());
    EXPECT_FLOAT_EQ(turret.nextShotTime, nextShot);

    // Without a drawing there is no draw: the next scan shoots at once and tells no client.
    turret.rotatingHead = false;
    // Back at 4 units, well inside the range, so the only thing that differs from the first half
    // is the missing draw.
    monster.GetObject().SetPosition({origin.x + 4.0f, origin.y, 0.0f});
    ASSERT_TRUE(game.StepUntil([&] { return !placed.Bolts().empty(); }, 30));
    EXPECT_LT(turret.drawingUntil, 0.0f);
    game.Step(5);
    EXPECT_EQ(seen.Anim(), game::Turret::ShotAnim::Idle);
}

TEST(PlacedTurret, ABoltAimsAboveTheFeetLeadsAMovingTargetAndLivesForAQuarterMoreThanTheRange) {
    struct Case {
        const char* what;
        engine::Vec2 velocity;
    };
    const Case cases[] = {{"standing", {0.0f, 0.0f}}, {"walking up", {0.0f, 2.0f}}, {"running left", {-3.0f, 1.0f}}};
    PlacedGame placed(2);
    ASSERT_NE(placed.match, nullptr);
    combattest::CombatGame& game = placed.game;
    game.Place(0, {0.0f, 0.0f});
    engine::Object* object = placed.PlaceFromBag(TurretSlot, TurretItem);
    ASSERT_NE(object, nullptr);
    auto& turret = *object->Get<game::Turret>();
    turret.teamId = 0;
    const engine::Vec2 from = turret.FirePosition();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The bolts of the previous case are destroyed and a step is run so they are gone before
        // the new one is counted; otherwise the check for exactly one bolt would fail from the
        // second case on.
        for (game::ThrowableWeapon* bolt : placed.Bolts()) game.ServerWorld().Destroy(bolt->GetObject());
        game.Step();
        // Placed after the step, directly before Fire, so the target stands exactly where the sum
        // below assumes. The velocity is handed to Fire and the player does not really move.
        game.Place(1, {3.0f, 1.0f});
        turret.Fire(*game.Server(1), c.velocity);
        const auto bolts = placed.Bolts();
        ASSERT_EQ(bolts.size(), 1u);
        // The aim point is 0.3 above the target's feet, 1.0 + 0.3.
        const engine::Vec2 aimed = engine::Vec2{3.0f, 1.3f};
        // Flight time is the distance to where the target is now, divided by the bolt's speed of
        // 9; the lead is not refined a second time. Over 3 units that is a third of a second, so a
        // target running left at 3 units a second is led by 1 unit.
        const float flight = (aimed - from).Length() / 9.0f;
        const engine::Vec2 expected = (aimed + c.velocity * flight - from).Normalized();
        EXPECT_NEAR(bolts[0]->direction.Get().x, expected.x, 1e-5f);
        EXPECT_NEAR(bolts[0]->direction.Get().y, expected.y, 1e-5f);
        // The bolt may fly a quarter beyond the range of 6, which is 7.5 units, and at speed 9
        // that takes about 0.833 seconds.
        EXPECT_NEAR(bolts[0]->Lifetime(), 6.0f * 1.25f / 9.0f, 1e-5f);
        EXPECT_EQ(bolts[0]->Damage(), 10);
        EXPECT_EQ(bolts[0]->Owner(), game.Identity(0));
        EXPECT_NEAR(bolts[0]->GetObject().Position().x, from.x, 1e-5f);
    }
}

TEST(PlacedHealer, HealsItsTeamEveryFiveSecondsButNoEnemyNoTeamlessAndNoDeadPlayer) {
    PlacedGame placed(4, game::GameMode::TeamDeathmatch);
    ASSERT_NE(placed.match, nullptr);
    combattest::CombatGame& game = placed.game;
    // Level and skill are set before the healer is placed; with 5 and 3 each heal comes to 18,
    // which the sums below build on.
    game.ServerStats(0).level = 5;
    game.ServerStats(0).techSkill = 3;
    // Player 3 stands well within reach but has no team, which shows that being without one does
    // not count as belonging to the healer's.
    game.Server(3)->Get<game::TeamIdentity>()->teamId = game::TeamIdentity::NoTeam;
    // The healer stands 0.15625 below the owner; the mate's centre is beyond its 2.5 units, but the
    // mate's body circle reaches into them.
    const engine::Vec2 spots[] = {{0.0f, 0.0f}, {0.8f, 0.0f}, {2.75f, -0.15625f}, {0.0f, 0.8f}};
    for (int i = 0; i < 4; ++i) {
        game.Place(i, spots[i]);
        // All four start at 20, low enough that two heals of 18 fit under the maximum and each one
        // shows in full.
        game.ServerHealth(i).currentHealth = 20.0f;
    }
    engine::Object* object = placed.PlaceFromBag(HealerSlot, HealerItem);
    ASSERT_NE(object, nullptr);
    const double placedAt = game.ServerTime();
    auto& healer = *object->Get<game::Healer>();
    EXPECT_EQ(healer.GetHealAmount(), 18);
    engine::Object* seenByEnemy = placed.OnClient(1, *object);
    ASSERT_NE(seenByEnemy, nullptr);

    // Reads all four at once, so one comparison shows both who was healed and who was not.
    const auto healthOf = [&] {
        std::vector<float> health;
        for (int i = 0; i < 4; ++i) health.push_back(game.ServerHealth(i).CurrentHealth());
        return health;
    };
    // StepUntil is used here just to run the clock, so its result is not looked at. Stopping at
    // 4.9 and then at 5.1 seconds puts the first heal between the two checks: 20 + 18 = 38 for the
    // owner and the mate, and still 20 for the enemy and the teamless player.
    game.StepUntil([&] { return game.ServerTime() >= placedAt + 4.9; });
    EXPECT_EQ(healthOf(), (std::vector<float>{20.0f, 20.0f, 20.0f, 20.0f}));
    EXPECT_EQ(Children(*seenByEnemy, "HealRing"), 0);
    game.StepUntil([&] { return game.ServerTime() >= placedAt + 5.1; });
    EXPECT_EQ(healthOf(), (std::vector<float>{38.0f, 20.0f, 38.0f, 20.0f}));
    // The ring is looked for on the enemy's client on purpose: the wave is shown to players who
    // get no health from it.
    EXPECT_EQ(Children(*seenByEnemy, "HealRing"), 1);

    // The mate dies: the next heal leaves the body as it is.
    game.ServerHealth(2).TakeDamage(1000000, game.Identity(1), false, true);
    ASSERT_FALSE(game.ServerHealth(2).IsAlive());
    game.StepUntil([&] { return game.ServerTime() >= placedAt + 10.1; });
    // The second heal brings the owner to 38 + 18 = 56, which proves it did take place, so the
    // dead mate was passed over and not merely not reached yet.
    EXPECT_EQ(healthOf()[0], 56.0f);
    EXPECT_FALSE(game.ServerHealth(2).IsAlive());
    EXPECT_EQ(healthOf()[1], 20.0f);
}

TEST(PlacedHealer, TwoHealersHealAPlayerOnceEachAndTheWaveShowsWithNobodyNear) {
    PlacedGame placed(2);
    ASSERT_NE(placed.match, nullptr);
    combattest::CombatGame& game = placed.game;
    game.Place(0, {0.0f, 0.0f});
    game.Place(1, {20.0f, 0.0f});
    game.ServerHealth(0).currentHealth = 20.0f;
    engine::Object* first = placed.PlaceFromBag(HealerSlot, HealerItem);
    engine::Object* second = placed.PlaceFromBag(HealerSlot, HealerItem);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const int amount = first->Get<game::Healer>()->GetHealAmount();
    // Taken after both healers are down, so 5.2 seconds from here cover the first heal of each and
    // stop well before a second one.
    const double placedAt = game.ServerTime();
    game.StepUntil([&] { return game.ServerTime() >= placedAt + 5.2; });
    // Both heals count in full, one from each healer: they neither block each other nor reach the
    // same player twice.
    EXPECT_EQ(game.ServerHealth(0).CurrentHealth(), 20.0f + 2.0f * static_cast<float>(amount));

    // The owner walks away: the wave still goes out at the next heal.
    game.Place(0, {-20.0f, 0.0f});
    engine::Object* copy = placed.OnClient(1, *first);
    ASSERT_NE(copy, nullptr);
    const float health = game.ServerHealth(0).CurrentHealth();
    ASSERT_TRUE(game.StepUntil([&] { return Children(*copy, "HealRing") == 1; }, 300));
    // With the owner 20 units away the health must not move.
    EXPECT_EQ(game.ServerHealth(0).CurrentHealth(), health);
}

}  // namespace

namespace {

/// Client 0's World drawn offscreen through a camera of its own over `centre`.
engine::Renderer* OpenView(engine::World& world, engine::Vec2 centre) {
    constexpr int Width = 320;
    constexpr int Height = 180;
    constexpr int Scale = 3;
    world.Service<engine::input::Input>().SetScreenSize(Width * Scale, Height * Scale);
    engine::Renderer* renderer =
        engine::Renderer::Open(world, {.width = Width * Scale, .height = Height * Scale, .isOffscreen = true});
    world.Build("Test Camera",
                [](engine::Object& object) {
                    object.SetTag("MainCamera");
                    auto& lens = object.Add<engine::Camera>();
                    // Half of 180 pixels at 32 to a unit: 180 / 64 = 2.8125.
                    lens.orthographicSize = static_cast<float>(Height) / 64.0f;
                    lens.backgroundColor = engine::Color32{62, 92, 52, 255}.ToColor();
                },
                {centre.x, centre.y, -10.0f});
    return renderer;
}

TEST(PlacedLook, AHealerMidWaveAndABallistaMidDrawAsAPlayerSeesThem) {
    PlacedGame placed(1);
    ASSERT_NE(placed.match, nullptr);
    combattest::CombatGame& game = placed.game;
    game.Place(0, {0.0f, 0.0f});
    engine::Object* healer = placed.PlaceFromBag(HealerSlot, HealerItem);
    // Items are put down next to the owner, so the owner walks to where the turret should stand,
    // and afterwards steps aside to keep out of the picture's middle.
    game.Place(0, {2.5f, 0.0f});
    game.Step(5);
    engine::Object* turret = placed.PlaceFromBag(TurretSlot, TurretItem);
    ASSERT_NE(healer, nullptr);
    ASSERT_NE(turret, nullptr);
    game.Place(0, {1.2f, -1.2f});
    engine::World& client = game.ClientWorld(0);
    engine::Object* potion = placed.OnClient(0, *healer);
    engine::Object* ballista = placed.OnClient(0, *turret);
    ASSERT_NE(potion, nullptr);
    ASSERT_NE(ballista, nullptr);
    engine::Renderer* renderer = OpenView(client, {1.3f, 0.2f});
    ASSERT_NE(renderer, nullptr);

    // The ballista draws on a skeleton coming from the left over the potion.
    const auto& seen = *ballista->Get<game::Turret>();
    // About 4 units to the left of the ballista, inside its range of 6, so the draw starts with
    // the head mirrored.
    placed.SpawnMonster("Skeleton", {-1.5f, 1.2f});
    ASSERT_TRUE(game.StepUntil([&] { return seen.Anim() == game::Turret::ShotAnim::Drawing; }));
    // Fifteen steps are 0.3 seconds, a good way into the draw of 0.5 but before the shot, which
    // would hide the tip.
    game.Step(15);
    const std::string drawPng = screentest::SaveScreen(*renderer, "ballista_mid_draw");
    EXPECT_FALSE(drawPng.empty());
    std::cout << "ballista mid draw: " << drawPng << "\n";
    EXPECT_TRUE(seen.Head()->Get<engine::SpriteRenderer>()->isFlippedX);
    // Mirrored to the left, the tip is pulled back toward the head.
    EXPECT_GT(seen.BoltTip()->LocalPosition().x, -18.0f / 32.0f);

    // Mid-wave: the ring is on the heal circle's layer fallback, half grown; bubbles rise in front.
    ASSERT_TRUE(game.StepUntil([&] { return Children(*potion, "HealRing") == 1; }, 400));
    // Ten steps are 0.2 of the wave's 0.65 seconds, which puts the scale near 0.59, clear of both
    // its start at 0.15 and its end at 1.
    game.Step(10);
    const std::string wavePng = screentest::SaveScreen(*renderer, "healer_mid_wave");
    EXPECT_FALSE(wavePng.empty());
    std::cout << "healer mid wave: " << wavePng << "\n";
    const engine::Object* ring = potion->FindChild("HealRing");
    ASSERT_NE(ring, nullptr);
    const auto& ringSprite = *ring->Get<engine::SpriteRenderer>();
    EXPECT_EQ(ringSprite.SortingLayerName(), "Default");
    EXPECT_EQ(ringSprite.sortingOrder, -50);
    EXPECT_GT(ring->LocalScale().x, 0.15f);
    EXPECT_LT(ring->LocalScale().x, 1.0f);
    const engine::Object* body = potion->FindPath("YSortRoot/BodySprite");
    ASSERT_NE(body, nullptr);
    const auto bubbles = std::count_if(body->Children().begin(), body->Children().end(),
                                       [](const engine::Object* child) { return child->Name() == "Bubble"; });
    EXPECT_GT(bubbles, 0);
    for (const engine::Object* child : body->Children()) {
        if (child->Name() != "Bubble") continue;
        // One above the body, so a bubble is drawn in front of the potion it rises from.
        EXPECT_EQ(child->Get<engine::SpriteRenderer>()->sortingOrder,
                  body->Get<engine::SpriteRenderer>()->sortingOrder + 1);
        // Bubbles move sideways in whole pixels: 5 / 32 = 0.15625 passes, while 0.16 would give
        // 5.12 and fail.
        EXPECT_FLOAT_EQ(child->LocalPosition().x * 32.0f, std::nearbyint(child->LocalPosition().x * 32.0f));
    }
    // The server drew none of it.
    EXPECT_EQ(Children(*healer, "HealRing"), 0);
    // These are the server's objects, not the client's copies, and they carry no renderer at all;
    // code on the server must not count on finding a sprite.
    EXPECT_EQ(healer->GetInChildren<engine::SpriteRenderer>(true), nullptr);
    EXPECT_EQ(turret->FindDescendant("RotatingHead"), nullptr);
}

}  // namespace
