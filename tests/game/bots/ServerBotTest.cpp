/*
 * Runs real bots in a BotArena, with one human as the enemy, and judges them by their movement
 * input, their attacks and what the brain exposes. Tests step the game in frames of 0.02 s, and a
 * bot decides every 8 frames, so most time limits leave about one decision, 0.16 s, of slack. Many
 * tests put bot and enemy back in place before each step: the distance then stays fixed while the
 * input still shows where the bot wants to go. Arenas are seeded, and a table of cases builds a
 * new one for each case.
 */
#include "engine/log/Log.hpp"

#include "net/core/NetworkClient.hpp"

#include "game/combat/CombatStats.hpp"
#include "game/combat/ThrowableWeapon.hpp"
#include "game/drop_loot/Item.hpp"
#include "game/drop_loot/LootTemplates.hpp"
#include "game/match/GameManager.hpp"
#include "game/monsters/MonsterTemplates.hpp"
#include "game/player/PlayerStats.hpp"

#include "tests/game/bots/BotArena.hpp"
#include "tests/game/drop_loot/LootGame.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

using bottest::BotArena;
using game::LobbyPlayer;
using game::ServerBot;

/// Open ground away from the lobby's walls.
constexpr engine::Vec2 Origin{40.0f, 40.0f};
constexpr int ShortBow = 8001;

// Compares the squared length, so an input shorter than 0.0001 counts as still.
bool IsStill(engine::Vec2 input) { return input.SqrLength() < 1e-8f; }

/// The angle from `a` to `b` in degrees, -180 to 180.
float AngleDegrees(engine::Vec2 a, engine::Vec2 b) {
    return std::atan2(a.x * b.y - a.y * b.x, engine::Vec2::Dot(a, b)) * 180.0f / std::numbers::pi_v<float>;
}

void ExpectAlong(engine::Vec2 input, engine::Vec2 direction, float degrees = 3.0f) {
    // Needed before the angle: a zero input has an angle of 0 to any direction and would pass as
    // perfectly aligned. The assertion leaves only this helper, so the calling test goes on.
    ASSERT_FALSE(IsStill(input));
    EXPECT_NEAR(AngleDegrees(direction, input), 0.0f, degrees) << "input " << input.x << ", " << input.y;
}

/// Attacks that reached the server's attack paths in match 0, of any weapon.
int AttacksInMatch(engine::World& server) {
    const auto* rows = game::CombatStats::Of(server).RowsOf(0);
    int attacks = 0;
    // A match without rows counts as no attacks.
    if (rows) {
        for (const auto& row : *rows) attacks += row.Attacks;
    }
    return attacks;
}

/// What a bot held in place did: when its attacks came, and its last movement input outside a
/// detour (held still, it takes itself to be stuck now and then).
struct Held {
    std::vector<double> attacks;
    engine::Vec2 input;
};

/// Holds the bot and its enemy where they are for that many seconds.
Held HoldAndWatch(BotArena& arena, LobbyPlayer& bot, engine::Vec2 botAt, engine::Vec2 enemyAt, double seconds) {
    Held held;
    // The count so far is the baseline, so attacks made before the hold are left out.
    int seen = AttacksInMatch(arena.Server());
    const int frames = static_cast<int>(seconds / 0.02 + 0.5);
    for (int frame = 0; frame < frames; ++frame) {
        // Both are put back before the step, so the bot decides on the exact distance and whatever
        // it walked in the last frame is undone.
        BotArena::Place(bot, botAt);
        arena.PlaceEnemy(enemyAt);
        arena.Step();
        const int now = AttacksInMatch(arena.Server());
        // Attacks are noticed by the count changing, so the recorded time is that of the frame,
        // and several in one frame would give one entry.
        if (now != seen) held.attacks.push_back(arena.Now());
        seen = now;
        // A decision has come since the last detour ended.
        if (arena.Now() >= BotArena::Brain(bot).StuckUntil() + 0.17) held.input = BotArena::Input(bot);
    }
    return held;
}

