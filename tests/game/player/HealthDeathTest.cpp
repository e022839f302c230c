/*
 * Checks the server's damage rules where monsters, shelters, pets and blood moons meet the
 * players' health: who takes harm, how far a hit pushes, who is credited and what is sent to
 * clients. MonsterGame wraps a CombatGame, seats the players in match 0 and places the other
 * actors around them; the tests then call Health on the server and read the result there or in a
 * client's world. Hits are rolled, so tests repeat them through LandHit or count over many tries.
 * The last test compares serialised bytes without a network.
 */
#include "engine/core/World.hpp"
#include "engine/physics/CircleCollider.hpp"
#include "engine/physics/RigidBody.hpp"

#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkManager.hpp"
#include "net/core/NetworkServer.hpp"
#include "net/core/NetworkTransform.hpp"
#include "net/wire/NetworkWriter.hpp"

#include "game/match/ArenaCamp.hpp"
#include "game/monsters/Monster.hpp"
#include "game/player/NetworkEquipment.hpp"
#include "game/pets/PetCompanion.hpp"

#include "tests/game/combat/CombatGame.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using combattest::CombatGame;
using combattest::Shown;
using game::DamagePopup;
using game::Health;
using game::Monster;
using game::PetCompanion;

constexpr const char* MonsterTemplate = "TestMonster";

/// A monster as the monster templates build one: hit points, team, core and a body.
void BuildMonster(engine::Object& monster) {
    monster.Add<net::NetworkIdentity>();
    monster.Add<net::NetworkTransform>();
    monster.Add<Health>();
    monster.Add<game::TeamIdentity>();
    monster.Add<Monster>();
    monster.Add<engine::RigidBody>(engine::BodyType::Kinematic);
    monster.Add<engine::CircleCollider>(0.3f);
}

/// Players in match 0 of a CombatGame, and monsters of that match spawned on every side.
class MonsterGame {
public:
    explicit MonsterGame(int players) : game(players) {
        // The same builder is registered under one name in the server's and every client's world,
        // so a monster is made of the same components on each side.
        net::RegisterNetworkTemplate(game.ServerWorld(), MonsterTemplate, &BuildMonster);
        for (int client = 0; client < players; ++client) {
            net::RegisterNetworkTemplate(game.ClientWorld(client), MonsterTemplate, &BuildMonster);
        }
        // Without a connection nobody is seated and match stays null, so tests assert isConnected
        // before they use it.
        if (game.isConnected) match = &game.SeatAll();
    }

    Monster& Spawn(engine::Vec2 at, bool isElite = false) {
        engine::Object* object = game.ServerWorld().Instantiate(MonsterTemplate, {at.x, at.y, 0.0f});
        auto& monster = *object->Get<Monster>();
        // Set before Spawn, so that the first state sent to clients can already carry both values.
        monster.matchId = 0;
        monster.isElite = isElite;
        net::NetworkContext::Of(game.ServerWorld()).Server().Spawn(*object);
        return monster;
    }

    /// A pet of that ability following the player (kind number = ability number).
    void GivePet(int player, PetCompanion::Ability ability) {
        // The pet is created in the server's world and not passed to Spawn; its player is found
        // through the owner's net id.
        auto& pet = game.ServerWorld().CreateObject("Pet").Add<PetCompanion>();
        pet.kind = static_cast<std::uint8_t>(ability);
        pet.matchId = 0;
        pet.ownerNetId = game.Identity(player)->NetId();
    }

    /// A burning shelter whose fire stands at `fire`.
    game::ArenaCamp& PlaceShelter(engine::Vec2 fire, int matchId = 0) {
        // The fire burns at an offset from the shelter's own position, so the offset is taken off
        // first.
        const engine::Vec2 at = fire - game::ArenaCamp::FireOffset;
        engine::Object& object = game.ServerWorld().CreateObject("Shelter");
        object.SetPosition({at.x, at.y, 0.0f});
        auto& camp = object.Add<game::ArenaCamp>();
        camp.matchId = matchId;
        return camp;
    }

    [[nodiscard]] double NetworkNow() { return net::NetworkContext::Of(game.ServerWorld()).Server().Time(); }

