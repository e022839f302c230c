/*
 * Drives timed and instant weapon effects through a real two-player match and reads the results
 * from the server's Health. A fixture seats both players, places them and turns seconds into game
 * steps, so a test applies an effect, waits to just before or just after an expected moment and
 * compares hit points, status flags or speed. The last argument of ApplyEffect is the damage the
 * hit dealt. One test also follows the state to a client's copy, which lags behind the server and
 * is therefore awaited.
 */
#include "tests/game/combat/CombatGame.hpp"

#include <gtest/gtest.h>

namespace {

using combattest::CombatGame;
using game::Health;
using game::WeaponEffect;
using Status = game::Health::Status;

/// Two players in a match; the effects land on the second, the first is the attacker.
struct EffectGame {
    // The target stands two units to the right of the attacker, so a push away from the attacker
    // shows as a positive x velocity.
    EffectGame() : game(2) {
        game.SeatAll();
        game.Place(0, {0.0f, 0.0f});
        game.Place(1, {2.0f, 0.0f});
    }
    Health& Target() { return game.ServerHealth(1); }
    net::NetworkIdentity* Attacker() { return game.Identity(0); }
    /// Steps the given seconds of game time.
    void Wait(double seconds) { game.Step(static_cast<int>(seconds / 0.02 + 0.5)); }
    // Counted from the full 100 hit points of a fresh player.
    float Lost() { return 100.0f - Target().CurrentHealth(); }

    CombatGame game;
};

TEST(HealthEffects, PoisonAndBurnTickTheirRoundedPowerOnTheirTimetable) {
    struct Case {
        WeaponEffect effect;
        float power;
        int perTick;
        int ticks;
        double interval;
        Status flag;
    };
    // The powers pin the rounding: 2.5 gives 2 and 3.5 gives 4, so halves go to the even number,
    // and 0.4 would round to 0 but still ticks for 1.
    const Case cases[] = {
        {WeaponEffect::Poison, 2.5f, 2, 4, 0.75, Status::Poison},
        {WeaponEffect::Poison, 3.5f, 4, 4, 0.75, Status::Poison},
        {WeaponEffect::Poison, 0.4f, 1, 4, 0.75, Status::Poison},
        {WeaponEffect::Burn, 4.0f, 4, 3, 0.5, Status::Burn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.effect) << " " << c.power);
        // A fresh game for each case, so lost hit points and match damage start from zero.
        EffectGame fight;
        fight.Target().ApplyEffect(c.effect, c.power, fight.Attacker(), 5);
        EXPECT_TRUE(fight.Target().HasStatus(c.flag));
        // For poison this stops at 0.70 s, before the first tick at 0.75 s; the next wait goes to
        // 0.80 s. Nothing is dealt at the moment of the hit itself.
        fight.Wait(c.interval - 0.05);
        EXPECT_EQ(fight.Lost(), 0.0f);
        fight.Wait(0.1);
        EXPECT_EQ(fight.Lost(), static_cast<float>(c.perTick));
        // Skips the remaining intervals while staying 0.05 s past the tick. Poison of power 2.5
        // ends at 4 ticks of 2, so 8 lost, and the flag must drop with the last tick.
        fight.Wait(c.interval * (c.ticks - 1));
        EXPECT_EQ(fight.Lost(), static_cast<float>(c.perTick * c.ticks));
        EXPECT_FALSE(fight.Target().HasStatus(c.flag));
        // Long enough for further ticks to show if the routine had not ended.
        fight.Wait(2.0);
        EXPECT_EQ(fight.Lost(), static_cast<float>(c.perTick * c.ticks));
        // The poison is the attacker's damage in the match.
        EXPECT_EQ(fight.game.Server(0)->Get<game::LobbyPlayer>()->matchDamage, c.perTick * c.ticks);
    }
}