TEST(ServerBot, StandsStillUntilItsOwnDelayAfterTheGoThenLogsItsStartLine) {
    // Created before the arena so that it is listening when the bot writes its line.
    engine::log::CaptureSink log;
    BotArena arena;
    ASSERT_TRUE(arena.IsReady());
    // Replaces the go at 0 that the arena sets; a negative time means that the match is not live.
    arena.Match().goTime = -1.0;
    LobbyPlayer& bot = arena.Spawn(Origin);
    arena.StepSeconds(1.0);
    EXPECT_TRUE(IsStill(BotArena::Input(bot))) << "the match has not gone live";
    // The line is already there before the go, so it belongs to the bot's own start and not to its
    // first move.
    EXPECT_TRUE(log.Contains("[Bots] " + bot.GetObject().Name() + ": Team 1, Waffe -, canMove True, Match 0"));

    const double go = arena.Now();
    arena.Match().goTime = go;
    ASSERT_TRUE(arena.arena.game.StepUntil([&] { return !IsStill(BotArena::Input(bot)); }, 200));
    const double delay = BotArena::Brain(bot).StartDelay();
    EXPECT_GE(delay, ServerBot::StartDelayMin);
    EXPECT_LE(delay, ServerBot::StartDelayMax);
    // The bot may never move early, so this side allows only for rounding; the upper limit leaves
    // room for the wait until the next decision.
    EXPECT_GE(arena.Now() - go, delay - 1e-6);
    EXPECT_LE(arena.Now() - go, delay + 0.2) << "the first decision after the delay moves it";
}

TEST(ServerBot, RefreshesItsLookOnEveryClientTwiceAfterItStarts) {
    BotArena arena;
    ASSERT_TRUE(arena.IsReady());
    LobbyPlayer& bot = arena.Spawn(Origin);
    engine::World& client = arena.arena.game.ClientWorld(0);
    engine::Object* seen = nullptr;
    // The client has its own object for the bot, found by network id once the spawn has reached
    // it. The event is subscribed to there, because the refresh has to be seen by clients.
    ASSERT_TRUE(arena.arena.game.StepUntil([&] {
        const auto& spawned = net::NetworkContext::Of(client).Client().Spawned();
        const auto found = spawned.find(bot.NetId());
        seen = found != spawned.end() && found->second ? &found->second->GetObject() : nullptr;
        return seen != nullptr;
    }));
    int refreshes = 0;
    seen->Get<game::NetworkEquipment>()->OnWeaponEquipped.Subscribe(&refreshes, [&refreshes](auto) { ++refreshes; });
    // The refreshes come 0.3 s and 1.8 s after the bot's start, so the looks after one and two
    // seconds find one and two. The last three seconds show that no third follows.
    arena.StepSeconds(1.0);
    EXPECT_EQ(refreshes, 1) << "0.3 s after it started";
    arena.StepSeconds(1.0);
    EXPECT_EQ(refreshes, 2) << "1.5 s later";
    arena.StepSeconds(3.0);
    EXPECT_EQ(refreshes, 2);
}

TEST(ServerBot, StandsStillWhileDeadFrozenOrOutsideAMatch) {
    struct Case {
        const char* name;
        void (*apply)(LobbyPlayer&);
    };
    for (const Case& c : {Case{"dead", [](LobbyPlayer& bot) { BotArena::SetHealthShare(bot, 0.0f); }},
                          Case{"frozen", [](LobbyPlayer& bot) { BotArena::Move(bot).SetCanMove(false); }},
                          Case{"in the lobby", [](LobbyPlayer& bot) { bot.currentMatchId = -1; }}}) {
        SCOPED_TRACE(c.name);
        BotArena arena;
        ASSERT_TRUE(arena.IsReady());
        LobbyPlayer& bot = arena.Spawn(Origin);
        arena.StepSeconds(0.5);
        // The bot must be seen moving first, or standing still afterwards would prove nothing.
        ASSERT_FALSE(IsStill(BotArena::Input(bot))) << "it wanders while it may";
        c.apply(bot);
        // Ten frames, enough for at least one decision under the new condition.
        arena.StepSeconds(0.2);
        EXPECT_TRUE(IsStill(BotArena::Input(bot)));
    }
}

TEST(ServerBot, SpendsOneSkillPointPerDecision) {
    BotArena arena;
    ASSERT_TRUE(arena.IsReady());
    LobbyPlayer& bot = arena.Spawn(Origin);
    game::PlayerStats& stats = *bot.GetObject().Get<game::PlayerStats>();
    arena.StepSeconds(0.5);
    stats.AddLevel(3);
    ASSERT_EQ(stats.AvailableSkillPoints(), 3);
    std::vector<int> left;
    for (int decision = 0; decision < 4; ++decision) {
        // The interval of 0.15 s is rounded up to whole frames, 8 x 0.02, so each round of this
        // loop holds exactly one decision wherever in the interval it begins.
        arena.Step(8);  // one decision every 0.16 s at 50 frames a second
        left.push_back(stats.AvailableSkillPoints());
    }
    // The fourth decision finds no point left and the count stays at 0.
    EXPECT_EQ(left, (std::vector<int>{2, 1, 0, 0}));
}