    CombatGame game;
    game::Match* match = nullptr;
};

net::NetworkIdentity* IdentityOf(const Monster& monster) { return monster.GetObject().Get<net::NetworkIdentity>(); }

/// Hits until the roll lets one land; the damage dealt.
int LandHit(Health& target, net::NetworkIdentity* attacker, int raw, bool isCrit = false) {
    // TakeDamage returns 0 for a miss, so misses are tried again. After 200 of them the result is
    // 0, which callers catch with ASSERT_GT or by comparing the amount.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (const int dealt = target.TakeDamage(raw, attacker, isCrit, false); dealt > 0) return dealt;
    }
    return 0;
}

TEST(HealthDeath, AKilledMonsterPaysItsKillerAndIsDestroyedLater) {
    struct Case {
        std::string name;
        bool isElite;
        bool isBloodMoon;
        int experience;
        int bossKills;
    };
    // A kill is worth 25 experience and a blood moon doubles it to 50; being elite adds a boss
    // kill but no experience.
    for (const Case& c : {Case{"plain", false, false, 25, 0}, Case{"blood moon", false, true, 50, 0},
                          Case{"elite", true, false, 25, 1}, Case{"elite in a blood moon", true, true, 50, 1}}) {
        SCOPED_TRACE(c.name);
        MonsterGame arena(2);
        ASSERT_TRUE(arena.game.isConnected);
        CombatGame& game = arena.game;
        game.ServerStats(0).SetLevel(50);
        // An end time of -1 already lies in the past, so no blood moon is running.
        arena.match->bloodMoonUntil = c.isBloodMoon ? game.ServerTime() + 100.0 : -1.0;
        Monster& monster = arena.Spawn({1.0f, 0.0f}, c.isElite);
        // The handle turns false once the object is destroyed, where a plain reference would
        // dangle.
        const engine::Handle<engine::Object> body(monster.GetObject());
        // The client has to have seen the monster first, or its absence at the end would prove
        // nothing.
        ASSERT_TRUE(game.StepUntil([&] { return game.ClientWorld(1).FindFirst<Monster>() != nullptr; }));
        auto* record = game.Server(0)->Get<game::LobbyPlayer>();
        const int expBefore = game.ServerStats(0).currentExp.Get();

        // A monster starts with 100 health, so 40 leaves 60 and nothing is paid yet.
        ASSERT_GT(LandHit(*monster.Health(), game.Identity(0), 40), 0);
        EXPECT_EQ(game.ServerStats(0).currentExp.Get(), expBefore);
        EXPECT_EQ(record->matchMonsterKills, 0);
        // Far above the 60 left. The damage total below adds the amount returned here, so it does
        // not depend on whether the hit is cut to the remaining health.
        const int killing = LandHit(*monster.Health(), game.Identity(0), 500);
        ASSERT_GT(killing, 0);
        EXPECT_TRUE(monster.Health()->IsDead.Get());
        EXPECT_EQ(game.ServerStats(0).currentExp.Get(), expBefore + c.experience);
        EXPECT_EQ(record->matchMonsterKills, 1);
        EXPECT_EQ(record->matchBossKills, c.bossKills);
        EXPECT_EQ(record->matchDamage, 40 + killing);
        // Hits on the dead count nothing more.
        EXPECT_EQ(monster.Health()->TakeDamage(10, game.Identity(0), false, false), 0);
        EXPECT_EQ(record->matchMonsterKills, 1);

        // 70 frames are 1.4 s and 80 are 1.6 s, so the body has to go between the two.
        game.Step(70);
        EXPECT_TRUE(body);
        game.Step(10);
        EXPECT_FALSE(body);
        ASSERT_TRUE(game.StepUntil([&] { return game.ClientWorld(1).FindFirst<Monster>() == nullptr; }));
    }
}