TEST(HealthEffects, ASecondPoisonRestartsTheRoutineAndNothingHappensWithoutDamageDealt) {
    EffectGame fight;
    fight.Target().ApplyEffect(WeaponEffect::Poison, 1.0f, fight.Attacker(), 3);
    fight.Wait(1.0);
    EXPECT_EQ(fight.Lost(), 1.0f);
    // The first poison has ticked once by now. The second starts four new ticks in its place, so
    // the total is 1 + 4 = 5; two routines side by side would reach 8.
    fight.Target().ApplyEffect(WeaponEffect::Poison, 1.0f, fight.Attacker(), 3);
    fight.Wait(5.0);
    EXPECT_EQ(fight.Lost(), 5.0f);

    // A hit that dealt 0 damage starts no effect, however high its power.
    fight.Target().ApplyEffect(WeaponEffect::Poison, 9.0f, fight.Attacker(), 0);
    fight.Target().ApplyEffect(WeaponEffect::Frost, 9.0f, fight.Attacker(), 0);
    EXPECT_EQ(fight.Target().CurrentStatus(), 0);
}

TEST(HealthEffects, PoisonFromAnAttackerWhoLeftStillTicksWithoutCredit) {
    EffectGame fight;
    fight.Target().ApplyEffect(WeaponEffect::Poison, 2.0f, fight.Attacker(), 3);
    // The attacker's object is destroyed before the first tick, so the running poison has to cope
    // with a source that no longer exists. All four ticks of 2 still land within 3.1 s.
    fight.game.ServerWorld().Destroy(*fight.game.Server(0));
    fight.Wait(3.1);
    EXPECT_EQ(fight.Lost(), 8.0f);
    EXPECT_EQ(fight.Target().LastAttacker(), nullptr);
}

TEST(HealthEffects, FrostOnlyExtendsAndHasteIsReplacedByTheNewerBuff) {
    EffectGame fight;
    Health& target = fight.Target();
    // Frost's power is its duration in seconds, but 0.2 is raised to a minimum: the slowdown still
    // holds at 0.44 s and is gone at 0.54 s.
    target.ApplyEffect(WeaponEffect::Frost, 0.2f, fight.Attacker(), 1);
    EXPECT_FLOAT_EQ(target.SpeedFactor(), 0.55f);
    fight.Wait(0.44);
    EXPECT_FLOAT_EQ(target.SpeedFactor(), 0.55f);
    fight.Wait(0.1);
    EXPECT_FLOAT_EQ(target.SpeedFactor(), 1.0f);
    EXPECT_FALSE(target.HasStatus(Status::Frost));

    target.ApplyEffect(WeaponEffect::Frost, 3.0f, fight.Attacker(), 1);
    // The shorter frost must not cut the longer one, which still runs at 2.9 s and ends by 3.1 s.
    target.ApplyEffect(WeaponEffect::Frost, 1.0f, fight.Attacker(), 1);
    fight.Wait(2.9);
    EXPECT_TRUE(target.HasStatus(Status::Frost));
    fight.Wait(0.2);
    EXPECT_FALSE(target.HasStatus(Status::Frost));

    target.AddHaste(0.3f, 40.0f);
    // Haste works the other way round: the newer buff wins even though it is weaker and shorter.
    // Its 0.1 multiplies with the frost factor, 0.55 * 1.1 = 0.605, and it ends after 5 s instead
    // of 40.
    target.AddHaste(0.1f, 5.0f);
    target.ApplyEffect(WeaponEffect::Frost, 1.0f, fight.Attacker(), 1);
    EXPECT_FLOAT_EQ(target.SpeedFactor(), 0.55f * 1.1f);
    fight.Wait(1.1);
    EXPECT_FLOAT_EQ(target.SpeedFactor(), 1.1f);
    fight.Wait(4.0);
    EXPECT_FLOAT_EQ(target.SpeedFactor(), 1.0f);
    EXPECT_FALSE(target.HasStatus(Status::Haste));
}

