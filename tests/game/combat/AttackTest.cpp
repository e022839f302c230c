/*
 * Drives player attacks from input to result on one server World with up to three client Worlds,
 * and checks cooldowns, reach, what others see, refused commands, aiming, thorns and weapon
 * changes. An attack enters by a mouse click on the client, a Cmd call on the owner's object, or
 * ServerAttack on the server's copy. Results come back through the server's balance rows, popups
 * recorded per client, and fields on either side. Players must be seated in a match before an
 * attack counts. SeatQuietly also disables the owner's PlayerMove, so the mouse cannot add
 * attacks. A frame lasts 0.02 s, which turns frame counts into cooldown times.
 */
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"

#include "game/combat/PlayerWeaponTemplate.hpp"
#include "game/combat/ThrowableWeapon.hpp"
#include "game/combat/WeaponHitbox.hpp"
#include "game/model/WeaponItemSO.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/quick_weapons/QuickWeaponController.hpp"

#include "tests/game/combat/CombatSetup.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

using combattest::CombatGame;
using combattest::Open;
using combattest::Shown;
using game::PlayerMove;

// Each client World has its own Input service, so a press here reaches that one client.
engine::input::Input& InputOf(CombatGame& game, int client) {
    return game.ClientWorld(client).Service<engine::input::Input>();
}

/// One frame with the left mouse button held on the client.
void Click(CombatGame& game, int client) {
    // The press comes before Step and the release after it, so exactly one stepped frame sees the
    // button down.
    InputOf(game, client).PressMouse(engine::input::MouseButton::Left);
    game.Step();
    InputOf(game, client).ReleaseMouse(engine::input::MouseButton::Left);
}

// A resting weapon reads exactly 0, which the swing test uses to find where a swing starts. The
// player must carry the weapon object, because the lookup is dereferenced directly.
float WeaponRotation(engine::Object& player) {
    return player.FindDescendant(game::PlayerWeaponTemplate::WeaponName)->LocalRotation();
}

std::shared_ptr<game::WeaponItemSO> QuickWeapon(float cooldown) {
    auto weapon = std::make_shared<game::WeaponItemSO>();
    weapon->assetName = "Weapons_quick";
    weapon->attackCooldown = cooldown;
    return weapon;
}

/// Waits until the server clock is `seconds` past `from`.
void WaitUntil(CombatGame& game, double from, double seconds) {
    // Time moves in whole frames, so the wait can overshoot by up to one frame. StepUntil gives up
    // after 500 frames and its result is dropped here; the caller's next expectation has to
    // notice.
    game.StepUntil([&] { return game.ServerTime() - from >= seconds; });
}