TEST(HealthDeath, ARisingMonsterTakesNoHarmUntilItIsUp) {
    MonsterGame arena(1);
    ASSERT_TRUE(arena.game.isConnected);
    CombatGame& game = arena.game;
    game.ServerStats(0).SetLevel(50);
    Monster& monster = arena.Spawn({1.0f, 0.0f});
    monster.riseUntil = arena.NetworkNow() + 0.5;
    ASSERT_TRUE(game.StepUntil([&] { return game.ClientWorld(0).FindFirst<Monster>() != nullptr; }));
    std::vector<Shown> shown;
    game.ClientWorld(0).FindFirst<Monster>()->Health()->OnDamageShown.Subscribe(
        &shown, [&shown](int amount, DamagePopup::PopupType type, engine::Vec2) { shown.push_back({amount, type}); });
    Health& health = *monster.Health();
    // One zero could be an ordinary miss; twenty in a row point to the rise.
    for (int attempt = 0; attempt < 20; ++attempt) EXPECT_EQ(health.TakeDamage(30, game.Identity(0), false, false), 0);
    // World damage comes in through another method and has to be refused as well.
    health.TakeEnvironmentDamage(30, 5, {0.0f, 0.0f}, "Meteor", 0.0f);
    EXPECT_EQ(health.CurrentHealth(), 100.0f);
    EXPECT_EQ(health.LastAttacker(), nullptr);
    game.Step(5);
    EXPECT_TRUE(shown.empty());

    // With the five frames above this makes 30, or 0.6 s, which is past the 0.5 s of rising.
    game.Step(25);
    const int dealt = LandHit(health, game.Identity(0), 30);
    EXPECT_EQ(dealt, 30);
    // The landed hit came last, so the newest entry is compared, whatever was shown for misses
    // before it.
    ASSERT_TRUE(game.StepUntil([&] { return !shown.empty() && shown.back().amount == dealt; }));
}