TEST(ServerBot, AnUnarmedBotFightsAsMeleeWithinOnePointOneEveryEightTenthsAndABit) {
    struct Case {
        float distance;
        bool walks;
        bool attacks;
    };
    // Distances run from position to position: 0.75 places the enemy 0.687 to the right and 0.3
    // down. The three cases lie within the stopping distance of 0.8, between it and the reach of
    // 1.1, where the bot walks and hits at once, and beyond the reach.
    for (const Case& c : {Case{0.75f, false, true}, Case{1.05f, true, true}, Case{1.2f, true, false}}) {
        SCOPED_TRACE(c.distance);
        BotArena arena;
        ASSERT_TRUE(arena.IsReady());
        LobbyPlayer& bot = arena.Spawn(Origin);
        // The enemy stands so that the aim point, 0.3 above its feet, is straight to the right.
        const engine::Vec2 enemyAt = Origin + engine::Vec2{std::sqrt(c.distance * c.distance - 0.09f), -0.3f};
        // Taken before the enemy is first put near the bot, so the reaction time is measured from
        // its arrival.
        const double start = arena.Now();
        const Held held = HoldAndWatch(arena, bot, Origin, enemyAt, 5.0);
        const std::vector<double>& attacks = held.attacks;
        if (c.walks) {
            ExpectAlong(held.input, {1.0f, 0.0f});
        } else {
            EXPECT_TRUE(IsStill(held.input));
        }
        if (!c.attacks) {
            EXPECT_TRUE(attacks.empty());
            continue;
        }
        // Also guards the call to front() below, which needs at least one attack.
        ASSERT_GE(attacks.size(), 4u);
        EXPECT_GE(attacks.front() - start, ServerBot::ReactionMin) << "it reacts before its first swing";
        for (std::size_t i = 1; i < attacks.size(); ++i) {
            const double gap = attacks[i] - attacks[i - 1];
            EXPECT_GE(gap, ServerBot::UnarmedCooldown - 1e-6);
            // The cooldown and the largest jitter, plus one decision for the bot to act on their
            // end.
            EXPECT_LE(gap, ServerBot::UnarmedCooldown + ServerBot::AttackJitter + 0.17);
        }
    }
}

TEST(ServerBot, ARangedBotBacksAwayStandsOrClosesInByDistanceAndShootsWithinFive) {
    struct Case {
        float distance;
        int approach;
        bool shoots;
    };
    // At 4.8 the bot is past its standing band, which ends at 4.5, but within its range of 5, so
    // it walks and shoots at once.
    for (const Case& c : {Case{2.0f, -1, true}, Case{3.5f, 0, true}, Case{4.8f, 1, true}, Case{6.0f, 1, false}}) {
        SCOPED_TRACE(c.distance);
        BotArena arena;
        ASSERT_TRUE(arena.IsReady());
        LobbyPlayer& bot = arena.Spawn(Origin);
        BotArena::Equip(bot, ShortBow);
        // Straight above the bot, so the aim point 0.3 higher lies on the same line and the
        // approach can serve as the sign of the expected y input.
        const engine::Vec2 enemyAt = Origin + engine::Vec2{0.0f, c.distance};
        const Held held = HoldAndWatch(arena, bot, Origin, enemyAt, 4.0);
        const std::vector<double>& attacks = held.attacks;
        const engine::Vec2 input = held.input;
        if (c.approach == 0) {
            EXPECT_TRUE(IsStill(input));
        } else {
            ExpectAlong(input, {0.0f, static_cast<float>(c.approach)});
        }
        EXPECT_EQ(!attacks.empty(), c.shoots);
        if (!c.shoots) continue;
        EXPECT_GE(attacks.size(), 3u);
        for (std::size_t i = 1; i < attacks.size(); ++i) EXPECT_GE(attacks[i] - attacks[i - 1], 0.6 * 1.6 - 1e-6);
        // Looks at the shots that exist when the hold ends; each may stray from straight up by the
        // aim error to either side.
        for (const game::ThrowableWeapon* shot : arena.Server().FindAll<game::ThrowableWeapon>()) {
            EXPECT_LE(std::abs(AngleDegrees({0.0f, 1.0f}, shot->direction.Get())), ServerBot::AimErrorDeg + 0.01f);
        }
    }
}