TEST(PlayerAttack, CooldownsFollowTheHeldWeaponAndTheServerForgivesFiveHundredths) {
    CombatGame game(1);
    ASSERT_TRUE(game.isConnected);
    combattest::SeatQuietly(game);
    game.Place(0, Open);
    // The server's interval is the client's cooldown less 0.05 s: 1.0 gives 0.95 and 0.35 gives
    // 0.30. For 0.12 that would be 0.07, yet 0.10 is expected, so very fast weapons do not get the
    // full allowance.
    struct Case {
        const char* name;
        std::function<void()> hold;
        float clientCooldown;
        double serverInterval;
    };
    const auto quick = QuickWeapon(0.12f);
    const Case cases[] = {
        {"no weapon",
         [&] {
             game.Server(0)->Get<game::NetworkEquipment>()->Unequip(game::EquipmentType::Weapon);
             // Unequip acts on the server, while the cooldown checked below is the client's, so
             // the case waits until the client's copy is empty too.
             game.StepUntil([&] { return !game.Own(0)->Get<game::NetworkEquipment>()->CurrentWeapon(); });
         },
         1.0f, 0.95},
        {"equipped dagger, read from the equipment on the dedicated server",
         [&] { ASSERT_TRUE(combattest::EquipAndWait(game, 0, combattest::VenomDagger)); }, 0.35f, 0.30},
        {"a quick slot's weapon held before the server confirms it",
         [&] {
             // Both sides are told directly while the dagger of the previous case stays equipped,
             // so a cooldown of 0.12 can come only from this weapon.
             game.Own(0)->Get<PlayerMove>()->OnWeaponChanged(quick);
             game.ServerMove(0).OnWeaponChanged(quick);
         },
         0.12f, 0.10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one game and run in order. An ASSERT inside hold leaves just the lambda,
        // so a failed setup is reported but the case goes on.
        c.hold();
        game.Step(60);  // any earlier cooldown has run out
        EXPECT_FLOAT_EQ(game.Own(0)->Get<PlayerMove>()->GetAttackCooldown(), c.clientCooldown);
        const int before = combattest::Attacks(game);
        const double first = game.ServerTime();
        game.ServerMove(0).ServerAttack({-1.0f, 0.0f});
        EXPECT_EQ(combattest::Attacks(game), before + 1);
        // The margin of 0.03 is wider than a frame: for 0.95 the wait ends between 0.92 and 0.94,
        // still too early for a second attack.
        WaitUntil(game, first, c.serverInterval - 0.03);
        game.ServerMove(0).ServerAttack({-1.0f, 0.0f});
        EXPECT_EQ(combattest::Attacks(game), before + 1);
        // Counted from the first attack, not from the refused one, so this also fails if a refusal
        // restarts the cooldown.
        WaitUntil(game, first, c.serverInterval + 0.01);
        game.ServerMove(0).ServerAttack({-1.0f, 0.0f});
        EXPECT_EQ(combattest::Attacks(game), before + 2);
    }
}

TEST(PlayerAttack, ASwingHurtsEachColliderOnceButNeitherItsWielderNorWhatStandsBeyondReach) {
    CombatGame game(3);
    ASSERT_TRUE(game.isConnected);
    game.SeatAll();
    ASSERT_TRUE(combattest::EquipAndWait(game, 0, combattest::RustySword));
    game.Place(0, Open);
    game.Place(1, {Open.x - 1.1f, Open.y});
    game.Place(2, {Open.x - 0.6f, Open.y - 0.9f});
    engine::World& server = game.ServerWorld();
    // Reaches into the blade's arc, but its centre stands 2.3 units off.
    combattest::AddDummy(server, {Open.x - 2.3f, Open.y + 0.3f}, {3.0f, 1.0f}, 5);
    // Two colliders under the resting blade: each is hit.
    engine::Object& twin = combattest::AddDummy(server, {Open.x - 0.15f, Open.y + 1.0f}, {0.3f, 0.3f}, 6, true);
    // Client 1 watches all three players, so its lists show both who was hit and that the wielder
    // was not.
    auto& seenA = game.WatchPopups(1, 0);
    auto& seenB = game.WatchPopups(1, 1);
    auto& seenC = game.WatchPopups(1, 2);
    game.Step(5);

    // From one click to the next pass 1 + 25 + 10 + 3 = 39 frames, or 0.78 s, so the second swing
    // is never held back by the cooldown.
    for (int swing = 1; swing <= 2; ++swing) {
        SCOPED_TRACE(swing);
        game.Place(0, Open);  // back from the recoil and the knockback
        game.Place(1, {Open.x - 1.1f, Open.y});
        game.Place(2, {Open.x - 0.6f, Open.y - 0.9f});
        game.Step(3);
        Click(game, 0);  // no camera: the owner aims along its last move, to the left
        game.Step(25);
        // A miss raises a popup as well, so these counts do not depend on how the hits were
        // rolled.
        EXPECT_EQ(seenB.size(), static_cast<std::size_t>(swing));
        EXPECT_EQ(seenC.size(), static_cast<std::size_t>(swing));
        EXPECT_TRUE(seenA.empty());
        EXPECT_EQ(combattest::Attacks(game), swing);
        EXPECT_EQ(combattest::Contacts(game), 4 * swing);  // B, C and the twin's two colliders
        game.Step(10);                                    // the sword's 0.5 s cooldown
    }
    // The contact count accepts misses; this needs at least one of the twin's four contacts to
    // have done damage.
    EXPECT_LT(twin.Get<game::Health>()->CurrentHealth(), 100.0f);
}

TEST(PlayerAttack, OthersSeeTheSwingAndTheOwnerSwingsOnlyItsOwn) {
    CombatGame game(2);
    ASSERT_TRUE(game.isConnected);
    game.SeatAll();
    game.Place(0, Open);
    game.Place(1, {Open.x + 5.0f, Open.y});
    game.Step(5);
    engine::Object& owner = *game.Own(0);
    engine::Object& seen = *game.Seen(1, 0);
    int ownerSwingStarts = 0;
    float ownerPrevious = 0.0f;
    float seenLargest = 0.0f;
    bool hasSeenAttack = false;
    // Pressed by hand instead of through Click, which would step the first frame without sampling
    // the rotations.
    InputOf(game, 0).PressMouse(engine::input::MouseButton::Left);
    for (int frame = 0; frame < 40; ++frame) {
        game.Step();
        if (frame == 0) InputOf(game, 0).ReleaseMouse(engine::input::MouseButton::Left);
        const float ownerNow = WeaponRotation(owner);
        // Counts each change from rest to moving. If the server's news of the attack played the
        // swing again after the owner's own had ended, this would reach 2.
        if (ownerPrevious == 0.0f && ownerNow != 0.0f) ++ownerSwingStarts;
        ownerPrevious = ownerNow;
        seenLargest = std::max(seenLargest, WeaponRotation(seen));
        hasSeenAttack = hasSeenAttack || seen.Get<PlayerMove>()->isAttack;
    }
    EXPECT_EQ(ownerSwingStarts, 1);
    EXPECT_TRUE(hasSeenAttack);
    EXPECT_GT(seenLargest, 100.0f);
    // After 40 frames, or 0.8 s, the swing must be over: the viewer's copy is back at rest and the
    // attack flags are cleared.
    EXPECT_FLOAT_EQ(WeaponRotation(seen), 0.0f);
    EXPECT_FALSE(owner.Get<PlayerMove>()->isAttack);
    EXPECT_FALSE(game.Server(0)->Get<PlayerMove>()->isAttack);
}

TEST(PlayerAttack, CommandsAreRefusedFrozenOutsideAMatchAndWithoutAFiniteDirection) {
    CombatGame game(1);
    ASSERT_TRUE(game.isConnected);
    combattest::SeatQuietly(game);
    ASSERT_TRUE(combattest::EquipAndWait(game, 0, combattest::ShortBow));
    game.Place(0, Open);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::function<void()> set;
        engine::Vec2 dir;
    };
    const Case cases[] = {
        {"frozen", [&] { game.ServerMove(0).SetCanMove(false); }, {1.0f, 0.0f}},
        {"in the lobby", [&] { testsupport::SeatInLobby(*game.Server(0)); }, {1.0f, 0.0f}},
        {"zero", [] {}, {0.0f, 0.0f}},
        {"too short to aim", [] {}, {0.02f, 0.02f}},
        {"not a number", [] {}, {nan, 1.0f}},
        {"infinite", [] {}, {infinity, 0.0f}},
    };
    PlayerMove& own = *game.Own(0)->Get<PlayerMove>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Seating again undoes the case before, such as the freeze or the lobby, so each case is
        // refused for its own reason alone.
        game.SeatAll();
        c.set();
        // 1.2 s outlasts the bow's cooldown, which therefore cannot be what refuses the command.
        game.Step(60);
        // Both ways in are tried, the shot sent by the client and the attack called on the server.
        // The count is never reset, so a late attack from an earlier case would show up too.
        own.CmdShoot(c.dir);
        game.ServerMove(0).ServerAttack(c.dir);
        game.Step(3);
        EXPECT_EQ(combattest::Attacks(game), 0);
        EXPECT_TRUE(game.ServerWorld().FindAll<game::ThrowableWeapon>().empty());
    }
    // The counterpart: the same bow with a usable direction does attack, so the zeros above come
    // from the refusals and not from a broken setup.
    game.SeatAll();
    game.Step(3);
    own.CmdShoot({1.0f, 0.0f});
    game.Step(3);
    EXPECT_EQ(combattest::Attacks(game), 1);
}

