/*
 * Checks the hit point rules on a networked game: the hit roll and damage formulas, the serialized
 * layout, and what hits, heals, dodges, bombs and potions do to the server's state and to the
 * popups clients see. Tests act on the server's Health or send a command as the owner, then step
 * until the client copies catch up. Because hits can miss at random, a helper repeats them until
 * one lands and another filters the misses out of the recorded popups. Popup lists must be
 * requested before the action they are to record.
 */
#include "engine/log/Log.hpp"

#include "net/wire/NetworkWriter.hpp"

#include "game/player/NetworkEquipment.hpp"
#include "game/player/PlayerInventory.hpp"

#include "tests/game/combat/CombatGame.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using combattest::CombatGame;
using combattest::Shown;
using game::DamagePopup;
using game::Health;

constexpr int Potion = 5001;  // heals 25
constexpr int Bomb = 6001;    // 30 damage, radius 1.8, fuse 1.5 s

/// Hits until the roll lets one land (each miss shows a miss popup); the damage dealt.
int LandHit(Health& target, net::NetworkIdentity* attacker, int raw, bool isCrit = false, bool ignoreDefense = false) {
    // TakeDamage answers 0 for a miss but also for a target that cannot be hurt, so the attempts
    // are bounded. With a hit chance of at least 30 percent, 200 misses in a row practically do
    // not occur, and a 0 from here means that no hit can land.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (const int dealt = target.TakeDamage(raw, attacker, isCrit, ignoreDefense); dealt > 0) return dealt;
    }
    return 0;
}

// Worn equipment and the player's own base defence count together. Expected damage is computed
// from this sum, so the tests hold whatever gear a player starts with.
int DefenseOf(engine::Object& player) {
    return player.Get<game::NetworkEquipment>()->GetTotalDefense() + player.Get<game::PlayerStats>()->GetBaseDefense();
}

/// The popups after the misses that led up to them.
std::vector<Shown> Landed(const std::vector<Shown>& shown) {
    std::vector<Shown> landed;
    for (const Shown& popup : shown) {
        if (popup.type != DamagePopup::PopupType::Miss) landed.push_back(popup);
    }
    return landed;
}

TEST(Health, HitChanceIsClampedAndThePlayerFactorHalvesToEven) {
    struct Chance {
        int attacker;
        int target;
        float chance;
    };
    // The chance starts at 75 and moves by half a point per level of difference: 10 against 4
    // gives 75 + 3 = 78. It is held between 30 and 95, so 1 against 100 gives 30 instead of 25.5,
    // while 1 against 91 and 41 against 1 meet the limits exactly.
    for (const Chance& c : {Chance{1, 100, 30.0f}, Chance{50, 1, 95.0f}, Chance{1, 1, 75.0f}, Chance{10, 4, 78.0f},
                            Chance{4, 10, 72.0f}, Chance{1, 91, 30.0f}, Chance{41, 1, 95.0f}}) {
        SCOPED_TRACE(testing::Message() << c.attacker << " against " << c.target);
        EXPECT_FLOAT_EQ(Health::HitChance(c.attacker, c.target), c.chance);
    }
    struct Pvp {
        int damage;
        int dealt;
    };
    // The factor is 0.55 with halves going to the even number: 10 gives 5.5 and so 6, 30 gives
    // 16.5 and so 16.
    for (const Pvp& c : {Pvp{10, 6}, Pvp{30, 16}, Pvp{2, 1}, Pvp{1, 1}, Pvp{20, 11}, Pvp{100, 55}}) {
        SCOPED_TRACE(c.damage);
        EXPECT_EQ(Health::PvpDamage(c.damage), c.dealt);
    }
}

std::vector<int> FullState(const net::NetworkBehaviour& component) {
    net::NetworkWriter writer;
    component.WriteFullState(writer);
    std::vector<int> bytes;
    // Widened to int so that a failed comparison prints plain numbers.
    for (const std::byte b : writer.Data()) bytes.push_back(std::to_integer<int>(b));
    return bytes;
}

TEST(Health, SynchronisedStateIsInItsFixedOrder) {
    CombatGame game(1);
    ASSERT_TRUE(game.isConnected);
    // maxHealth and currentHealth 100 as floats, IsDead, the flags, three doubles, three floats.
    std::vector<int> expected{0, 0, 0xC8, 0x42, 0, 0, 0xC8, 0x42, 0, 0};
    // These 36 zero bytes follow ten others: 100.0f is 0x42C80000, written lowest byte first, and
    // IsDead and the flags take one byte each. Changing the order or width of a synchronised field
    // breaks this layout.
    expected.insert(expected.end(), 3 * 8 + 3 * 4, 0);
    EXPECT_EQ(FullState(game.ServerHealth(0)), expected);
    // canMove (true in the lobby scene), facingRight.
    game.ServerMove(0).SetCanMove(true);
    EXPECT_EQ(FullState(game.ServerMove(0)), (std::vector<int>{1, 0}));
}