TEST(ServerBot, AWeakBotRunsFromAnEnemyPlayerAndDodgesAtMostEveryFourSecondsButFightsOnAgainstAMonster) {
    BotArena arena;
    ASSERT_TRUE(arena.IsReady());
    LobbyPlayer& bot = arena.Spawn(Origin);
    BotArena::SetHealthShare(bot, 0.25f);
    // The first 15 frames give the bot time to decide to flee, since the loop after this one
    // demands the right direction in every frame. The enemy is set 2 to the left of wherever the
    // bot has got to, so the chase never ends.
    for (int frame = 0; frame < 15; ++frame) {
        arena.PlaceEnemy(BotArena::PositionOf(bot) + engine::Vec2{-2.0f, 0.0f});
        arena.Step();
    }
    std::vector<double> dodges;
    bool wasDodging = false;
    for (int frame = 0; frame < 600; ++frame) {
        arena.PlaceEnemy(BotArena::PositionOf(bot) + engine::Vec2{-2.0f, 0.0f});
        arena.Step();
        ExpectAlong(BotArena::Input(bot), {1.0f, 0.0f});
        const bool isDodging = BotArena::Move(bot).IsInvulnerable();
        // A dodge shows as invulnerability over several frames; only the frame where it begins is
        // recorded.
        if (isDodging && !wasDodging) dodges.push_back(arena.Now());
        wasDodging = isDodging;
    }
    ASSERT_FALSE(dodges.empty()) << "half of its tries dodge";
    EXPECT_LT(dodges.size(), 4u) << "four tries at most in 12 s";
    // One frame of tolerance, because the starts are known only to the frame.
    for (std::size_t i = 1; i < dodges.size(); ++i) EXPECT_GE(dodges[i] - dodges[i - 1], 4.0 - 0.02);

    // The player has to go first, since a weak bot would keep running from it and hide how it
    // treats the monster.
    arena.SendEnemyAway();
    game::Monster& monster = arena.arena.Spawn(game::MonsterTemplates::Skeleton, BotArena::PositionOf(bot) + engine::Vec2{-2.0f, 0.0f});
    monster.Knockback({}, 100.0f);  // stunned: it stands
    arena.StepSeconds(0.4);
    // Worked out after the steps because the bot has moved meanwhile. The wide tolerance only
    // tells towards from away.
    const engine::Vec2 aim = monster.GetObject().Position().XY() + ServerBot::AimOffset - BotArena::PositionOf(bot);
    ExpectAlong(BotArena::Input(bot), aim, 45.0f);  // towards it, not away
}

TEST(ServerBot, OutsideTheZoneAFarTargetIsIgnoredForTheWayBackButOneInReachIsFought) {
    struct Case {
        const char* name;
        engine::Vec2 bot;
        engine::Vec2 enemy;
        engine::Vec2 heading;
    };
    // Radius 10: the bot keeps within 0.85 x 10 - 0.5 = 8 of the centre.
    for (const Case& c : {Case{"outside, enemy far", {9.0f, 0.0f}, {9.0f, 3.7f}, {-1.0f, 0.0f}},
                          Case{"outside, enemy in reach", {9.0f, 0.0f}, {9.0f, 0.7f}, {0.0f, 0.0f}},
                          Case{"inside, enemy far", {7.5f, 0.0f}, {7.5f, 3.7f}, {0.0f, 1.0f}}}) {
        SCOPED_TRACE(c.name);
        BotArena arena;
        ASSERT_TRUE(arena.IsReady());
        arena.Zone(Origin, 10.0f);
        LobbyPlayer& bot = arena.Spawn(Origin + c.bot);
        const Held held = HoldAndWatch(arena, bot, Origin + c.bot, Origin + c.enemy, 2.0);
        // A zero heading marks the case where the bot is to stand and fight.
        if (IsStill(c.heading)) {
            EXPECT_TRUE(IsStill(held.input));
            EXPECT_FALSE(held.attacks.empty());
        } else {
            ExpectAlong(held.input, c.heading, 1.0f);
        }
    }
}

