/*
 * Exercises experience, levelling, skill points, crit and might formulas, firefly claims and the
 * reporting of a win to the backend. The pure formulas run on a bare world, while the rest use a
 * one-client CombatGame: the server's component is changed directly or by a client command, and
 * steps carry commands and values between the two sides. One step is 0.02 s, so step counts here
 * stand for waiting times. The win cases share a fixture whose proxy counts the calls to one path,
 * records them and can answer with a prepared reply.
 */
#include "engine/json/Json.hpp"
#include "engine/log/Log.hpp"

#include "net/wire/NetworkWriter.hpp"

#include "game/player/PlayerAccount.hpp"

#include "tests/game/combat/CombatGame.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using combattest::CombatGame;
using game::PlayerStats;
using SkillType = game::UISkillPanel::SkillType;

// Widens each written byte to an int, so the complete encoding can be compared with a plain list
// of numbers.
std::vector<int> FullState(const net::NetworkBehaviour& component) {
    net::NetworkWriter writer;
    component.WriteFullState(writer);
    std::vector<int> bytes;
    for (const std::byte b : writer.Data()) bytes.push_back(std::to_integer<int>(b));
    return bytes;
}

TEST(PlayerStats, TheRequirementIsComputedInSinglePrecisionAndSaturates) {
    struct Case {
        int level;
        int required;
    };
    // The rows fit 100 * 1.1^(level - 1) rounded up: level 4 is 133.1, so 134. Level 28 shows the
    // single precision: the exact value lies just under 1311, but 1.1f is slightly more than 1.1,
    // which lifts the product over 1311 and the result to 1312. Computing in double would break
    // that row.
    const Case cases[] = {{1, 100},
                          {2, 110},
                          {3, 121},
                          {4, 134},
                          {5, 147},
                          {6, 162},
                          {7, 178},
                          {8, 195},
                          {9, 215},
                          {10, 236},
                          {15, 380},
                          {20, 612},
                          {25, 985},
                          {28, 1312},
                          {30, 1587},
                          {500, std::numeric_limits<int>::max()},
                          {std::numeric_limits<int>::max(), std::numeric_limits<int>::max()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(PlayerStats::RequiredExpFor(c.level), c.required);
    }
    // Up to the int maximum the requirement only grows, and then it stays there.
    int previous = 0;
    // By the same formula the int maximum is passed near level 179, so this range covers both the
    // growth and the flat part. Equal neighbours are therefore accepted.
    for (int level = 1; level < 400; ++level) {
        const int required = PlayerStats::RequiredExpFor(level);
        EXPECT_GE(required, previous) << level;
        previous = required;
    }
    EXPECT_EQ(previous, std::numeric_limits<int>::max());
}

TEST(PlayerStats, FormulasOfCritMightAndBaseValues) {
    engine::World world;
    engine::Object& character = world.CreateObject("character");
    auto& stats = character.Add<PlayerStats>();
    struct Crit {
        int damage;
        bool isCrit;
        int result;
    };
    // A crit gives one and a half times the damage, and a tie goes to the even number: 7 becomes
    // 10.5 and then 10, 9 becomes 13.5 and then 14, 1 becomes 1.5 and then 2. Without a crit the
    // damage comes back unchanged.
    for (const Crit& c :
         {Crit{7, true, 10}, Crit{9, true, 14}, Crit{9, false, 9}, Crit{1, true, 2}, Crit{0, true, 0}}) {
        SCOPED_TRACE(c.damage);
        EXPECT_EQ(stats.ApplyCrit(c.damage, c.isCrit), c.result);
    }
    // These are the values of a fresh component at level 1 with each skill at 1. The crit is 0.01
    // from the skill, nothing from the level and 0.1 fixed.
    EXPECT_FLOAT_EQ(stats.GetBaseCrit(), 0.11f);
    EXPECT_FLOAT_EQ(stats.GetBaseSpeed(), 22.0f);
    EXPECT_EQ(stats.GetBaseDefense(), 2);
    EXPECT_EQ(stats.GetBasePhysicalDamage(), 12);
    EXPECT_EQ(stats.GetBaseTechDamage(), 2);
    stats.level = 21;
    stats.critSkill = 3;
    // Each crit skill point is worth 0.01 and each level above the first 1/200, so level 21 with
    // skill 3 gives 0.03 + 0.1 + 0.1 = 0.23.
    EXPECT_FLOAT_EQ(stats.GetBaseCrit(), 0.03f + (20.0f / 200.0f + 0.1f));
    // Twenty levels more than before add 20 to the 22 of level 1.
    EXPECT_FLOAT_EQ(stats.GetTotalSpeed(), 42.0f);
    // Without a weapon the total crit is the base value; the roll lies in [0, 1].
    EXPECT_FLOAT_EQ(stats.GetTotalCrit(), stats.GetBaseCrit());
}

TEST(PlayerStats, MightScalesTheTotalDamageOnlyAboveOne) {
    CombatGame game(1);
    ASSERT_TRUE(game.isConnected);
    PlayerStats& stats = game.ServerStats(0);
    // The worn weapon's share is not written down here, so the total is measured first and the
    // level raised by the difference. This relies on one level adding exactly one point of damage,
    // which the assertion below confirms.
    const int total = stats.GetTotalDamage();
    // Level and Attack make 30 together with the worn weapon.
    stats.level = stats.level.Get() + (30 - total);
    ASSERT_EQ(stats.GetTotalDamage(), 30);
    // 30 * 1.25 is 37.5, expected as 38.
    game.ServerHealth(0).AddMight(0.25f, 10.0f);
    EXPECT_EQ(stats.GetTotalDamage(), 38);
    game.ServerHealth(0).AddMight(0.0f, 10.0f);
    EXPECT_EQ(stats.GetTotalDamage(), 30);
    // A new might replaces the running one: 30 * 1.5 is 45, whereas adding it to the earlier 0.25
    // would give 52.5. The 0.0 before it likewise brings the total back to 30.
    game.ServerHealth(0).AddMight(0.5f, 10.0f);
    EXPECT_EQ(stats.GetTotalDamage(), 45);
}

TEST(PlayerStats, ExperienceLevelsUpAsOftenAsItAllowsAndLevelsLeaveItAlone) {
    CombatGame game(1);
    ASSERT_TRUE(game.isConnected);
    PlayerStats& stats = game.ServerStats(0);
    // Has to come before the calls below, since it pins the bytes of a component whose values are
    // still untouched. A new synchronised field or another default changes this list.
    EXPECT_EQ(FullState(stats), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 2, 2, 2, 2, 2, 0}));
    // One grant can pay for several levels: 300 - 100 leaves 200 at level 2, and 200 - 110 leaves
    // 90 at level 3, which is under the 121 needed next. Each level gained brings one skill point.
    stats.AddExp(300);
    EXPECT_EQ(stats.Level(), 3);
    EXPECT_EQ(stats.CurrentExp(), 90);
    EXPECT_EQ(stats.AvailableSkillPoints(), 2);

    // A loss is taken from the current experience only; 90 becomes 40 and the level stays.
    stats.AddExp(-50);
    EXPECT_EQ(stats.Level(), 3);
    EXPECT_EQ(stats.CurrentExp(), 40);
    stats.AddExp(80);  // 120 stays under the 121 of level 3
    EXPECT_EQ(stats.Level(), 3);

    // Levels below 1 are raised to 1. Setting a level neither touches the experience nor spends
    // it, so 120 remains even though level 1 asks for only 100.
    stats.SetLevel(0);
    EXPECT_EQ(stats.Level(), 1);
    stats.SetLevel(-7);
    EXPECT_EQ(stats.Level(), 1);
    EXPECT_EQ(stats.CurrentExp(), 120);
    stats.AddExp(0);  // 120 against the 100 of level 1
    EXPECT_EQ(stats.Level(), 2);
    EXPECT_EQ(stats.CurrentExp(), 20);
    // Added levels bring their points too: 2 from the first grant, 1 from the level-up just above
    // and 2 here make 5. The drop to level 1 in between took none back.
    stats.AddLevel(2);
    EXPECT_EQ(stats.Level(), 4);
    EXPECT_EQ(stats.CurrentExp(), 20);
    EXPECT_EQ(stats.AvailableSkillPoints(), 5);

    // The client sees the values and its own events.
    PlayerStats& seen = *game.Own(0)->Get<PlayerStats>();
    std::vector<int> levels;
    // No step has run since the first grant, so the client has seen none of the levels in between.
    // It receives the net change and must report 5 once, not 3, 1, 2, 4 and 5.
    seen.OnLevelUpdated.Subscribe(&game, [&](int level) { levels.push_back(level); });
    // 20 + 114 is exactly the 134 of level 4: reaching the requirement is enough, and nothing is
    // left over.
    stats.AddExp(114);
    ASSERT_TRUE(game.StepUntil([&] { return seen.Level() == 5; }));
    EXPECT_EQ(seen.CurrentExp(), 0);
    EXPECT_EQ(seen.AvailableSkillPoints(), 6);
    EXPECT_EQ(levels, (std::vector<int>{5}));
}