TEST(PlayerAttack, ShotsKeepTheServersCooldownAgainstAFastClient) {
    CombatGame game(1);
    ASSERT_TRUE(game.isConnected);
    combattest::SeatQuietly(game);
    ASSERT_TRUE(combattest::EquipAndWait(game, 0, combattest::ShortBow));  // cooldown 0.6
    game.Place(0, Open);
    PlayerMove& own = *game.Own(0)->Get<PlayerMove>();
    // The client asks 50 times, but the server's interval is 0.6 - 0.05 = 0.55 s, so a third shot
    // would have to wait until 1.1 s.
    for (int frame = 0; frame < 50; ++frame) {  // a shot every frame for one second
        own.CmdShoot({0.0f, 1.0f});
        game.Step();
    }
    EXPECT_EQ(combattest::Attacks(game), 2);  // at 0 and at 0.55 s
}

TEST(PlayerAttack, AimingAtOneselfSpendsTheCooldownAndSendsNothing) {
    CombatGame game(1);
    ASSERT_TRUE(game.isConnected);
    game.SeatAll();
    game.Place(0, Open);
    // Lets the client's copy reach the placed position before it is read; the camera and both aim
    // points are built from that reading.
    game.Step(30);
    engine::World& client = game.ClientWorld(0);
    const engine::Vec3 own = game.Own(0)->Position();
    auto* camera = client.Build("Camera", [](engine::Object& object) {
        object.SetTag("MainCamera");
        object.Add<engine::Camera>();
    }, {own.x, own.y, -10.0f}).Get<engine::Camera>();
    PlayerMove& move = *game.Own(0)->Get<PlayerMove>();
    // The pointer lies exactly on the player, which leaves no direction to aim along.
    InputOf(game, 0).MoveMouse(camera->WorldToScreenPoint(own).XY());
    Click(game, 0);
    // Read one frame after the click, when a spent cooldown has hardly begun to refill.
    EXPECT_LT(move.AttackReady01(), 0.1f);
    game.Step(5);
    EXPECT_EQ(combattest::Attacks(game), 0);
    EXPECT_FALSE(move.isAttack);

    game.Step(60);
    InputOf(game, 0).MoveMouse(camera->WorldToScreenPoint(own + engine::Vec3{1.0f, 0.0f, 0.0f}).XY());
    Click(game, 0);
    game.Step(5);
    EXPECT_EQ(combattest::Attacks(game), 1);
    EXPECT_TRUE(game.ServerMove(0).facingRight.Get());
}

