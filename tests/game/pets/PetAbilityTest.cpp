/*
 * Runs pet abilities in a real server match with connected clients and checks their reach, timing,
 * odds and effects. The fixture tames one pet for human 0, parks the other humans out of reach and
 * keeps the owner's position, from which the tests place their targets. Some tests call the
 * ability directly, so that no game time passes; others step the clock to just before and just
 * after a deadline. Hits may miss, so the tests that need a wound repeat the blow until health
 * changes. Each test asserts the connection first, because without it the match and pet stay null.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/combat/CombatFX.hpp"
#include "game/combat/Health.hpp"
#include "game/combat/TeamIdentity.hpp"
#include "game/drop_loot/Item.hpp"
#include "game/monsters/Monster.hpp"
#include "game/pets/PetCompanion.hpp"

#include "tests/game/pets/PetGame.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using game::PetCompanion;
using pettest::PetGame;

// These are indexes into PetCompanion::Kinds, handed to AddPet as the pet's kind.
constexpr int Dragon = 0;
constexpr int FireMoth = 2;
constexpr int LittleFlame = 4;
constexpr int Axolotl = 5;
constexpr int Raccoon = 7;
constexpr int GoldenRaccoon = 8;
constexpr int Mouse = 10;
/// A marker timer that a breath with a target leaves alone.
constexpr float Untouched = 99.0f;

/// A pet tamed by human 0 in a running match, far from the pet's own spawn spot.
class TamedGame : public PetGame {
public:
    TamedGame(int humans, int kind, game::GameMode mode = game::GameMode::Deathmatch) : PetGame(humans) {
        // Without a connection there is no match to start. The constructor returns with match and
        // pet still null, which is why the tests assert isConnected before they touch either.
        if (!isConnected) return;
        std::vector<int> all;
        for (int i = 0; i < humans; ++i) all.push_back(i);
        match = &Start(all, mode);
        pet = &AddPet(*match, {0.0f, 8.0f}, kind);
        Tame(0, *pet);
        // Taming put the owner beside the pet's home, 8 units north of the centre. Bringing him
        // back to the centre separates him from that home, so an effect that starts at the wrong
        // one of the two shows up.
        owner = match->centerPosition.XY();
        MoveOwner(owner);
        // The others stand 60 units east, and 10 more north per index, far beyond the breath's
        // 4.5. A test has to bring a human closer before the pet can target him.
        for (int i = 1; i < humans; ++i) Record(i).GetObject().SetPosition({owner.x + 60.0f, owner.y + 10.0f * i, 0.0f});
        Step();
    }

    void MoveOwner(engine::Vec2 at) {
        // The stored position and the server's object change together. Moving the object alone
        // would leave later offsets measured from the old place.
        owner = at;
        Record(0).GetObject().SetPosition({at.x, at.y, 0.0f});
    }
    /// A monster of the arena's skeleton template, of that match, standing at that offset from the owner.
    game::Monster& AddMonster(engine::Vec2 offset, int matchId = 0) {
        engine::Object* object = ServerWorld().Instantiate(Games().skeletonPrefab, {owner.x + offset.x, owner.y + offset.y, 0.0f});
        auto& monster = *object->Get<game::Monster>();
        // The match id is set before the spawn, so the monster already belongs to its match when
        // the server announces it.
        monster.matchId = matchId;
        net::NetworkContext::Of(ServerWorld()).Server().Spawn(*object);
        object->Get<game::Health>()->ScaleMaxHealth(20.0f);
        return monster;
    }
    /// Whether one breath, run now, found a target.
    bool BreathFindsTarget() {
        // A breath that finds nobody sets the timer to 1 s, while one with a target leaves it
        // alone. A timer still at 99 afterwards therefore means a target was found. The call is
        // direct, so positions set just before count without a step, and a found target really is
        // breathed on.
        pet->abilityTimer = Untouched;
        pet->BreatheFire(IdentityOf(0));
        return pet->abilityTimer == Untouched;
    }
    /// Hurts human i by about `amount` with no attacker (a hit may miss, so it retries).
    void Hurt(int i, int amount) {
        game::Health& health = HealthOf(i);
        const float before = health.CurrentHealth();
        // The loop ends at the first blow that lowers health, so the loss comes from a single hit.
        // After 100 misses it gives up and health is unchanged.
        for (int attempt = 0; attempt < 100 && health.CurrentHealth() == before; ++attempt)
            health.TakeDamage(amount, nullptr, false, true);
    }

    game::Match* match = nullptr;
    PetCompanion* pet = nullptr;
    engine::Vec2 owner{};
};

TEST(PetAbility, TheBreathPicksTheNearestEnemyOfTheMatchStrictlyWithinReach) {
    TamedGame game(2, Dragon);
    ASSERT_TRUE(game.isConnected);
    const auto placeOther = [&game](float distance) {
        game.Record(1).GetObject().SetPosition({game.owner.x + distance, game.owner.y, 0.0f});
    };
    placeOther(60.0f);
    EXPECT_FALSE(game.BreathFindsTarget()) << "nobody near: it tries again in 1 s";
    EXPECT_EQ(game.pet->abilityTimer, 1.0f);
    placeOther(4.4f);
    EXPECT_TRUE(game.BreathFindsTarget()) << "in Deathmatch the other player at 4.4";
    placeOther(PetCompanion::BreathRange);
    EXPECT_FALSE(game.BreathFindsTarget()) << "exactly 4.5 is out of reach";
    // With the player sent away again, the monsters added next are the sole candidates, and the
    // result depends on their match id alone.
    placeOther(60.0f);
    game::Monster& stranger = game.AddMonster({1.0f, 0.0f}, 1);
    EXPECT_FALSE(game.BreathFindsTarget()) << "a monster of another match, however close";
    game.ServerWorld().Destroy(stranger.GetObject());
    game.AddMonster({0.0f, 4.4f});
    EXPECT_TRUE(game.BreathFindsTarget()) << "a monster of the match";
}

TEST(PetAbility, InTeamDeathmatchTheBreathSparesTeamMates) {
    TamedGame game(3, Dragon, game::GameMode::TeamDeathmatch);
    ASSERT_TRUE(game.isConnected);
    // Of the other two, one plays in the owner's team and one in the other.
    const auto teamOf = [&game](int i) { return game.Record(i).GetObject().Get<game::TeamIdentity>()->teamId.Get(); };
    // The other two humans are 1 and 2, which add up to 3: if the mate is 1, the enemy is 3 - 1 =
    // 2. The asserts below confirm the split before anyone is placed.
    const int mate = teamOf(1) == teamOf(0) ? 1 : 2;
    const int enemy = 3 - mate;
    ASSERT_EQ(teamOf(mate), teamOf(0));
    ASSERT_NE(teamOf(enemy), teamOf(0));
    game.Record(mate).GetObject().SetPosition({game.owner.x + 4.4f, game.owner.y, 0.0f});
    EXPECT_FALSE(game.BreathFindsTarget()) << "a team mate at 4.4";
    // The mate stays at 4.4 on the east side. He was passed over a moment ago, so a target found
    // now has to be the enemy in the west.
    game.Record(enemy).GetObject().SetPosition({game.owner.x - 4.4f, game.owner.y, 0.0f});
    EXPECT_TRUE(game.BreathFindsTarget()) << "an enemy at 4.4";
}

TEST(PetAbility, TheBreathHitsForTwelveThroughDefenceBurnsAndTrailsFromTheDrawnPet) {
    TamedGame game(2, Dragon);
    ASSERT_TRUE(game.isConnected);
    // The owner walks west, so every client draws the pet east of him.
    for (int frame = 0; frame < 10; ++frame) {
        game.MoveOwner(game.owner - engine::Vec2{0.1f, 0.0f});
        game.Step();
    }
    game.Record(1).GetObject().SetPosition({game.owner.x - 3.0f, game.owner.y, 0.0f});
    game.Step(20);
    game::Health& target = game.HealthOf(1);
    const float before = target.CurrentHealth();
    // Repeats until one breath lands. No step runs between the two health readings, so the
    // difference is the direct damage of that one hit, without time for the burn to add to it.
    for (int attempt = 0; attempt < 50 && target.CurrentHealth() == before; ++attempt) game.pet->BreatheFire(game.IdentityOf(0));
    EXPECT_EQ(before - target.CurrentHealth(), static_cast<float>(game::Health::PvpDamage(PetCompanion::BreathDamage)));
    EXPECT_TRUE(target.HasStatus(game::Health::Status::Burn));
    EXPECT_EQ(target.LastAttacker(), &game.IdentityOf(0)) << "the owner's hit";
    game.Step();
    // Having walked west, the owner has his pet to the east, hence the positive FollowBehind. The
    // pet's home lies more than 7 units from this point, so a trail starting there fails the 0.2
    // limit.
    const engine::Vec2 start = game.owner + engine::Vec2{PetCompanion::FollowBehind, 0.85f};
    bool isTrailAtPet = false;
    for (const game::CombatFX::Particle& spark : game::CombatFX::Get(game.ClientWorld(1))->Particles()) {
        // Sparks younger than 0.1 s are still close to where they were emitted; older ones may
        // have travelled and say little about the start.
        if (spark.age < 0.1f && engine::Vec2::Distance(spark.pos, start) < 0.2f) isTrailAtPet = true;
    }
    EXPECT_TRUE(isTrailAtPet) << "the trail leaves from beside the owner, not from the spawn spot";
}

TEST(PetAbility, TheFirstBreathOfAFreshDragonComesThreeSecondsAfterTaming) {
    TamedGame game(2, Dragon);
    ASSERT_TRUE(game.isConnected);
    game.Record(1).GetObject().SetPosition({game.owner.x + 60.0f, game.owner.y, 0.0f});
    EXPECT_GT(game.pet->abilityTimer, 2.8f);
    game.StepSeconds(2.7);
    EXPECT_GT(game.pet->abilityTimer, 0.0f);
    game.StepSeconds(0.4);
    // The timer began between 2.8 and 3 s, and 3.1 s have now passed. The empty breath set it to 1
    // s some 0.1 to 0.3 s ago, which leaves about 0.7 to 0.9.
    EXPECT_GT(game.pet->abilityTimer, 0.5f) << "breathed, found nobody: 1 s to the next try";
    EXPECT_LE(game.pet->abilityTimer, 1.0f);
}

TEST(PetAbility, EmberBurnsOnceEveryTenSecondsAndNeverOnAKillingBlow) {
    TamedGame game(1, FireMoth);
    ASSERT_TRUE(game.isConnected);
    game::Health& target = *game.AddMonster({1.0f, 0.0f}).GetObject().Get<game::Health>();
    net::NetworkIdentity& owner = game.IdentityOf(0);
    // The hook is called directly with the damage dealt, so the burn can be tested without a blow
    // that might miss.
    PetCompanion::OnOwnerDealtDamage(&owner, &target, 5);
    EXPECT_TRUE(target.HasStatus(game::Health::Status::Burn));
    const float readyAt = game.pet->emberReadyAt;
    EXPECT_NEAR(readyAt, game.ServerClock() + PetCompanion::EmberPause, 1e-3f);
    game.StepSeconds(9.9);
    // The first burn must have run out by now, or the next check could not tell an old burn from a
    // new one.
    ASSERT_FALSE(target.HasStatus(game::Health::Status::Burn));
    PetCompanion::OnOwnerDealtDamage(&owner, &target, 5);
    EXPECT_FALSE(target.HasStatus(game::Health::Status::Burn)) << "9.9 s later";
    // Now 10.1 s after the first burn, the wait is over. The zero damage is thus the one thing
    // that keeps this call from burning.
    game.StepSeconds(0.2);
    PetCompanion::OnOwnerDealtDamage(&owner, &target, 0);
    EXPECT_FALSE(target.HasStatus(game::Health::Status::Burn)) << "no damage dealt";

    game::Health& victim = *game.AddMonster({-1.0f, 0.0f}).GetObject().Get<game::Health>();
    for (int attempt = 0; attempt < 50 && victim.IsAlive(); ++attempt) victim.TakeDamage(1000000, &owner, false, true);
    PetCompanion::OnOwnerDealtDamage(&owner, &victim, 5);
    EXPECT_EQ(game.pet->emberReadyAt, readyAt) << "a killing blow starts no wait";
    // No time has passed since the killing blow. That this hit burns shows that neither the zero
    // damage nor the kill used up the ember.
    PetCompanion::OnOwnerDealtDamage(&owner, &target, 5);
    EXPECT_TRUE(target.HasStatus(game::Health::Status::Burn)) << "the next hit on a living target burns";
}

TEST(PetAbility, RegenHealsFiveEveryEightSecondsFromThreeSecondsAfterTaming) {
    TamedGame game(1, Axolotl);
    ASSERT_TRUE(game.isConnected);
    game.Hurt(0, 40);
    const float hurt = game.HealthOf(0).CurrentHealth();
    // The checks fall about 2.5, 3.1, 10.9 and 11.2 s after taming, on either side of the heals
    // due at about 3 and 11 s. The 40 damage leaves room for both heals of 5.
    game.StepSeconds(2.5);
    EXPECT_EQ(game.HealthOf(0).CurrentHealth(), hurt);
    game.StepSeconds(0.6);
    EXPECT_EQ(game.HealthOf(0).CurrentHealth(), hurt + 5.0f);
    game.StepSeconds(7.8);
    EXPECT_EQ(game.HealthOf(0).CurrentHealth(), hurt + 5.0f);
    game.StepSeconds(0.3);
    EXPECT_EQ(game.HealthOf(0).CurrentHealth(), hurt + 10.0f);
}

TEST(PetAbility, WarmthWaitsUntilTheLastHitLiesMoreThanFourSecondsBack) {
    TamedGame game(1, LittleFlame);
    ASSERT_TRUE(game.isConnected);
    game.Hurt(0, 40);
    const float hurt = game.HealthOf(0).CurrentHealth();
    // The step comes 3.9 s after the hit: too soon. The next one, 3 s later, warms.
    game.pet->abilityTimer = 3.9f;
    game.StepSeconds(3.96);
    EXPECT_EQ(game.HealthOf(0).CurrentHealth(), hurt);
    // If the step had not run, the timer would be at or below zero. About 2.94 s left of a new 3 s
    // wait proves that it ran and withheld the healing.
    EXPECT_GT(game.pet->abilityTimer, 2.9f) << "the step ran";
    game.StepSeconds(3.0);
    EXPECT_EQ(game.HealthOf(0).CurrentHealth(), hurt + 1.0f);
}

TEST(PetAbility, AGoldenRaccoonDropsAGoodItemBesideItsOwner) {
    TamedGame game(1, GoldenRaccoon);
    ASSERT_TRUE(game.isConnected);
    const std::size_t before = game.ServerWorld().FindAll<game::Item>().size();
    game.StepSeconds(3.1);
    const std::vector<game::Item*> items = game.ServerWorld().FindAll<game::Item>();
    ASSERT_EQ(items.size(), before + 1);
    // Takes the newest item to be the last in the list, as the count above grew by exactly one.
    const game::Item& found = *items.back();
    const std::set<int> good{5002, 5003, 5004, 2002, 3002, 7002, 10001, 1002};
    EXPECT_TRUE(good.contains(found.itemID.Get())) << found.itemID.Get();
    const engine::Vec2 offset = found.GetObject().Position().XY() - game.owner;
    EXPECT_NEAR(std::abs(offset.x), 0.9f, 1e-3f);
    EXPECT_NEAR(offset.y, -0.3f, 1e-3f);
    EXPECT_GT(game.pet->abilityTimer, 14.5f) << "15 s to the next find";
}

TEST(PetAbility, ARaccoonFindsAPotionOrAnotherItemAtTheOddsOfItsDraws) {
    TamedGame game(1, Raccoon);
    ASSERT_TRUE(game.isConnected);
    game.ServerWorld().random = engine::Random(99);
    const std::size_t before = game.ServerWorld().FindAll<game::Item>().size();
    constexpr int Steps = 1000;
    for (int step = 0; step < Steps; ++step) {
        // A timer at zero makes the ability due at once, so 1000 searches run without stepping the
        // game. The timer must return to 25 s whether or not something was found.
        game.pet->abilityTimer = 0.0f;
        game.pet->UpdateAbility(game.IdentityOf(0), &game.HealthOf(0));
        ASSERT_FLOAT_EQ(game.pet->abilityTimer, 25.0f);
    }
    std::map<int, int> found;
    const std::vector<game::Item*> items = game.ServerWorld().FindAll<game::Item>();
    for (std::size_t i = before; i < items.size(); ++i) ++found[items[i]->itemID.Get()];
    const std::map<int, double> odds{{5001, 0.39}, {5002, 0.147}, {5003, 0.063}};
    // The size is compared before the loop below, because found[item] inserts a zero entry for an
    // id that never came up and would hide a missing item.
    EXPECT_EQ(found.size(), odds.size()) << "nothing else is ever found";
    int total = 0;
    for (const auto& [item, share] : odds) {
        EXPECT_NEAR(found[item] / static_cast<double>(Steps), share, 0.04) << "item " << item;
        total += found[item];
    }
    // The three shares add up to 0.6, so about 400 of the 1000 searches should leave nothing, give
    // or take 40.
    EXPECT_NEAR(1.0 - total / static_cast<double>(Steps), 0.4, 0.04) << "nothing found";
}

TEST(PetAbility, ATamedMouseSpeedsItsOwnerUpOnEverySideAndTheServerDrawsNothing) {
    TamedGame game(1, Mouse);
    ASSERT_TRUE(game.isConnected);
    EXPECT_FLOAT_EQ(game.HealthOf(0).SpeedFactor(), 1.1f);
    EXPECT_FLOAT_EQ(game.fixture.ClientPlayer(0)->Get<game::Health>()->SpeedFactor(), 1.1f);
    EXPECT_EQ(game.pet->Body(), nullptr);
    EXPECT_EQ(game.pet->LabelRoot(), nullptr);
    EXPECT_TRUE(game.pet->GetObject().Children().empty()) << "no body, shadow or hearts on the headless server";
    EXPECT_EQ(game.ServerWorld().FindRoot("PetLabels"), nullptr);
    // The client's copy of the same pet has the body, label and five hearts that the server's
    // lacks. It can be dereferenced because AddPet waited until the clients had it.
    const PetCompanion& seen = *game.Seen(0, *game.pet);
    ASSERT_NE(seen.Body(), nullptr);
    EXPECT_NE(seen.LabelRoot(), nullptr);
    EXPECT_EQ(seen.Hearts().size(), 5u);
}

}  // namespace