TEST(Health, ALandedHitReachesEveryClientWithItsAmountKindAndPush) {
    CombatGame game(3);
    ASSERT_TRUE(game.isConnected);
    game.SeatAll();
    // A high attacker level raises the hit chance, so fewer misses come before the hit.
    game.ServerStats(0).SetLevel(50);
    std::vector<std::vector<Shown>*> seen;
    for (int viewer = 0; viewer < 3; ++viewer) seen.push_back(&game.WatchPopups(viewer, 1));
    game.Place(0, {0.0f, 0.0f});
    game.Place(1, {1.0f, 0.0f});

    // Defence is subtracted first, with at least 1 left, and the player factor comes after it.
    // With a defence of 0 this is 16. The critical flag passed below changes the popup's kind and
    // the push, not this amount.
    const int expected = Health::PvpDamage(std::max(1, 30 - DefenseOf(*game.Server(1))));
    ASSERT_EQ(LandHit(game.ServerHealth(1), game.Identity(0), 30, true), expected);
    // Read before the next step, while the push still has its full starting strength. The target
    // stands to the right, so it points along positive x.
    const engine::Vec2 push = game.ServerMove(1).KnockVelocity();
    EXPECT_NEAR(push.x, Health::CritKnockbackStrength, 1e-5f);
    EXPECT_NEAR(push.y, 0.0f, 1e-5f);
    EXPECT_EQ(game.ServerHealth(1).LastAttacker(), game.Identity(0));
    EXPECT_EQ(game.ServerHealth(1).LastAttackerName(), std::optional<std::string>("fighter0"));
    EXPECT_EQ(game.Server(0)->Get<game::LobbyPlayer>()->matchDamage, expected);

    const float left = 100.0f - static_cast<float>(expected);
    // Waits for the synchronised hit points as well as for the popups, since either may reach a
    // client later than the other.
    ASSERT_TRUE(game.StepUntil([&] {
        for (int viewer = 0; viewer < 3; ++viewer) {
            if (game.Seen(viewer, 1)->Get<Health>()->CurrentHealth() != left) return false;
        }
        return seen[2]->size() == seen[0]->size() && !Landed(*seen[2]).empty();
    }));
    for (int viewer = 0; viewer < 3; ++viewer) {
        SCOPED_TRACE(viewer);
        EXPECT_EQ(Landed(*seen[static_cast<std::size_t>(viewer)]),
                  (std::vector<Shown>{{expected, DamagePopup::PopupType::Crit}}));
        // Misses included, the viewers were shown the same number of popups.
        EXPECT_EQ(seen[static_cast<std::size_t>(viewer)]->size(), seen[0]->size());
    }
}

TEST(Health, AKillingBlowShowsTheFullAmountAndAfterItNothingLandsOrHeals) {
    CombatGame game(2);
    ASSERT_TRUE(game.isConnected);
    game.SeatAll();
    Health& target = game.ServerHealth(1);
    // Only 5 hit points are left for a blow of 40: health stops at 0, while the popup and the
    // match damage keep the full 40.
    target.currentHealth = 5.0f;
    auto& shown = game.WatchPopups(0, 1);
    int diedOnClient = 0;
    game.Seen(0, 1)->Get<Health>()->OnDied.Subscribe(&game, [&] { ++diedOnClient; });
    int diedOnServer = 0;
    target.OnDiedServer.Subscribe(&game, [&] { ++diedOnServer; });

    target.ApplyDamage(40, game.Identity(0), DamagePopup::PopupType::Damage, {0.0f, 0.0f});
    EXPECT_EQ(target.CurrentHealth(), 0.0f);
    EXPECT_TRUE(target.IsDead.Get());
    EXPECT_EQ(diedOnServer, 1);
    EXPECT_EQ(game.Server(0)->Get<game::LobbyPlayer>()->matchDamage, 40);

    // A dead target takes no hit and no healing. The single popup expected further down also
    // proves that these three calls show nothing, not even a miss.
    EXPECT_EQ(target.TakeDamage(50, game.Identity(0), false, false), 0);
    target.Heal(30);
    target.ApplyDamage(10, game.Identity(0), DamagePopup::PopupType::Damage, {0.0f, 0.0f});
    ASSERT_TRUE(game.StepUntil([&] { return diedOnClient == 1; }));
    // Gives a surplus popup time to arrive before the list is compared.
    game.Step(10);
    EXPECT_EQ(shown, (std::vector<Shown>{{40, DamagePopup::PopupType::Damage}}));
    EXPECT_EQ(target.CurrentHealth(), 0.0f);
    EXPECT_EQ(game.Server(0)->Get<game::LobbyPlayer>()->matchDamage, 40);
    EXPECT_TRUE(game.Seen(0, 1)->Get<Health>()->IsDead.Get());

    // Restoring full health is what brings a dead player back; Heal above could not.
    target.RestoreFullHealth();
    EXPECT_FALSE(target.IsDead.Get());
    EXPECT_EQ(target.CurrentHealth(), 100.0f);
}