TEST(ServerBot, TriesAChestWithinReachOnceWhetherOrNotItOpens) {
    for (const bool opens : {true, false}) {
        SCOPED_TRACE(opens ? "in the chest's range" : "out of the chest's own range");
        BotArena arena;
        ASSERT_TRUE(arena.IsReady());
        game::NetworkChest& chest = loottest::SpawnChest(arena.Server(), Origin + engine::Vec2{1.0f, 0.0f});
        // The chest is 1 away, so with a range of 0.5 the bot still tries it but the chest
        // refuses.
        if (!opens) chest.openRange = 0.5f;
        LobbyPlayer& bot = arena.Spawn(Origin);
        for (int frame = 0; frame < 25; ++frame) {
            BotArena::Place(bot, Origin);
            arena.Step();
        }
        EXPECT_EQ(chest.IsOpened(), opens);
        // A failed try is remembered just like a successful one.
        EXPECT_TRUE(BotArena::Brain(bot).TriedChests().contains(chest.GetObject().InstanceId()));
        if (opens) continue;
        // Now the chest would open from where the bot stands, so if it stays shut for the next 2 s
        // no second try was made.
        chest.openRange = 2.0f;
        for (int frame = 0; frame < 100; ++frame) {
            BotArena::Place(bot, Origin);
            arena.Step();
        }
        EXPECT_FALSE(chest.IsOpened()) << "never tried again";
    }
}

TEST(ServerBot, GivesUpAnItemItHasWalkedToForFiveSecondsOfDecisions) {
    BotArena arena;
    ASSERT_TRUE(arena.IsReady());
    engine::Object* object =
        arena.Server().Instantiate(game::LootTemplates::WorldItemName, {Origin.x + 4.0f, Origin.y, 0.0f});
    auto& item = *object->Get<game::Item>();
    item.SetItemOnServer(game::GameManager::StarterWeaponId, 1, 0);
    net::NetworkContext::Of(arena.Server()).Server().Spawn(*object);
    LobbyPlayer& bot = arena.Spawn(Origin);
    const auto hold = [&] {
        BotArena::Place(bot, Origin);
        arena.Step();
    };
    // The item can't be picked up right after it is spawned. The condition holds and steps by
    // itself, so the bot is also put back during this wait.
    ASSERT_TRUE(arena.arena.game.StepUntil([&] {
        hold();
        return item.CanBePickedUp();
    }));
    const double pickable = arena.Now();
    bool wentForIt = false;
    // Ends when the bot gives the item up, or after 20 s at the latest.
    for (int frame = 0; frame < 1000 && !BotArena::Brain(bot).IgnoredItems().contains(object->InstanceId()); ++frame) {
        hold();
        const engine::Vec2 input = BotArena::Input(bot);
        // Remembers whether the input ever pointed at the item, within 2 degrees. Without it, a
        // bot that ignored the item for another reason would pass.
        wentForIt = wentForIt || (!IsStill(input) && std::abs(AngleDegrees({1.0f, 0.0f}, input)) < 2.0f);
    }
    EXPECT_TRUE(wentForIt);
    // The first decision after it can be picked up goes for it; 33 more decisions of 0.15 s pass
    // 5 s. Decisions come every 8 frames.
    const double walked = arena.Now() - pickable;
    // Each decision counts as 0.15 s although 0.16 s go by, and 34 x 0.15 = 5.1 is the first sum
    // over 5. The 34th decision comes 33 x 0.16 = 5.28 s after the first, which itself may be up
    // to one interval later than the moment the item became available.
    EXPECT_GE(walked, 33 * 0.16 - 0.01);
    EXPECT_LE(walked, 34 * 0.16 + 0.01);
    arena.StepSeconds(0.5);
    EXPECT_GT(std::abs(AngleDegrees({1.0f, 0.0f}, BotArena::Input(bot))), 2.0f) << "it wanders off";
}

TEST(ServerBot, AfterASecondAgainstAWallItSidestepsForEightTenths) {
    BotArena arena(11);
    ASSERT_TRUE(arena.IsReady());
    arena.arena.Wall(Origin + engine::Vec2{0.6f, 0.0f}, {0.2f, 6.0f});
    LobbyPlayer& bot = arena.Spawn(Origin + engine::Vec2{0.17f, 0.0f});  // against the wall
    std::vector<std::pair<double, engine::Vec2>> inputs;
    for (int frame = 0; frame < 200; ++frame) {
        // The aim point, 0.3 above the enemy, is level with the bot, so the wanted direction is
        // straight right into the wall.
        arena.PlaceEnemy(Origin + engine::Vec2{6.0f, -0.3f});
        arena.Step();
        inputs.emplace_back(arena.Now(), BotArena::Input(bot));
    }
    const double start = inputs.front().first;
    // The first input that points backwards. A still input has an angle of 0 and is not taken for
    // one.
    const auto firstSidestep = std::ranges::find_if(
        inputs, [](const auto& entry) { return std::abs(AngleDegrees({1.0f, 0.0f}, entry.second)) > 90.0f; });
    ASSERT_NE(firstSidestep, inputs.end());
    // A full second takes 7 decisions, since six make only 0.96 s: 7 x 0.16 = 1.12 s, give or take
    // one decision.
    EXPECT_NEAR(firstSidestep->first - start, 7 * 0.16, 0.17) << "the second stuck check, a second later";
    const float angle = AngleDegrees({1.0f, 0.0f}, firstSidestep->second);
    // The angle of ServerBot::Sidestep; the side is left open.
    EXPECT_NEAR(std::abs(angle), 106.7f, 1.0f);
    const auto back = std::find_if(firstSidestep, inputs.end(), [](const auto& entry) {
        return std::abs(AngleDegrees({1.0f, 0.0f}, entry.second)) < 90.0f;
    });
    ASSERT_NE(back, inputs.end());
    EXPECT_NEAR(back->first - firstSidestep->first, ServerBot::SidestepSeconds, 0.17);
}