TEST(PlayerStats, SkillUpgradesSpendAPointAndAnUnknownKindRaisesNothing) {
    CombatGame game(1);
    ASSERT_TRUE(game.isConnected);
    PlayerStats& stats = game.ServerStats(0);
    PlayerStats& own = *game.Own(0)->Get<PlayerStats>();
    // There is no point to spend yet, so the skill keeps its starting value of 1.
    own.CmdUpgradeSkill(SkillType::Attack);
    game.Step(10);
    EXPECT_EQ(stats.AttackSkill(), 1);

    // Seven points for the seven commands below. Six name a known kind, with Speed twice, and the
    // value 9 names none; it still uses up its point without raising a skill, which is why the
    // count reaches 0.
    stats.AddLevel(7);
    const SkillType kinds[] = {SkillType::Attack, SkillType::Defense, SkillType::Speed,
                               SkillType::Crit,   SkillType::Tech,    static_cast<SkillType>(9)};
    for (const SkillType kind : kinds) own.CmdUpgradeSkill(kind);
    own.CmdUpgradeSkill(SkillType::Speed);
    ASSERT_TRUE(game.StepUntil([&] { return stats.AvailableSkillPoints() == 0; }));
    EXPECT_EQ(stats.AttackSkill(), 2);
    EXPECT_EQ(stats.DefenseSkill(), 2);
    EXPECT_EQ(stats.SpeedSkill(), 3);
    EXPECT_EQ(stats.CritSkill(), 2);
    EXPECT_EQ(stats.TechSkill(), 2);
    // The server has already raised the skill, and the client's copy follows in a later step.
    ASSERT_TRUE(game.StepUntil([&] { return own.SpeedSkill() == 3; }));
}

