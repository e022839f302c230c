/*
 * Fires real shots on the server and follows them through hit, expiry and statistics. Each case
 * seats the players, equips a weapon, places the bodies along a line from Open, attacks and then
 * steps the game. Outcomes are read in three places: the projectiles left in a world, the popups a
 * client shows, and the weapon rows counted for the match. With 0.02 s to a step, the step counts
 * are chosen against the short bow's 6 units of range at 14 units a second, which is a flight of
 * about 0.43 s.
 */
#include "engine/physics/BoxCollider.hpp"

#include "game/combat/ThrowableWeapon.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/Match.hpp"
#include "game/model/WeaponItemSO.hpp"

#include "tests/game/combat/CombatSetup.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using combattest::CombatGame;
using combattest::Open;
using game::ThrowableWeapon;

// Asks the world anew on each call, because a shot disappears when it hits or expires and an older
// list would still point to it.
std::vector<ThrowableWeapon*> Flying(engine::World& world) { return world.FindAll<ThrowableWeapon>(); }

/// A trigger that is nobody's body (a zone) across the flight path.
void AddTriggerZone(engine::World& server, engine::Vec2 at) {
    engine::Object& zone = server.CreateObject("Zone");
    zone.SetPosition({at.x, at.y, 0.0f});
    // Halfway to the first target in the case below, so a shot that stopped at triggers would
    // never arrive.
    zone.Add<engine::BoxCollider>(engine::Vec2{1.0f, 1.0f}).SetTrigger(true);
}

TEST(Projectile, AShotPassesItsShooterAndTriggersAndHurtsOnlyTheFirstBody) {
    CombatGame game(3);
    ASSERT_TRUE(game.isConnected);
    combattest::SeatQuietly(game);
    ASSERT_TRUE(combattest::EquipAndWait(game, 0, combattest::ShortBow));
    game.Place(0, Open);
    game.Place(1, {Open.x + 3.0f, Open.y});
    game.Place(2, {Open.x + 4.0f, Open.y});
    AddTriggerZone(game.ServerWorld(), {Open.x + 1.5f, Open.y});
    // All three are watched on client 1; the second number picks the player whose popups are
    // collected. The lists keep filling while the game steps.
    auto& shooter = game.WatchPopups(1, 0);
    auto& first = game.WatchPopups(1, 1);
    auto& behind = game.WatchPopups(1, 2);
    game.Step(3);
    game.ServerMove(0).ServerAttack({1.0f, 0.0f});
    // No step lies between attack and check: the shot exists on the server as soon as the attack
    // returns.
    ASSERT_EQ(Flying(game.ServerWorld()).size(), 1u);
    // 0.6 s is longer than the whole flight. A shot that went on through the first body at 3 units
    // would have reached the second at 4.
    game.Step(30);
    EXPECT_TRUE(shooter.empty());
    EXPECT_EQ(first.size(), 1u);
    EXPECT_TRUE(behind.empty());
    EXPECT_TRUE(Flying(game.ServerWorld()).empty());
    EXPECT_TRUE(Flying(game.ClientWorld(1)).empty());
    const auto rows = combattest::Rows(game);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Weapon, "Bows_8001_short_bow");
    EXPECT_TRUE(rows[0].Ranged);
    EXPECT_EQ(rows[0].Attacks, 1);
    // Whether the contact counts as a hit or a miss is left open; the sum only demands that it was
    // counted once.
    EXPECT_EQ(rows[0].Hits + rows[0].Misses, 1);
}

TEST(Projectile, EverySideMovesAShotThatHitsNothingUntilItsLifetimeEnds) {
    CombatGame game(2);
    ASSERT_TRUE(game.isConnected);
    combattest::SeatQuietly(game);
    ASSERT_TRUE(combattest::EquipAndWait(game, 0, combattest::ShortBow));  // 6 units at 14 a second
    game.Place(0, Open);
    game.Step(3);
    game.ServerMove(0).ServerAttack({0.0f, 1.0f});
    const double fired = game.ServerTime();
    // The copy on the client appears some steps after the shot was fired.
    ASSERT_TRUE(game.StepUntil([&] { return Flying(game.ClientWorld(1)).size() == 1u; }, 10));
    ThrowableWeapon& seen = *Flying(game.ClientWorld(1)).front();
    EXPECT_EQ(seen.direction.Get(), (engine::Vec2{0.0f, 1.0f}));
    EXPECT_FLOAT_EQ(seen.speed.Get(), 14.0f);
    EXPECT_FLOAT_EQ(seen.GetObject().Rotation(), 0.0f);  // drawn pointing up, flying up
    const float startY = seen.GetObject().Position().y;
    game.Step(5);
    // Five steps of 0.02 s at 14 units a second are 1.4 units. The start is read from the client's
    // own copy, so the delay of its arrival does not matter.
    EXPECT_NEAR(seen.GetObject().Position().y - startY, 5 * 0.02f * 14.0f, 1e-3f);
    // 6 / 14 is about 0.429 s, so this stops just before the end, near 0.40 s, with the shot still
    // alive. The four steps after it add 0.08 s and pass the end.
    game.StepUntil([&] { return game.ServerTime() - fired >= 6.0 / 14.0 - 0.03; });
    EXPECT_EQ(Flying(game.ServerWorld()).size(), 1u);
    game.Step(4);
    EXPECT_TRUE(Flying(game.ServerWorld()).empty());
    // The removal on the server needs a moment to reach the client.
    game.Step(2);
    EXPECT_TRUE(Flying(game.ClientWorld(1)).empty());
}