TEST(PlayerAttack, ThornsReflectHalfToEvenAtLeastOneThroughTheWholePipeline) {
    struct Case {
        float thorns;
        int dealt;
        int reflected;
    };
    // Halves go to the even neighbour: 3.5 gives 4, 2.5 gives 2 and 1.5 gives 2, while 0.5 would
    // give 0 and is raised to 1. The last case depends on float arithmetic: 0.15f * 30 rounds to
    // exactly 4.5 and gives 4, whereas in double it lies just above 4.5 and would give 5.
    for (const Case& c : {Case{0.5f, 7, 4}, Case{0.5f, 1, 1}, Case{0.5f, 5, 2}, Case{0.5f, 3, 2}, Case{0.2f, 7, 1},
                          Case{0.15f, 30, 4}}) {
        SCOPED_TRACE(testing::Message() << c.thorns << " of " << c.dealt);
        EXPECT_EQ(game::WeaponHitbox::ThornsReflection(c.thorns, c.dealt), c.reflected);
    }

    CombatGame game(2);
    ASSERT_TRUE(game.isConnected);
    combattest::SeatQuietly(game);
    ASSERT_TRUE(combattest::EquipAndWait(game, 1, combattest::Thornmail));
    game.Place(0, Open);
    game.Place(1, {Open.x - 1.0f, Open.y});
    auto& wielder = game.WatchPopups(0, 0);
    auto& wearer = game.WatchPopups(0, 1);
    // Both players are put back before each swing, since a hit pushes them apart and the next one
    // could fall short.
    for (int swing = 0; swing < 6; ++swing) {
        game.Place(0, Open);
        game.Place(1, {Open.x - 1.0f, Open.y});
        game.Step(2);
        game.ServerMove(0).ServerAttack({-1.0f, 0.0f});
        game.Step(50);  // past the 0.95 s cooldown without a weapon
    }
    int landed = 0;
    for (const Shown& popup : wearer) landed += popup.type == game::DamagePopup::PopupType::Miss ? 0 : 1;
    ASSERT_EQ(wearer.size(), 6u);
    // Every hit that landed sends thorns back (which may miss in turn); a miss sends nothing.
    EXPECT_EQ(wielder.size(), static_cast<std::size_t>(landed));
}

