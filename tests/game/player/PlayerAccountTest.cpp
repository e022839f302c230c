/*
 * Checks how a player's account behaves between server, client and a stubbed backend: filling at
 * login, gold changes with their requests, and the effect of a name on lobby list and start-up.
 * AccountFixture logs one client in and hands out the server's and the client's copy of the same
 * account. Tests change the server copy, step the game so that requests and synced values travel,
 * then look at the client copy, the stub's recorded calls and the captured log. A change that
 * should act at once is therefore checked before the first step.
 */
#include "engine/core/Object.hpp"
#include "engine/log/Log.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/player/PlayerTemplate.hpp"
#include "game/ui/UILobby.hpp"

#include "tests/game/network/StubBackend.hpp"
#include "tests/support/GameFixture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using testsupport::GameFixture;

constexpr const char* GoldPath = "/stats/change-gold";

/// One authenticated game client whose backend is a stub, so that every call can be inspected.
class AccountFixture {
public:
    // The login answer must be in place before the client starts, because the account is filled
    // from it. Once the client's account is initialized, the answer becomes an empty object with
    // status 200, so later gold calls succeed unless a test sets another one.
    AccountFixture() {
        stub.Answer(200, R"({"userId":5,"playerName":"Mia","wonMatches":3,"gold":100})");
        EXPECT_TRUE(fixture.StartServer());
        EXPECT_TRUE(fixture.StartClient(0, "tok", "sid"));
        // The local player doesn't exist for the first frames, so the pointer is tested before
        // IsInitialized is asked.
        EXPECT_TRUE(fixture.StepUntil([this] { return ClientAccount() && ClientAccount()->IsInitialized(); }));
        stub.Answer(200, "{}");
    }
    // Null until the client has its local player; after the constructor has succeeded, tests
    // dereference it directly.
    game::PlayerAccount* ClientAccount() {
        net::NetworkIdentity* player = fixture.ClientManager(0).Client().LocalPlayer();
        return player ? player->GetObject().Get<game::PlayerAccount>() : nullptr;
    }
    // Takes the first connection, which is unambiguous with a single client. It needs a connected
    // player, as neither the list nor the identity is checked.
    game::PlayerAccount& ServerAccount() {
        return *fixture.ServerManager()
                    .Server()
                    .Connections()
                    .front()
                    ->identity->GetObject()
                    .Get<game::PlayerAccount>();
    }

    // Must stay declared before the game fixture: members are built in this order, and the
    // fixture's initializer reads the stub's address.
    testsupport::StubBackend stub;
    GameFixture fixture{{.clientCount = 1, .backendUrl = stub.BaseUrl()}};
};

// Holds the server key in the environment for one scope; null means no key. The destructor removes
// the variable instead of restoring an earlier value.
class ScopedServerKey {
public:
    explicit ScopedServerKey(const char* value) {
        if (value)
            ::setenv("QUORVANE_SERVER_KEY", value, 1);
        else
            ::unsetenv("QUORVANE_SERVER_KEY");
    }
    ~ScopedServerKey() { ::unsetenv("QUORVANE_SERVER_KEY"); }
};

TEST(PlayerAccount, FilledFromTheVerifiedLoginWithTheKeptCredentials) {
    AccountFixture account;
    game::PlayerAccount& server = account.ServerAccount();
    EXPECT_TRUE(server.IsAccountInitServer());
    EXPECT_EQ(server.GetBackendJwtToken(), std::optional<std::string>("tok"));
    EXPECT_EQ(server.GetBackendSessionId(), std::optional<std::string>("sid"));
    const game::PlayerAccount& client = *account.ClientAccount();
    EXPECT_EQ(client.userId.Get(), 5);
    EXPECT_EQ(client.playerName.Get(), "Mia");
    EXPECT_EQ(client.wonMatches.Get(), 3);
    EXPECT_EQ(client.gold.Get(), 100);
    // The credentials stay on the server: asking the client's copy gives nullopt and a log line,
    // which the sink must already be there to catch.
    engine::log::CaptureSink log;
    EXPECT_EQ(client.GetBackendJwtToken(), std::nullopt);
    EXPECT_TRUE(log.Contains("[Server] function 'PlayerAccount.GetBackendJwtToken' called when server was not active"));
}