TEST(Health, DamageOutsideAMatchCountsForNoMatchAndClientsCannotDealAny) {
    CombatGame game(2);
    ASSERT_TRUE(game.isConnected);
    // The players were never seated in a match, so the 7 points are lost but credited to nobody.
    game.ServerHealth(1).ApplyDamage(7, game.Identity(0), DamagePopup::PopupType::Damage, {0.0f, 0.0f});
    EXPECT_EQ(game.ServerHealth(1).CurrentHealth(), 93.0f);
    EXPECT_EQ(game.Server(0)->Get<game::LobbyPlayer>()->matchDamage, 0);

    // Collects the log from here on, so the warnings about the refused client calls can be
    // checked.
    engine::log::CaptureSink log;
    Health& onClient = *game.Seen(0, 1)->Get<Health>();
    EXPECT_EQ(onClient.TakeDamage(50, nullptr, false, true), 0);
    onClient.Heal(5);
    EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "Health.TakeDamage"));
    EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "Health.Heal"));
    // Leaves time for anything the client might have sent to reach the server before its value is
    // checked again.
    game.Step(5);
    EXPECT_EQ(game.ServerHealth(1).CurrentHealth(), 93.0f);
}

TEST(Health, ADodgeTurnsAttacksAndTheWorldIntoMissesButNotAHitWithoutAttacker) {
    CombatGame game(2);
    ASSERT_TRUE(game.isConnected);
    game.SeatAll();
    Health& target = game.ServerHealth(1);
    auto& shown = game.WatchPopups(1, 1);
    game.Own(1)->Get<game::PlayerMove>()->CmdDodge({1.0f, 0.0f});
    // The dodge is requested by the owner's client and counts only once the server has started it.
    ASSERT_TRUE(game.StepUntil([&] { return game.ServerMove(1).IsInvulnerable(); }));

    EXPECT_EQ(target.TakeDamage(30, game.Identity(0), false, false), 0);
    // The arguments are 20 damage, at least 5 after defence, the point it comes from, the cause
    // and the push strength.
    target.TakeEnvironmentDamage(20, 5, {3.0f, 0.0f}, "meteor", 2.0f);
    EXPECT_EQ(target.CurrentHealth(), 100.0f);
    // Zone damage has no attacker: the dodge does not guard against it.
    EXPECT_EQ(LandHit(target, nullptr, 10, false, true), 10);
    ASSERT_TRUE(game.StepUntil([&] { return !Landed(shown).empty(); }));
    // Only the first two entries are compared, because LandHit may add misses of its own before
    // its hit lands.
    EXPECT_EQ(std::vector<Shown>(shown.begin(), shown.begin() + 2),
              (std::vector<Shown>{{0, DamagePopup::PopupType::Miss}, {0, DamagePopup::PopupType::Miss}}));
    EXPECT_EQ(Landed(shown), (std::vector<Shown>{{10, DamagePopup::PopupType::Damage}}));

    ASSERT_TRUE(game.StepUntil([&] { return !game.ServerMove(1).IsInvulnerable(); }));
    // The dodge has moved the player. Back at the origin, a source at x = -3 pushes exactly along
    // positive x.
    game.Place(1, {0.0f, 0.0f});
    const int defense = DefenseOf(*game.Server(1));
    target.TakeEnvironmentDamage(20, 5, {-3.0f, 0.0f}, "meteor", 2.0f);
    // The 90 is what the zone hit left. A defence of 0 would take 20 more, while a defence above
    // 15 still lets the minimum of 5 through.
    EXPECT_EQ(target.CurrentHealth(), 90.0f - static_cast<float>(std::max(5, 20 - defense)));
    EXPECT_EQ(target.LastEnvironmentCause(), std::optional<std::string>("meteor"));
    EXPECT_EQ(target.LastAttacker(), nullptr);
    EXPECT_NEAR(game.ServerMove(1).KnockVelocity().x, 2.0f, 1e-5f);
}