TEST(PlayerAttack, AMissStillTellsTheWielderWhatItRolled) {
    CombatGame game(2);
    ASSERT_TRUE(game.isConnected);
    combattest::SeatQuietly(game);
    game.ServerStats(0).critSkill = 200;  // every roll is critical
    game::PlayerStats& target = game.ServerStats(1);
    // Set on the server alone, as is the crit skill, so the client can learn of the critical roll
    // only from the server's answer.
    target.craftBuffs = static_cast<std::uint8_t>(game::PlayerStats::CraftBuff::BoneWard);
    target.boneWardReadyAt = 0.0;  // the ward swallows the first hit
    game.Place(0, Open);
    game.Place(1, {Open.x - 1.0f, Open.y});
    game.Step(3);
    PlayerMove& own = *game.Own(0)->Get<PlayerMove>();
    // The flag must start out false, or the wait below would prove nothing.
    ASSERT_FALSE(own.nextBounceIsCrit);
    own.CmdAttack({-1.0f, 0.0f});
    ASSERT_TRUE(game.StepUntil([&] { return own.nextBounceIsCrit; }, 20));
    const auto rows = combattest::Rows(game);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Misses, 1);
    EXPECT_EQ(rows[0].Hits, 0);
}

TEST(PlayerAttack, TheWheelChangesWeaponsOnlyOutsideTheLobby) {
    CombatGame game(1);
    ASSERT_TRUE(game.isConnected);
    ASSERT_TRUE(combattest::EquipAndWait(game, 0, combattest::RustySword));
    auto* quick = game.Own(0)->Get<game::QuickWeaponController>();
    ASSERT_NE(quick, nullptr);
    game.Step(5);
    // The first Step sees the notch; BeginFrame then clears it, so the second Step does not scroll
    // again.
    const auto scrollUp = [&] {
        InputOf(game, 0).ScrollWheel(1.0f);
        game.Step();
        InputOf(game, 0).BeginFrame(0.02f);  // the notch was one frame's
        game.Step();
    };
    scrollUp();
    EXPECT_EQ(quick->CurrentIndex(), 0);
    EXPECT_EQ(game.Server(0)->Get<game::NetworkEquipment>()->WornId(game::EquipmentType::Weapon),
              combattest::RustySword);
    game.SeatAll();
    scrollUp();  // wheel up from slot 0 wraps to slot 2, which is empty
    EXPECT_EQ(quick->CurrentIndex(), 2);
    // The index changes on the client at once, but the server drops the sword only when the
    // request arrives, hence the wait.
    ASSERT_TRUE(game.StepUntil([&] { return !game.Server(0)->Get<game::NetworkEquipment>()->CurrentWeapon(); }));
}

}  // namespace