TEST(Projectile, TeamsAndMatchNumbersDecideWhetherAShotHurts) {
    struct Case {
        const char* name;
        int shooterTeam;
        int targetTeam;
        bool friendlyFire;
        bool shooterLeavesMatch;
        bool hurts;
    };
    // Equal numbers spare the target only when they name a real team: -1 against -1 still hurts.
    // Friendly fire lifts the protection, and a shooter who is no longer in the match hurts
    // nobody, not even an enemy.
    const Case cases[] = {
        {"no team on either side is never one team", -1, -1, false, false, true},
        {"enemies", 0, 1, false, false, true},
        {"team-mates are spared", 1, 1, false, false, false},
        {"team-mates with friendly fire", 1, 1, true, false, true},
        {"a shooter whose match ended", 0, 1, false, true, false},
    };
    CombatGame game(2);
    ASSERT_TRUE(game.isConnected);
    combattest::SeatQuietly(game);
    ASSERT_TRUE(combattest::EquipAndWait(game, 0, combattest::ShortBow));
    auto& target = game.WatchPopups(0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seating again for each row puts a shooter who left back into a match. It comes before
        // the team numbers are written, since seating can hand out numbers itself.
        game::Match& match = game.SeatAll();
        match.friendlyFireEnabled = c.friendlyFire;
        game.Server(0)->Get<game::TeamIdentity>()->teamId = c.shooterTeam;
        game.Server(1)->Get<game::TeamIdentity>()->teamId = c.targetTeam;
        game.Place(0, Open);
        game.Place(1, {Open.x + 3.0f, Open.y});
        game.Step(40);  // the bow's cooldown
        // Popups and contacts add up over the rows, so each row compares with the counts from just
        // before its own shot.
        const std::size_t before = target.size();
        const int contacts = combattest::Contacts(game);
        game.ServerMove(0).ServerAttack({1.0f, 0.0f});
        // The shot is already in the air, so the match is tested when it arrives and not when it
        // is fired.
        if (c.shooterLeavesMatch) game.Server(0)->Get<game::LobbyPlayer>()->currentMatchId = -1;
        // 0.4 s is enough for the 3 units, which take about 0.21 s, yet shorter than the lifetime
        // of 0.43 s. An empty world afterwards therefore means the shot ended at the body and did
        // not just expire.
        game.Step(20);
        EXPECT_EQ(target.size(), before + (c.hurts ? 1 : 0));
        EXPECT_EQ(combattest::Contacts(game), contacts + (c.hurts ? 1 : 0));
        EXPECT_TRUE(Flying(game.ServerWorld()).empty());  // destroyed at the hit either way
    }
}

TEST(Projectile, AShotCountsOnTheRowOfTheWeaponThatFiredIt) {
    CombatGame game(2);
    ASSERT_TRUE(game.isConnected);
    combattest::SeatQuietly(game);
    ASSERT_TRUE(combattest::EquipAndWait(game, 0, combattest::ApprenticeStaff));
    game.Place(0, Open);
    game.Place(1, {Open.x + 5.0f, Open.y});
    game.Step(3);
    game.ServerMove(0).ServerAttack({1.0f, 0.0f});
    ASSERT_EQ(Flying(game.ServerWorld()).size(), 1u);
    EXPECT_EQ(Flying(game.ServerWorld()).front()->GetObject().Name(), "MagicBolt");
    // The shot must remember its weapon: looking up the worn one at the hit would count it for the
    // sword.
    ASSERT_TRUE(combattest::EquipAndWait(game, 0, combattest::RustySword));  // switched while it flies
    game.Step(30);
    const auto rows = combattest::Rows(game);
    // A single row also shows that the sword got none.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Weapon, "Staffs_10001_apprentice_staff");
    EXPECT_EQ(rows[0].Hits + rows[0].Misses, 1);
}

}  // namespace