TEST(ServerBot, KeepsItsVerdictOnAnImpactAndLooksNoFurtherWhenItIgnoresTheFirst) {
    // Two impacts landing soon overlap the bot: the first to its left, the second to its right.
    // A bot that reacts runs right, away from the first; one that does not never runs left.
    int reacted = 0;
    int ignored = 0;
    for (std::uint64_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        // The seed decides the verdict, so eight seeds are run to see both outcomes.
        BotArena arena(seed);
        ASSERT_TRUE(arena.IsReady());
        LobbyPlayer& bot = arena.Spawn(Origin);
        // The watch below lasts 60 frames, 1.2 s, and so ends before the impacts land.
        const double lands = arena.Now() + 1.4;
        arena.Match().meteors = {{Origin + engine::Vec2{-0.5f, 0.0f}, lands}, {Origin + engine::Vec2{0.5f, 0.0f}, lands}};
        std::vector<bool> runsRight;
        for (int frame = 0; frame < 60; ++frame) {
            BotArena::Place(bot, Origin);
            arena.Step();
            const engine::Vec2 input = BotArena::Input(bot);
            // Frames without input and those of a detour say nothing about the verdict; a bot held
            // in place now and then thinks it is stuck and sidesteps.
            if (IsStill(input) || arena.Now() < BotArena::Brain(bot).StuckUntil() + 0.17) continue;
            EXPECT_GT(std::abs(AngleDegrees({-1.0f, 0.0f}, input)), 3.0f) << "it never runs from the second";
            runsRight.push_back(std::abs(AngleDegrees({1.0f, 0.0f}, input)) < 3.0f);
        }
        ASSERT_FALSE(runsRight.empty());
        const bool first = runsRight.front();
        EXPECT_TRUE(std::ranges::all_of(runsRight, [first](bool right) { return right == first; })) << "one verdict";
        (first ? reacted : ignored) += 1;
    }
    EXPECT_GT(reacted, 0);
    EXPECT_GT(ignored, 0);
}

TEST(ServerBot, LeavesTheLavaStraightOutwardsAndWandersOnlyOutsideIt) {
    BotArena arena;
    ASSERT_TRUE(arena.IsReady());
    // With this radius the bot keeps within 0.85 x 25 - 0.5 = 20.75 of the centre, which leaves a
    // broad ring outside the lava to wander in.
    arena.Zone(Origin, 25.0f);
    arena.Match().volcanoStart = 0.0;  // begun at the go: the danger circle is 8 + 0.8 by now
    // 5 from the centre and so inside the danger circle; straight outwards from here is {0.6,
    // 0.8}.
    LobbyPlayer& bot = arena.Spawn(Origin + engine::Vec2{3.0f, 4.0f});
    arena.StepSeconds(0.3);
    EXPECT_FLOAT_EQ(BotArena::Brain(bot).LavaRadius(), 8.8f);
    ExpectAlong(BotArena::Input(bot), {0.6f, 0.8f});
    // Time to cover the 3.8 to the edge, so that the way out is not counted in the closest
    // distance.
    arena.StepSeconds(4.0);
    float closest = 99.0f;
    for (int frame = 0; frame < 1000; ++frame) {
        arena.Step();
        closest = std::min(closest, engine::Vec2::Distance(BotArena::PositionOf(bot), Origin));
    }
    // Over 20 s of wandering, a small overlap of 0.05 is accepted.
    EXPECT_GE(closest, 8.8f - 0.05f) << "out once, it keeps out";
}

}  // namespace
