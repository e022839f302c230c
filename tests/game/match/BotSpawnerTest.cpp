/*
 * Checks how a bot gets its name, joins a match with a connection of its own and leaves again.
 * MatchGame supplies the server world, and each test reads the results from the match's player
 * entries, the server's connection list and the captured log. Ids and despawning are tested in one
 * run, because the later steps look up the bot that got -1000 at the start.
 */
#include "engine/log/Log.hpp"

#include "net/core/NetworkConnection.hpp"

#include "tests/game/match/MatchGame.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

using game::BotSpawner;
using game::GameMode;
using matchtest::MatchGame;

// Compares the whole name, so a table name with a number behind it does not pass until its digits
// are cut off.
bool IsTableName(const std::string& name) {
    return std::find(BotSpawner::Names.begin(), BotSpawner::Names.end(), name) != BotSpawner::Names.end();
}

TEST(BotSpawner, NamesOfOneMatchDifferUntilTwentyDrawsAllHitUsedOnes) {
    MatchGame game(0);
    BotSpawner& bots = game.Bots();
    std::vector<std::string> used;
    std::set<std::string> distinct;
    // Every pick joins the used list before the next draw, so the eighth has seven names to avoid;
    // a repeat would leave the set smaller than 8.
    for (int i = 0; i < 8; ++i) {
        const std::string name = bots.PickName(&used);
        EXPECT_TRUE(IsTableName(name)) << name;
        used.push_back(name);
        distinct.insert(name);
    }
    EXPECT_EQ(distinct.size(), 8u);
    EXPECT_TRUE(IsTableName(bots.PickName(nullptr)));

    // With the whole table used no plain name is left, and each pick must be a table name with a
    // number directly behind it.
    const std::vector<std::string> all(BotSpawner::Names.begin(), BotSpawner::Names.end());
    std::set<int> numbers;
    for (int i = 0; i < 200; ++i) {
        const std::string name = bots.PickName(&all);
        // The first digit splits the name, so this relies on table names without digits.
        const std::size_t digits = name.find_first_of("0123456789");
        ASSERT_NE(digits, std::string::npos) << name;
        EXPECT_TRUE(IsTableName(name.substr(0, digits))) << name;
        const int number = std::stoi(name.substr(digits));
        EXPECT_GE(number, 2);
        EXPECT_LE(number, 98);
        numbers.insert(number);
    }
    // Even draws over the 97 values from 2 to 98 would give about 85 different ones in 200 tries,
    // so 40 leaves a wide margin for chance.
    EXPECT_GT(numbers.size(), 40u) << "the number is drawn, not fixed";
}

// Ids go down from -1000 across matches; the bot carries its identity and never counts as a
// human; a disconnect only marks its connection not ready, and its despawn forgets the connection
// without the leaving human's save and logout.
TEST(BotSpawner, BotsAreOrdinaryPlayersOwnedByQuietBotConnections) {
    engine::log::CaptureSink log;
    MatchGame game(1);
    ASSERT_TRUE(game.isConnected);
    game::Match& first = game.StartWith({0}, GameMode::TeamDeathmatch, 2);
    std::vector<int> ids;
    // Entry 0 is the human, so the bots start at 1.
    for (std::size_t i = 1; i < first.players.size(); ++i) {
        game::LobbyPlayer& bot = *first.players[i].Get();
        ids.push_back(bot.ConnectionToClient()->ConnectionId());
        EXPECT_EQ(bot.ConnectionToClient()->Address(), "bot");
        EXPECT_TRUE(bot.isBot.Get());
        EXPECT_EQ(bot.SelectedMode.Get(), GameMode::TeamDeathmatch);
        const auto* account = bot.GetObject().Get<game::PlayerAccount>();
        const std::string name = account->playerName.Get();
        // Must stop the test on failure: the substr(6) calls below cut off these six characters
        // and throw on a shorter name.
        ASSERT_EQ(name.rfind("[BOT] ", 0), 0u) << name;
        EXPECT_EQ(bot.GetObject().Name(), "Bot " + name.substr(6));
        EXPECT_EQ(account->userId.Get(), 0);
        EXPECT_EQ(account->gold.Get(), 0);
        EXPECT_TRUE(log.Contains("[Bots] " + name.substr(6) + " für Match 0 erzeugt."));
    }
    game::Match* second = game.Games().CreateMatch({}, GameMode::Deathmatch);
    second->botsToAdd = 1;
    game.Games().StartMatch(*second);
    ids.push_back(second->players[0]->ConnectionToClient()->ConnectionId());
    EXPECT_EQ(ids, (std::vector<int>{-1000, -1001, -1002}));

    net::NetworkConnection* connection = first.players[1]->ConnectionToClient();
    connection->Disconnect();
    game.Step(2);
    EXPECT_FALSE(connection->isReady);
    EXPECT_NE(game.NetServer().FindConnection(-1000), nullptr);
    EXPECT_FALSE(log.Contains("[Disconnect]"));

    game::LobbyPlayer& human = game.Record(0);
    game.Bots().Despawn(&human);
    game.Step(2);
    EXPECT_FALSE(human.GetObject().IsDestroyed()) << "a human is no bot to despawn";
    game.Bots().Despawn(first.players[1].Get());
    game.Step(2);
    // The entry stays in the list, but its handle reads null once the bot's object is gone.
    EXPECT_EQ(first.players[1].Get(), nullptr);
    EXPECT_EQ(game.NetServer().FindConnection(-1000), nullptr);
    EXPECT_FALSE(log.Contains("[Disconnect]"));
    EXPECT_FALSE(log.Contains("force-logout"));
}

TEST(BotSpawner, WithoutAPlayerTemplateTheMatchStartsWithoutTheBot) {
    engine::log::CaptureSink log;
    MatchGame game(1);
    ASSERT_TRUE(game.isConnected);
    // Has to come before StartWith, which already creates the bots.
    game.ServerWorld().FindFirst<net::NetworkManager>()->playerTemplate.clear();
    game::Match& match = game.StartWith({0}, GameMode::Deathmatch, 2);
    EXPECT_TRUE(log.Contains(engine::log::Level::Error, "[Bots] Kein Player-Prefab im NetworkManager."));
    EXPECT_EQ(match.PlayerCount(), 1);
    EXPECT_TRUE(match.hasStarted);
}

}  // namespace