TEST(PlayerAccount, GoldChangeIsImmediateAndOnlyAPositiveOneCarriesTheServerKey) {
    AccountFixture account;
    game::PlayerAccount& server = account.ServerAccount();
    int changes = 0;
    server.onGoldChanged.Subscribe(&changes, [&] { ++changes; });
    // The balance carries over between the passes: 100 - 25 = 75, then 115, then 155. The first
    // pass has a key but a negative amount, the last a positive amount but no key, so the header
    // needs both.
    for (const auto& [amount, key, expectKey] : {std::tuple{-25, "key", false}, std::tuple{40, "key", true},
                                                 std::tuple{40, static_cast<const char*>(nullptr), false}}) {
        SCOPED_TRACE(amount);
        ScopedServerKey serverKey(key);
        const int before = server.gold.Get();
        const int calls = account.stub.CallCount(GoldPath);
        changes = 0;
        server.ChangeGold(amount);
        // Checked before any step, so neither the new balance nor the event may wait for the
        // backend's answer.
        EXPECT_EQ(server.gold.Get(), before + amount);
        EXPECT_EQ(changes, 1);
        // Gives the request time to go out and the new balance time to reach the client.
        account.fixture.Step(3);
        EXPECT_EQ(account.stub.CallCount(GoldPath), calls + 1);
        EXPECT_EQ(account.stub.HasHeader(GoldPath, "X-Server-Key"), expectKey);
        EXPECT_TRUE(account.stub.HasHeader(GoldPath, "Authorization"));
        EXPECT_TRUE(account.stub.HasHeader(GoldPath, "X-Session-Id"));
        EXPECT_EQ(account.ClientAccount()->gold.Get(), before + amount);
    }
}

TEST(PlayerAccount, RefusedGoldChangeKeepsTheBalanceAndLogsThreeLines) {
    AccountFixture account;
    game::PlayerAccount& server = account.ServerAccount();
    // Set after the fixture is built, since the login itself needs its 200 answer.
    account.stub.Answer(400, R"({"error":"not enough gold"})");
    engine::log::CaptureSink log;
    server.ChangeGold(-30);
    account.fixture.Step(3);
    // 100 - 30 = 70: the refusal arrives after the balance has changed and doesn't roll it back.
    EXPECT_EQ(server.gold.Get(), 70);
    EXPECT_TRUE(log.Contains(engine::log::Level::Error, "ChangeGold HTTP Fehler: 400"));
    EXPECT_TRUE(log.Contains(engine::log::Level::Error, "not enough gold"));
    EXPECT_TRUE(log.Contains(R"({"userId":5,"amount":-30})"));
}

TEST(PlayerAccount, BotGoldAndAccountsWithoutOwnLoginNeverReachTheBackend) {
    AccountFixture account;
    engine::World& world = account.fixture.Server();
    net::NetworkServer& server = account.fixture.ServerManager().Server();
    // A bot as the bot spawner makes it: its record says so, whatever connection it has.
    engine::Object* botPlayer = world.Instantiate(game::PlayerTemplate::Name);
    server.Spawn(*botPlayer);
    botPlayer->Get<game::LobbyPlayer>()->isBot = true;
    engine::Object* unowned = world.Instantiate(game::PlayerTemplate::Name);
    server.Spawn(*unowned);
    // Taken after both spawns, so that a call caused by the two gold changes would show as a
    // difference.
    const int calls = account.stub.CallCount(GoldPath);
    engine::log::CaptureSink log;

    auto& botAccount = *botPlayer->Get<game::PlayerAccount>();
    int changes = 0;
    botAccount.onGoldChanged.Subscribe(&changes, [&] { ++changes; });
    botAccount.ChangeGold(15);
    unowned->Get<game::PlayerAccount>()->ChangeGold(15);
    account.fixture.Step(3);
    // A fresh account starts at 0, so 15 shows that gold still counts locally without a backend
    // call.
    EXPECT_EQ(botAccount.gold.Get(), 15);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(unowned->Get<game::PlayerAccount>()->gold.Get(), 15);
    EXPECT_EQ(account.stub.CallCount(GoldPath), calls);
    // Only the account without a login of its own got as far as the call.
    EXPECT_EQ(log.Count("ohne eigene Anmeldedaten"), 1);
}