TEST(HealthDeath, ABurningShelterOfTheMatchTurnsMonsterHitsIntoMisses) {
    struct Case {
        std::string name;
        engine::Vec2 fire;
        int campMatch;
        bool isActive;
        bool isMonsterAttacker;
        bool isProtected;
        bool isInLobby = false;
    };
    // The target stands at the origin, so the fire's x is its distance: 2.35 protects and 2.45
    // does not, which puts the rim between them. The later rows lie well inside and vary the
    // match, the fire, the attacker and the lobby instead.
    const std::vector<Case> cases{
        {"monster, inside", {2.0f, 0.0f}, 0, true, true, true},
        {"monster, near the rim", {2.35f, 0.0f}, 0, true, true, true},
        {"monster, just outside", {2.45f, 0.0f}, 0, true, true, false},
        {"monster, another match's shelter", {0.5f, 0.0f}, 1, true, true, false},
        {"monster, fire out", {0.5f, 0.0f}, 0, false, true, false},
        {"player, inside", {0.5f, 0.0f}, 0, true, false, false},
        {"monster, a lobby player by a shelter of no match", {0.5f, 0.0f}, -1, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonsterGame arena(2);
        ASSERT_TRUE(arena.game.isConnected);
        CombatGame& game = arena.game;
        game.Place(0, {0.0f, 0.0f});
        game.Place(1, {1.0f, 1.0f});
        Monster& monster = arena.Spawn({1.0f, 0.0f});
        game::ArenaCamp& camp = arena.PlaceShelter(c.fire, c.campMatch);
        camp.active = c.isActive;
        // The last row pairs a lobby player with a shelter whose matchId is -1: belonging to no
        // match must not count as sharing one.
        if (c.isInLobby) testsupport::SeatInLobby(*game.Server(0));
        net::NetworkIdentity* attacker = c.isMonsterAttacker ? IdentityOf(monster) : game.Identity(1);
        Health& target = game.ServerHealth(0);
        int landed = 0;
        // Forty tries tell protection from bad luck: even at a hit chance of 50 %, all forty would
        // miss about once in 10^12 runs.
        for (int attempt = 0; attempt < 40; ++attempt) landed += target.TakeDamage(1, attacker, false, true) > 0 ? 1 : 0;
        EXPECT_EQ(landed == 0, c.isProtected);
        // A landed monster hit is remembered as such and leaves no attacker name. Under protection
        // nothing lands, so there is nothing to look at.
        if (c.isMonsterAttacker && !c.isProtected) {
            EXPECT_TRUE(target.LastHitByMonster());
            EXPECT_EQ(target.LastAttackerName(), std::nullopt);
        }
    }
}

TEST(HealthDeath, HitsPushAndStunMonstersByKindAndStrength) {
    struct Case {
        std::string name;
        bool isElite;
        bool isCrit;
        float stunBefore;
        float push;
        float stun;
    };
    // The push is a strength, 3.5 or 5.5 for a critical, times 0.7, or 0.3 for an elite: an
    // elite's critical gives 5.5 * 0.3 = 1.65. A critical stuns for 0.3 s, but a longer stun
    // already running is kept, so 0.5 stays 0.5.
    const std::vector<Case> cases{
        {"plain", false, false, 0.0f, 3.5f * 0.7f, 0.0f},
        {"critical", false, true, 0.0f, 5.5f * 0.7f, 0.3f},
        {"elite", true, false, 0.0f, 3.5f * 0.3f, 0.0f},
        {"elite, critical", true, true, 0.0f, 5.5f * 0.3f, 0.3f},
        {"a longer stun stays", false, true, 0.5f, 5.5f * 0.7f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MonsterGame arena(1);
        ASSERT_TRUE(arena.game.isConnected);
        CombatGame& game = arena.game;
        game.ServerStats(0).SetLevel(50);
        game.Place(0, {0.0f, 0.0f});
        Monster& monster = arena.Spawn({0.0f, -2.0f}, c.isElite);
        // Stands for an earlier push; the hit has to replace it, not add to it.
        monster.knockVelocity = {9.0f, 9.0f};
        monster.stunTimer = c.stunBefore;
        ASSERT_GT(LandHit(*monster.Health(), game.Identity(0), 5, c.isCrit), 0);
        EXPECT_NEAR(monster.knockVelocity.x, 0.0f, 1e-5f);
        // The player is at the origin and the monster at y = -2, so away from the attacker is
        // straight down.
        EXPECT_NEAR(monster.knockVelocity.y, -c.push, 1e-5f);
        EXPECT_FLOAT_EQ(monster.pushTimer, Monster::PushDuration);
        EXPECT_FLOAT_EQ(monster.stunTimer, c.stun);
    }
    // The heavy weapon pushes an elite with 40 % of its strength and stuns it.
    MonsterGame arena(1);
    ASSERT_TRUE(arena.game.isConnected);
    arena.game.Place(0, {0.0f, 0.0f});
    Monster& elite = arena.Spawn({2.0f, 0.0f}, true);
    elite.Health()->ApplyEffect(game::WeaponEffect::Heavy, 2.0f, arena.game.Identity(0), 1);
    EXPECT_NEAR(elite.knockVelocity.x, 4.0f * 0.4f, 1e-5f);
    EXPECT_FLOAT_EQ(elite.stunTimer, 0.35f);
}

TEST(HealthDeath, PetsOfTheTargetChangeTheDamagePipeline) {
    MonsterGame arena(3);
    ASSERT_TRUE(arena.game.isConnected);
    CombatGame& game = arena.game;
    game.Place(0, {0.0f, 0.0f});
    game.Place(1, {1.0f, 0.0f});
    game.Place(2, {2.0f, 0.0f});
    Monster& monster = arena.Spawn({-1.0f, 0.0f});
    Health& target = game.ServerHealth(0);
    // Read from the player's gear and stats, so other starting equipment does not change what the
    // test proves.
    const int defense = game.Server(0)->Get<game::NetworkEquipment>()->GetTotalDefense() +
                        game.ServerStats(0).GetBaseDefense();

    // Without a pet a monster's 20 meet the plain defence; a slime pet adds 2 to it.
    EXPECT_EQ(LandHit(target, IdentityOf(monster), 20), 20 - defense);
    // Undoes the last hit, so that the hits do not add up to a death.
    target.RestoreFullHealth();
    arena.GivePet(0, PetCompanion::Ability::Jelly);
    EXPECT_EQ(LandHit(target, IdentityOf(monster), 20), 20 - defense - 2);
    // 1 - defense - 2 would be below zero, yet a landed hit still deals at least 1.
    EXPECT_EQ(LandHit(target, IdentityOf(monster), 1), 1);
    EXPECT_FLOAT_EQ(target.SpeedFactor(), 1.0f);

    // A mouse is only about speed.
    arena.GivePet(2, PetCompanion::Ability::Swift);
    Health& attacker = game.ServerHealth(2);
    EXPECT_FLOAT_EQ(attacker.SpeedFactor(), 1.1f);

    // An octopus slows whoever hurts its owner for 1.2 s; the owner's own hits do not.
    arena.GivePet(1, PetCompanion::Ability::Ink);
    Health& owner = game.ServerHealth(1);
    owner.TakeDamage(1, game.Identity(1), false, true);
    EXPECT_FALSE(owner.HasStatus(Health::Status::Frost));
    ASSERT_GT(LandHit(owner, game.Identity(2), 5), 0);
    EXPECT_TRUE(attacker.HasStatus(Health::Status::Frost));
    // Slow and speed bonus multiply, so the mouse still counts while its owner is frosted.
    EXPECT_FLOAT_EQ(attacker.SpeedFactor(), Health::FrostSpeedFactor * 1.1f);
    // 55 frames are 1.1 s, short of the 1.2 s slow; ten more make 1.3 s.
    game.Step(55);
    EXPECT_TRUE(attacker.HasStatus(Health::Status::Frost));
    game.Step(10);
    EXPECT_FALSE(attacker.HasStatus(Health::Status::Frost));
}

TEST(HealthDeath, AGhostPetTurnsAboutATenthOfTheLandedHitsIntoMisses) {
    MonsterGame arena(2);
    ASSERT_TRUE(arena.game.isConnected);
    CombatGame& game = arena.game;
    game.ServerStats(1).SetLevel(50);  // 95 % hit chance
    Health& target = game.ServerHealth(0);
    constexpr int Hits = 1000;
    const auto landedOf = [&](net::NetworkIdentity* attacker) {
        int landed = 0;
        for (int attempt = 0; attempt < Hits; ++attempt) {
            landed += target.TakeDamage(1, attacker, false, true) > 0 ? 1 : 0;
            // A thousand hits of 1 could kill the target, and hits on the dead return 0, which
            // would be counted as misses.
            target.RestoreFullHealth();
        }
        return static_cast<float>(landed) / Hits;
    };
    EXPECT_NEAR(landedOf(game.Identity(1)), 0.95f, 0.03f);
    arena.GivePet(0, PetCompanion::Ability::Phase);
    // 0.95 * 0.9 is 0.855. The accepted ranges, 0.92 to 0.98 above and 0.825 to 0.885 here, do not
    // overlap, so a ghost without effect fails.
    EXPECT_NEAR(landedOf(game.Identity(1)), 0.95f * 0.9f, 0.03f);
    // Without an attacker the ghost does nothing: only the plain roll (level 1 against 1) counts.
    EXPECT_NEAR(landedOf(nullptr), 0.75f, 0.03f);
}

TEST(HealthDeath, MonstersInABloodMoonMoveFaster) {
    MonsterGame arena(1);
    ASSERT_TRUE(arena.game.isConnected);
    Monster& monster = arena.Spawn({3.0f, 0.0f});
    Health& health = *monster.Health();
    EXPECT_FLOAT_EQ(health.SpeedFactor(), 1.0f);
    // SpeedFactor follows the match's end time at once: the new value is expected without a step
    // in between.
    arena.match->bloodMoonUntil = arena.game.ServerTime() + 10.0;
    EXPECT_FLOAT_EQ(health.SpeedFactor(), 1.5f);
    health.ApplyEffect(game::WeaponEffect::Frost, 2.0f, arena.game.Identity(0), 1);
    // The factors multiply: 1.5 * 0.55 = 0.825. Taking the monster out of the match below drops
    // the 1.5 and leaves the frost's 0.55.
    EXPECT_FLOAT_EQ(health.SpeedFactor(), 0.825f);
    monster.matchId = -1;
    EXPECT_FLOAT_EQ(health.SpeedFactor(), 0.55f);
}

TEST(HealthDeath, WorldDamageOnAMonsterKeepsItsAttackerWhileAPlayerForgetsTheirs) {
    MonsterGame arena(2);
    ASSERT_TRUE(arena.game.isConnected);
    CombatGame& game = arena.game;
    game.ServerStats(0).SetLevel(50);
    game.Place(0, {0.0f, 0.0f});
    game.Place(1, {1.0f, 0.0f});
    Monster& monster = arena.Spawn({-1.0f, 0.0f});
    ASSERT_GT(LandHit(*monster.Health(), game.Identity(0), 5), 0);
    ASSERT_GT(LandHit(game.ServerHealth(1), game.Identity(0), 5), 0);

    // Both were last hit by player 0 and now take the same world damage, so the difference comes
    // from what they are. The monster keeps its attacker and records no cause; the player loses
    // the attacker and gets "Meteor".
    monster.Health()->TakeEnvironmentDamage(10, 1, {-1.0f, 3.0f}, "Meteor", 0.0f);
    game.ServerHealth(1).TakeEnvironmentDamage(10, 1, {1.0f, 3.0f}, "Meteor", 0.0f);
    EXPECT_EQ(monster.Health()->LastAttacker(), game.Identity(0));
    EXPECT_EQ(monster.Health()->LastEnvironmentCause(), std::nullopt);
    EXPECT_EQ(game.ServerHealth(1).LastAttacker(), nullptr);
    EXPECT_EQ(game.ServerHealth(1).LastEnvironmentCause(), std::optional<std::string>("Meteor"));
}

std::vector<std::byte> FullState(const net::NetworkBehaviour& component) {
    net::NetworkWriter writer;
    component.WriteFullState(writer);
    const auto data = writer.Data();
    return {data.begin(), data.end()};
}

TEST(HealthDeath, MonstersCampsAndPetsSynchroniseInTheirWireOrder) {
    engine::World world;
    engine::Object& object = world.CreateObject("Neighbours");
    auto& monster = object.Add<Monster>();
    auto& camp = object.Add<game::ArenaCamp>();
    auto& pet = object.Add<PetCompanion>();
    monster.matchId = -3;
    monster.isElite = true;
    // Two neighbouring doubles: their different values are what reveals a swapped order.
    monster.riseUntil = 12.5;
    monster.riseStart = 11.25;
    monster.riseFromSky = true;
    camp.matchId = 2;
    camp.kind = game::ArenaCamp::Kind::Shrine;
    camp.active = false;
    pet.kind = 9;
    pet.homePos = engine::Vec2{1.5f, -2.0f};
    pet.fleesLeft = 2;
    pet.ownerNetId = 300;

    // The expected bytes are written by hand in the order the fields are sent. They carry no field
    // names, so reordering or retyping a field changes what a reader gets.
    net::NetworkWriter expected;
    expected.WriteVarInt(-3);
    expected.WriteBool(true);
    expected.WriteDouble(12.5);
    expected.WriteDouble(11.25);
    expected.WriteBool(true);
    const auto monsterBytes = expected.Data();
    EXPECT_EQ(FullState(monster), std::vector<std::byte>(monsterBytes.begin(), monsterBytes.end()));

    net::NetworkWriter campExpected;
    campExpected.WriteVarInt(2);
    // Shrine goes out as the number 1 in a single byte.
    campExpected.WriteByte(1);
    campExpected.WriteBool(false);
    const auto campBytes = campExpected.Data();
    EXPECT_EQ(FullState(camp), std::vector<std::byte>(campBytes.begin(), campBytes.end()));

    net::NetworkWriter petExpected;
    petExpected.WriteByte(9);
    petExpected.WriteFloat(1.5f);
    petExpected.WriteFloat(-2.0f);
    petExpected.WriteByte(2);
    // 300 does not fit into one byte, so the variable-length form is tried beyond its shortest
    // case.
    petExpected.WriteVarUInt(300);
    const auto petBytes = petExpected.Data();
    EXPECT_EQ(FullState(pet), std::vector<std::byte>(petBytes.begin(), petBytes.end()));
}

}  // namespace