TEST(HealthEffects, LifestealHealsTheAttackerAlsoOnAKillingBlow) {
    EffectGame fight;
    Health& attacker = fight.game.ServerHealth(0);
    attacker.currentHealth = 50.0f;
    // A tenth of 4 damage is 0.4, which still heals 1, so 50 becomes 51.
    fight.Target().ApplyEffect(WeaponEffect::Lifesteal, 0.1f, fight.Attacker(), 4);
    EXPECT_EQ(attacker.CurrentHealth(), 51.0f);
    fight.Target().ApplyDamage(100, fight.Attacker(), game::DamagePopup::PopupType::Damage, {});
    ASSERT_FALSE(fight.Target().IsAlive());
    // The target is already dead here, yet half of 100 damage heals the attacker by 50; 51 + 50 is
    // capped at 100.
    fight.Target().ApplyEffect(WeaponEffect::Lifesteal, 0.5f, fight.Attacker(), 100);
    EXPECT_EQ(attacker.CurrentHealth(), 100.0f);
}

TEST(HealthEffects, HeavyPushesAwayFromTheAttackerWithAtLeastFour) {
    EffectGame fight;
    fight.Target().ApplyEffect(WeaponEffect::Heavy, 2.0f, fight.Attacker(), 1);
    EXPECT_NEAR(fight.game.ServerMove(1).KnockVelocity().x, 4.0f, 1e-5f);
    // No step runs between the two hits, so 6 shows that the new push replaces the old 4 rather
    // than adding to it.
    fight.Target().ApplyEffect(WeaponEffect::Heavy, 6.0f, fight.Attacker(), 1);
    EXPECT_NEAR(fight.game.ServerMove(1).KnockVelocity().x, 6.0f, 1e-5f);
}

TEST(HealthEffects, BuffsReachClientsAsEndTimesAndDeathClearsTheFlags) {
    EffectGame fight;
    Health& target = fight.Target();
    // Without the status both queries answer -1, which keeps "not active" apart from "just ran
    // out".
    EXPECT_EQ(target.RemainingFraction(Status::Haste), -1.0f);
    EXPECT_EQ(target.RemainingSeconds(Status::Poison), -1.0f);
    EXPECT_EQ(target.RemainingFraction(Status::Frost), -1.0f);

    target.AddGuard(5, 10.0f);
    target.AddMight(0.25f, 10.0f);
    EXPECT_EQ(target.BonusDefense(), 5);
    EXPECT_FLOAT_EQ(target.DamageFactor(), 1.25f);
    Health& seen = *fight.game.Seen(0, 1)->Get<Health>();
    ASSERT_TRUE(fight.game.StepUntil([&] { return seen.HasStatus(Status::Guard) && seen.HasStatus(Status::Might); }));
    fight.Wait(4.0);
    // Four of ten seconds have passed, leaving 6 s or a fraction of 0.6. Both tolerances amount to
    // 0.15 s, room for the client's clock to differ from the server's.
    EXPECT_NEAR(seen.RemainingSeconds(Status::Guard), 6.0f, 0.15f);
    EXPECT_NEAR(seen.RemainingFraction(Status::Might), 0.6f, 0.015f);

    // Twenty seconds of frost cannot run out within the two steps below, so the empty flags come
    // from the death.
    target.ApplyEffect(WeaponEffect::Frost, 20.0f, fight.Attacker(), 1);
    target.ApplyDamage(200, fight.Attacker(), game::DamagePopup::PopupType::Damage, {});
    fight.game.Step(2);
    EXPECT_EQ(target.CurrentStatus(), 0);
    ASSERT_TRUE(fight.game.StepUntil([&] { return seen.CurrentStatus() == 0; }));

    target.RestoreFullHealth();
    EXPECT_EQ(target.BonusDefense(), 0);
    EXPECT_FLOAT_EQ(target.SpeedFactor(), 1.0f);
}

}  // namespace