TEST(PlayerAccount, ANameChangeRebuildsTheLobbyListAndRenamesTheObject) {
    AccountFixture account;
    auto& lobby = account.fixture.Client(0).CreateObject("LobbyScreen").Add<game::UILobby>();
    engine::Object* other = account.fixture.Server().Instantiate(game::PlayerTemplate::Name);
    // Set before spawning; the level comes back as "Lv3" in the object name checked at the end.
    other->Get<game::PlayerStats>()->level = 3;
    account.fixture.ServerManager().Server().Spawn(*other);
    const std::uint32_t netId = other->Get<net::NetworkIdentity>()->NetId();
    // Gives an empty string while the client has no copy yet, so rename can poll it from the first
    // frame.
    const auto clientName = [&] {
        net::NetworkIdentity* copy = account.fixture.ClientManager(0).Client().FindIdentity(netId);
        return copy ? copy->GetObject().Get<game::PlayerAccount>()->playerName.Get() : std::string();
    };
    // Writes the name on the server and steps until the client's copy shows it; false means it
    // didn't arrive.
    const auto rename = [&](const std::string& name) {
        other->Get<game::PlayerAccount>()->playerName = name;
        return account.fixture.StepUntil([&] { return clientName() == name; });
    };
    const auto rowName = [&] {
        for (const game::UILobby::Row& row : lobby.Rows()) {
            if (row.netId == netId) return row.name;
        }
        return std::string();
    };
    ASSERT_TRUE(rename("Bo"));
    // Read without a further step: the list has to be rebuilt by the time the new name is visible.
    EXPECT_EQ(rowName(), "Bo");
    account.fixture.Step(3);  // the copy's account finishes its start-up, which rebuilds once more

    // The list follows the name as it changes and is left alone while nothing changes.
    const int refreshes = lobby.ListRefreshCount();
    account.fixture.Step(20);
    EXPECT_EQ(lobby.ListRefreshCount(), refreshes);
    ASSERT_TRUE(rename("Mia"));
    EXPECT_EQ(rowName(), "Mia");

    // The match number gets five steps to reach the client before the rename, because the object
    // name is expected to contain it.
    other->Get<game::LobbyPlayer>()->currentMatchId = 2;
    account.fixture.Step(5);
    ASSERT_TRUE(rename("Rook"));
    net::NetworkIdentity* copy = account.fixture.ClientManager(0).Client().FindIdentity(netId);
    EXPECT_EQ(copy->GetObject().Name(), "Rook_Lv3_Match2_Id" + std::to_string(netId));
}

TEST(PlayerAccount, ClientWaitsForANameWithVisibleCharacters) {
    AccountFixture account;
    engine::World& world = account.fixture.Server();
    engine::Object* other = world.Instantiate(game::PlayerTemplate::Name);
    account.fixture.ServerManager().Server().Spawn(*other);
    auto& serverCopy = *other->Get<game::PlayerAccount>();
    // Three spaces are not empty, so a plain check for an empty string would let this name
    // through.
    serverCopy.playerName = std::string("   ");
    account.fixture.Step(5);
    net::NetworkIdentity* clientCopy =
        account.fixture.ClientManager(0).Client().FindIdentity(other->Get<net::NetworkIdentity>()->NetId());
    ASSERT_NE(clientCopy, nullptr);
    const auto& clientAccount = *clientCopy->GetObject().Get<game::PlayerAccount>();
    // Shows that the blank name did arrive, so the account is waiting because of its content and
    // not because of a delay.
    EXPECT_EQ(clientAccount.playerName.Get(), "   ");
    EXPECT_FALSE(clientAccount.IsInitialized());
    serverCopy.playerName = std::string("Bo");
    account.fixture.Step(5);
    EXPECT_TRUE(clientAccount.IsInitialized());
}

}  // namespace