TEST(PlayerStats, FireflyClaimsNeedTheRingAroundTheCentreAndTheRate) {
    CombatGame game(1);
    ASSERT_TRUE(game.isConnected);
    game::Match& match = game.SeatAll(game::GameMode::Deathmatch, {100.0f, 50.0f, 0.0f});
    PlayerStats& stats = game.ServerStats(0);
    PlayerStats& own = *game.Own(0)->Get<PlayerStats>();
    struct Case {
        float distance;
        bool isBloom;
        int gained;
    };
    // Both edges of the ring count as inside. Outside a bloom the ring runs from 15 to 24 and pays
    // 6; in a bloom the inner edge moves in to 4 and the pay doubles to 12.
    const Case cases[] = {{15.0f, false, 6}, {14.9f, false, 0}, {24.0f, false, 6}, {24.01f, false, 0},
                          {4.0f, true, 12},  {3.9f, true, 0},   {24.0f, true, 12}, {24.5f, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << (c.isBloom ? " in a bloom" : ""));
        // The bloom is stored as the server time at which it ends, so a time in the past means
        // there is none.
        match.fireflyBloomUntil = c.isBloom ? game.ServerTime() + 30.0 : -1.0;
        game.Place(0, {100.0f, 50.0f + c.distance});
        // Putting the level into the number makes an unexpected level-up visible as a jump of
        // hundreds. The rows together pay 36, well below the 100 that level 1 needs.
        const int before = stats.CurrentExp() + 1000 * stats.Level();
        own.CmdCollectFirefly();
        // 60 steps are 1.2 s, longer than the one-second limit, so a claim is not refused because
        // of the row before it.
        game.Step(60);
        EXPECT_EQ(stats.CurrentExp() + 1000 * stats.Level() - before, c.gained);
    }

    // Outside a bloom one grant a second; in a bloom one every 0.35 s.
    match.fireflyBloomUntil = -1.0;
    // 20 units from the centre lie inside the ring, so only the rate can refuse the claims that
    // follow.
    game.Place(0, {100.0f, 70.0f});
    game.Step(60);
    const int before = stats.CurrentExp();
    own.CmdCollectFirefly();
    game.Step(10);
    own.CmdCollectFirefly();
    game.Step(10);
    EXPECT_EQ(stats.CurrentExp(), before + 6);
    // The second claim came 0.2 s after the first and paid nothing. The third comes 65 steps, or
    // 1.3 s, after the first and pays again.
    game.Step(45);
    own.CmdCollectFirefly();
    game.Step(5);
    EXPECT_EQ(stats.CurrentExp(), before + 12);

    // No claim from the lobby or from the dead.
    testsupport::SeatInLobby(*game.Server(0));
    // Lets the one-second limit run out, so that it cannot be the reason for the refusal.
    game.Step(60);
    own.CmdCollectFirefly();
    game.Step(5);
    EXPECT_EQ(stats.CurrentExp(), before + 12);
}