TEST(Health, EnvironmentDamageThatDefenceSwallowsAndHealingAtFullShowNothing) {
    CombatGame game(1);
    ASSERT_TRUE(game.isConnected);
    game.SeatAll();
    Health& health = game.ServerHealth(0);
    auto& shown = game.WatchPopups(0, 0);
    // Damage equal to the defence with a minimum of 0 leaves nothing to deal, so it must not count
    // as a hit: no popup appears and the time of the last damage keeps its initial -100.
    health.TakeEnvironmentDamage(DefenseOf(*game.Server(0)), 0, {1.0f, 0.0f}, "volcano", 0.0f);
    health.Heal(25);
    game.Step(10);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(health.CurrentHealth(), 100.0f);
    EXPECT_EQ(health.LastDamageTime(), -100.0f);

    health.currentHealth = 90.0f;
    // Only 10 points fit below the maximum, yet the popup shows the 25 offered.
    health.Heal(25);
    ASSERT_TRUE(game.StepUntil([&] { return !shown.empty(); }));
    EXPECT_EQ(shown, (std::vector<Shown>{{25, DamagePopup::PopupType::Heal}}));
    EXPECT_EQ(health.CurrentHealth(), 100.0f);
}

TEST(Health, AHitOnItselfSkipsThePlayerFactorAndThePush) {
    CombatGame game(1);
    ASSERT_TRUE(game.isConnected);
    game.SeatAll();
    // Ten points arrive in full, where the player factor would have made them 6. Even as a
    // critical hit it gives no push.
    EXPECT_EQ(LandHit(game.ServerHealth(0), game.Identity(0), 10, true, true), 10);
    EXPECT_EQ(game.ServerMove(0).KnockVelocity(), engine::Vec2{});
    EXPECT_EQ(game.ServerHealth(0).CurrentHealth(), 90.0f);
}

TEST(Health, ABombFromTheBagHurtsEnemiesOnceAndSparesTeamMatesAndOtherMatches) {
    // The bag of the first player, holding two bombs in slot 0.
    const std::string bombs = R"({"items":[{"slotIndex":0,"itemId":6001,"amount":2}]})";
    CombatGame game(4, 0, {bombs});
    ASSERT_TRUE(game.isConnected);
    game.SeatAll(game::GameMode::TeamDeathmatch);  // teams 0, 1, 0, 1
    // The fourth player stands in the blast but plays in another arena.
    testsupport::SeatInMatch(game.ServerWorld(), 1, {game.Server(3)});
    // The outermost player stands 0.9 from the first, inside the radius of 1.8, so distance spares
    // nobody here; only team and match can.
    for (int player = 0; player < 4; ++player) game.Place(player, {0.3f * static_cast<float>(player), 0.0f});
    std::vector<std::vector<Shown>*> shown;
    for (int player = 0; player < 4; ++player) shown.push_back(&game.WatchPopups(0, player));

    game.Own(0)->Get<game::PlayerInventory>()->CmdUseItem(Bomb, 0);
    // At 0.02 s a step this is 3 s, twice the fuse, so a second explosion or a late hit would show
    // too.
    game.Step(150);

    EXPECT_TRUE(shown[0]->empty());
    EXPECT_TRUE(shown[2]->empty());
    EXPECT_TRUE(shown[3]->empty());
    // Exactly one popup, whether hit or miss, means the blast reached the enemy once.
    ASSERT_EQ(shown[1]->size(), 1u);
    const Shown& hit = shown[1]->front();
    // The blast can miss by the roll, so the amount is checked only when it landed.
    if (hit.type != DamagePopup::PopupType::Miss) {
        EXPECT_EQ(hit, (Shown{Health::PvpDamage(30 - DefenseOf(*game.Server(1))), DamagePopup::PopupType::Damage}));
    }
    EXPECT_EQ(game.ServerHealth(2).CurrentHealth(), 100.0f);
    EXPECT_EQ(game.ServerHealth(3).CurrentHealth(), 100.0f);
}

TEST(Health, APotionFromTheBagHealsThroughTheHitPoints) {
    // No match is started: a potion works outside one as well.
    CombatGame game(1, 0, {R"({"items":[{"slotIndex":0,"itemId":5001,"amount":1}]})"});
    ASSERT_TRUE(game.isConnected);
    auto& shown = game.WatchPopups(0, 0);
    game.ServerHealth(0).currentHealth = 50.0f;
    game.Own(0)->Get<game::PlayerInventory>()->CmdUseItem(Potion, 0);
    ASSERT_TRUE(game.StepUntil([&] { return !shown.empty(); }));
    EXPECT_EQ(shown, (std::vector<Shown>{{25, DamagePopup::PopupType::Heal}}));
    EXPECT_EQ(game.ServerHealth(0).CurrentHealth(), 75.0f);
    // The owner's copy follows by synchronisation and may trail the popup, so it is awaited.
    EXPECT_TRUE(game.StepUntil([&] { return game.Own(0)->Get<Health>()->CurrentHealth() == 75.0f; }));
}

}  // namespace