// One connected player whose server-side record and account are at hand. Both pointers are
// borrowed from that player's object and must not be used once it is gone.
class WinSave : public testing::Test {
protected:
    // A constructor cannot use ASSERT_TRUE, because that macro returns from the function with a
    // value expression; a failed connection is only recorded here.
    WinSave() : game(1) {
        EXPECT_TRUE(game.isConnected);
        record = game.Server(0)->Get<game::LobbyPlayer>();
        account = game.Server(0)->Get<game::PlayerAccount>();
    }
    // Waits for exactly this number of calls since the fixture was built, so a second call in the
    // same case has to be awaited with 2.
    bool AwaitCall(int count) {
        return game.StepUntil([&] { return game.fixture.proxy.Calls(Path) == count; }, 300);
    }

    static constexpr const char* Path = "/stats/add-win";
    CombatGame game;
    game::LobbyPlayer* record = nullptr;
    game::PlayerAccount* account = nullptr;
};

TEST_F(WinSave, AWinSendsTheGoldWithTheWinnersLoginAndTakesTheNewBalance) {
    engine::log::CaptureSink log;
    const int before = account->gold.Get();
    game.ServerStats(0).SaveWinToBackend(record, 50);
    ASSERT_TRUE(AwaitCall(1));
    // The proxy counts the request before the game has handled the reply, so the balance needs a
    // wait of its own.
    ASSERT_TRUE(game.StepUntil([&] { return account->gold.Get() == before + 50; }));
    EXPECT_EQ(game.fixture.proxy.LastBody(Path), R"({"gold":50})");
    // A copy that is not const, since looking up a header with square brackets needs a map that
    // can be changed.
    auto headers = game.fixture.proxy.LastHeaders(Path);
    EXPECT_EQ(headers["Authorization"], "Bearer " + game.accounts[0].token);
    EXPECT_EQ(headers["X-Session-Id"], game.accounts[0].sessionId);
    EXPECT_EQ(headers["X-Server-Key"], game.fixture.backend.ServerKey());
    EXPECT_EQ(headers["Content-Type"], "application/json");
    EXPECT_TRUE(log.Contains(engine::log::Level::Info, "Win erfolgreich gespeichert: {"));
}

TEST_F(WinSave, AReplyWithoutGoldKeepsTheBalanceAndAFailureLogsThreeLines) {
    account->SetGold(77);
    // A gold value of 0 in a successful reply is not taken as the new balance; otherwise the 77
    // would be lost.
    game.fixture.proxy.Reply(Path, 200, R"({"wonMatches":3,"gold":0})");
    game.ServerStats(0).SaveWinToBackend(record, 10);
    ASSERT_TRUE(AwaitCall(1));
    // Nothing visible happens when the reply is ignored, so a fixed number of steps gives it time
    // to arrive.
    game.Step(20);
    EXPECT_EQ(account->gold.Get(), 77);

    // Capturing starts after the first call, so the lines found below belong to the failure.
    engine::log::CaptureSink log;
    game.fixture.proxy.Reply(Path, 503, "down for repairs");
    game.ServerStats(0).SaveWinToBackend(record, 10);
    ASSERT_TRUE(AwaitCall(2));
    game.Step(20);
    EXPECT_EQ(account->gold.Get(), 77);
    EXPECT_TRUE(log.Contains(engine::log::Level::Error, "SaveWin HTTP Fehler: 503"));
    EXPECT_TRUE(log.Contains(engine::log::Level::Error, "down for repairs"));
    // Still 2 after the extra steps: the failed save was not sent again in that time.
    EXPECT_EQ(game.fixture.proxy.Calls(Path), 2);
}

TEST_F(WinSave, NoWinnerABotOrALoginWithoutCredentialsSendsNothing) {
    engine::log::CaptureSink log;
    game.ServerStats(0).SaveWinToBackend(nullptr, 50);
    record->isBot = true;
    game.ServerStats(0).SaveWinToBackend(record, 50);
    // Clearing the flag first leaves the backend session as the one thing that can stop the third
    // call.
    record->isBot = false;
    account->SetBackendSession("", "");
    game.ServerStats(0).SaveWinToBackend(record, 50);
    // A request sent by mistake would need a moment to reach the proxy; counting at once would
    // miss it.
    game.Step(30);
    EXPECT_EQ(game.fixture.proxy.Calls(Path), 0);
    EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "SaveWin übersprungen"));
}

}  // namespace
