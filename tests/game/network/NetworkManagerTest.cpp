/*
 * Runs the game's network manager in engine worlds and checks what it sets up on waking, whom it
 * lets in, where it places players and how it tells a login screen about connects and disconnects.
 * The waking tests build a world directly, while tests with remote clients use GameFixture, which
 * is stepped until a condition holds. Those that log in create users in a BackendFixture, trade
 * name and password for a token and session id, and hand both to StartClient. Log sinks are opened
 * before the action under test, because they have to exist when the message is written.
 */
#include "engine/core/Object.hpp"
#include "engine/log/Log.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"
#include "net/crypto/EncryptedTransport.hpp"
#include "net/transport/EnetTransport.hpp"
#include "net/transport/MemoryNetwork.hpp"
#include "net/transport/MemoryTransport.hpp"

#include "game/lobby/LobbySpawn.hpp"
#include "game/network/CustomNetworkManager.hpp"
#include "game/network/JwtAuthenticator.hpp"
#include "game/network/LoginManager.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/scenes/Bootstrap.hpp"
#include "game/scenes/LobbySceneBuilder.hpp"

#include "tests/game/network/RecordingView.hpp"
#include "tests/support/BackendFixture.hpp"
#include "tests/support/GameFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using testsupport::GameFixture;

// Nothing is configured by the test itself, so the authenticator, send rate and transport found
// here are those that the bootstrapped lobby scene and the waking manager installed.
TEST(CustomNetworkManager, WakesWithAuthenticatorTimeoutSendRateAndEncryption) {
    engine::log::CaptureSink log;
    engine::World world;
    game::Bootstrap(world, {});
    world.Start(game::LobbySceneBuilder::SceneName);
    auto* manager = world.FindFirst<game::CustomNetworkManager>();
    ASSERT_NE(manager, nullptr);
    EXPECT_NE(dynamic_cast<game::JwtAuthenticator*>(manager->authenticator), nullptr);
    EXPECT_EQ(log.Count("[Auth] JwtAuthenticator eingehängt."), 1);
    EXPECT_EQ(manager->sendRate, 50);
    // Waking leaves the manager with an encrypting wrapper around its transport, so the timeout
    // has to be read from Inner().
    auto* encrypted = dynamic_cast<net::EncryptedTransport*>(manager->GetTransport());
    ASSERT_NE(encrypted, nullptr);
    EXPECT_EQ(encrypted->Inner().TimeoutMs(), game::CustomNetworkManager::ConnectionTimeoutMs);
    EXPECT_TRUE(log.Contains("[Encryption] Verbindung zum Spielserver wird verschlüsselt."));
}

TEST(CustomNetworkManager, WakeReplacesTheSendRateAndOnlyTheUdpTransportsTimeout) {
    struct Case {
        const char* name;
        bool isUdp;
        std::uint32_t timeoutAfterWake;
    };
    const Case cases[] = {{"udp", true, game::CustomNetworkManager::ConnectionTimeoutMs}, {"other", false, 1234}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        net::MemoryNetwork network;
        engine::World world;
        // The odd values 7 and 1234 are set inside the builder, before the manager wakes. The
        // checks right after Build find them replaced, which shows that waking has already
        // happened by then. For the "other" case the timeout must still be 1234, while the send
        // rate is replaced in both cases.
        world.Build("NetworkManager", [&](engine::Object& object) {
            auto& manager = object.Add<game::CustomNetworkManager>();
            manager.sendRate = 7;
            std::unique_ptr<net::Transport> transport;
            if (test.isUdp) {
                transport = std::make_unique<net::EnetTransport>();
            } else {
                transport = std::make_unique<net::MemoryTransport>(network);
            }
            transport->SetTimeoutMs(1234);
            manager.SetTransport(std::move(transport));
        });
        auto* manager = world.FindFirst<game::CustomNetworkManager>();
        EXPECT_EQ(manager->sendRate, game::CustomNetworkManager::SendRate);
        // The wrapper is expected around both kinds of transport; only the timeout differs between
        // the cases.
        auto* encrypted = dynamic_cast<net::EncryptedTransport*>(manager->GetTransport());
        ASSERT_NE(encrypted, nullptr);
        EXPECT_EQ(encrypted->Inner().TimeoutMs(), test.timeoutAfterWake);
    }
}

TEST(CustomNetworkManager, AuthenticatorAlreadySetLogsNothingAboutIt) {
    engine::log::CaptureSink log;
    engine::World world;
    world.Build("NetworkManager", [](engine::Object& object) {
        auto& authenticator = object.Add<game::JwtAuthenticator>();
        object.Add<game::CustomNetworkManager>().authenticator = &authenticator;
    });
    // Both the message about attaching an authenticator and the error about a missing one contain
    // this word, so one check rules out both.
    EXPECT_FALSE(log.Contains("JwtAuthenticator"));
}

TEST(CustomNetworkManager, WithoutAuthenticatorLogsTheErrorAndRefusesEveryConnection) {
    engine::log::CaptureSink log;
    // Registers a scene under the lobby's name that holds just a manager, with no authenticator to
    // find. The options are captured by copy because the scene builder can run after this setup
    // call has returned, when the reference parameter may no longer be valid.
    const auto bareLobby = [](engine::World& world, const game::GameOptions& options) {
        world.RegisterScene(game::LobbySceneBuilder::SceneName, [options](engine::World& target) {
            target.Build("NetworkManager", [&options](engine::Object& object) {
                auto& manager = object.Add<game::CustomNetworkManager>();
                manager.port = options.port;
                manager.SetTransport(options.makeTransport());
            });
        });
    };
    GameFixture fixture({.clientCount = 0, .backendUrl = {}, .setup = bareLobby});
    EXPECT_TRUE(log.Contains(engine::log::Level::Error,
                             "[Auth] Kein JwtAuthenticator gefunden – Verbindungen werden nicht geprüft!"));
    ASSERT_TRUE(fixture.StartServer());
    testsupport::RawClient client(fixture);
    ASSERT_TRUE(client.Connect());
    // The fixture has no client worlds here, so the raw client is polled by hand on each pass;
    // otherwise it would not notice that the server dropped it.
    ASSERT_TRUE(fixture.StepUntil([&] {
        client.Poll();
        return client.WasDisconnected();
    }));
    fixture.Step();
    EXPECT_TRUE(fixture.ServerManager().Server().Connections().empty());
    // Refusing a connection must not bring the server down: the connection list is empty, yet the
    // server goes on running.
    EXPECT_TRUE(fixture.ServerManager().Server().IsActive());
}

TEST(CustomNetworkManager, WithoutStartPositionThePlayerIsPlacedAroundTheOrigin) {
    test::BackendFixture backend;
    ASSERT_GT(backend.CreateUser("mia", "correct horse"), 0);
    const auto login = testsupport::LoginToBackend(backend.BaseUrl(), "mia", "correct horse");
    ASSERT_TRUE(login);
    const auto withoutStart = [](engine::World& world, const game::GameOptions&) {
        world.AddStartupHook(engine::StartupStage::AfterFirstScene, [](engine::World& target) {
            // Removes the start positions and moves the lobby spawn to (5, 5). A player placed
            // around the spawn object would then end up away from zero, so a result of exactly (0,
            // 0) can be told apart from it.
            for (auto* start : target.FindAll<net::NetworkStartPosition>()) target.Destroy(start->GetObject());
            if (auto* spawn = target.FindFirst<game::LobbySpawn>()) spawn->GetObject().SetPosition({5.0f, 5.0f, 0.0f});
        });
    };
    GameFixture fixture({.clientCount = 1, .backendUrl = backend.BaseUrl(), .setup = withoutStart});
    fixture.Step();
    // Precondition of the test: with a start position left over, the placement below would say
    // nothing about the fallback.
    ASSERT_FALSE(fixture.ServerManager().HasStartPositions());
    ASSERT_TRUE(fixture.StartServer());
    ASSERT_TRUE(fixture.StartClient(0, login->token, login->sessionId));
    ASSERT_TRUE(fixture.StepUntil([&] { return fixture.ClientManager(0).Client().LocalPlayer() != nullptr; }));
    // With a single client, the front connection is that client's, and its identity is the player
    // object on the server.
    const auto* player = fixture.ServerManager().Server().Connections().front()->identity.Get();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetObject().Position().x, 0.0f);
    EXPECT_EQ(player->GetObject().Position().y, 0.0f);
}

TEST(CustomNetworkManager, LoggedInClientIsAuthenticatedSpawnedAtAFreeSpotAndGetsItsAccountOnce) {
    test::BackendFixture backend;
    const std::int64_t firstId = backend.CreateUser("mia", "correct horse");
    const std::int64_t secondId = backend.CreateUser("bob", "battery staple");
    ASSERT_GT(firstId, 0);
    const auto first = testsupport::LoginToBackend(backend.BaseUrl(), "mia", "correct horse");
    const auto second = testsupport::LoginToBackend(backend.BaseUrl(), "bob", "battery staple");
    ASSERT_TRUE(first && second);
    engine::log::CaptureSink log;
    GameFixture fixture({.clientCount = 2, .backendUrl = backend.BaseUrl()});
    ASSERT_TRUE(fixture.StartServer());
    ASSERT_TRUE(fixture.StartClient(0, first->token, first->sessionId));
    ASSERT_TRUE(fixture.StartClient(1, second->token, second->sessionId));
    int initialisedCount = 0;
    // Gives null until the client has its local player, so the wait below can call it from the
    // first step on.
    const auto accountOf = [&](std::size_t index) -> game::PlayerAccount* {
        net::NetworkIdentity* player = fixture.ClientManager(index).Client().LocalPlayer();
        return player ? player->GetObject().Get<game::PlayerAccount>() : nullptr;
    };
    ASSERT_TRUE(fixture.StepUntil([&] {
        game::PlayerAccount* account = accountOf(0);
        // Subscribing inside the wait hooks in as soon as the account object appears, because a
        // handler added after initialisation would miss the event. Each pass subscribes again
        // under the same key, the address of initialisedCount, and the expected count of 1 relies
        // on a repeated key not adding a second call.
        if (account) account->onAccountInitialized.Subscribe(&initialisedCount, [&] { ++initialisedCount; });
        return account && accountOf(1) && account->IsInitialized() && accountOf(1)->IsInitialized();
    }));
    // A few more steps give an unwanted second notification time to arrive before the count is
    // checked.
    fixture.Step(5);

    EXPECT_TRUE(log.Contains("Sending JWT Token"));
    EXPECT_TRUE(log.Contains("Client Auth Success"));
    EXPECT_TRUE(log.Contains(fmt::format("[Auth] User {} (mia) angemeldet.", firstId)));
    EXPECT_TRUE(log.Contains(fmt::format("[Auth] User {} (bob) angemeldet.", secondId)));
    const game::PlayerAccount& account = *accountOf(0);
    EXPECT_EQ(account.userId.Get(), firstId);
    EXPECT_EQ(account.playerName.Get(), "mia");
    EXPECT_EQ(account.wonMatches.Get(), first->wonMatches);
    EXPECT_EQ(account.gold.Get(), first->gold);
    EXPECT_EQ(initialisedCount, 1);

    // Both on the grid, away from each other, off the walls.
    const engine::Vec3 a = fixture.ClientManager(0).Client().LocalPlayer()->GetObject().Position();
    const engine::Vec3 b = fixture.ClientManager(1).Client().LocalPlayer()->GetObject().Position();
    // Snapping a coordinate that already lies on the grid returns it unchanged, so equality with
    // its own snapped value proves that it is on the grid.
    EXPECT_EQ(a.x, game::LobbySpawn::Snap(a.x));
    EXPECT_EQ(b.y, game::LobbySpawn::Snap(b.y));
    EXPECT_GE(std::hypot(a.x - b.x, a.y - b.y), game::LobbySpawn::DefaultGoodDistance);

    // A repeated request changes nothing and notifies nobody again.
    accountOf(0)->CmdInitAccount();
    // The command has to travel to the server and any answer back, so the world is stepped before
    // the count is compared again.
    fixture.Step(10);
    EXPECT_EQ(initialisedCount, 1);
    EXPECT_FALSE(log.Contains("[Account]"));
}

TEST(CustomNetworkManager, ConnectAndDisconnectFindTheLoginScreenWithoutALoginManager) {
    test::BackendFixture backend;
    ASSERT_GT(backend.CreateUser("mia", "correct horse"), 0);
    const auto login = testsupport::LoginToBackend(backend.BaseUrl(), "mia", "correct horse");
    ASSERT_TRUE(login);
    GameFixture fixture({.clientCount = 1, .backendUrl = backend.BaseUrl()});
    auto& screen = fixture.Client(0).CreateObject("LoginScreen").Add<testsupport::RecordingView>();
    // Makes sure that the screen is reached by the network manager's own lookup and not through a
    // login manager.
    ASSERT_EQ(fixture.Client(0).FindFirst<game::LoginManager>(), nullptr);
    ASSERT_TRUE(fixture.StartServer());
    ASSERT_TRUE(fixture.StartClient(0, login->token, login->sessionId));
    ASSERT_TRUE(fixture.StepUntil([&] { return screen.lobbyShown == 1; }));
    // Checked before the server stops, so that the single ShowLogin call awaited below can only
    // come from the disconnect.
    EXPECT_EQ(screen.loginShown, 0);
    fixture.ServerManager().StopServer();
    ASSERT_TRUE(fixture.StepUntil([&] { return screen.loginShown == 1; }));
}

// A host runs server and client in one world, and its own client is connection 0. This scene has
// no authenticator, so no verified account data is stored for that connection, and asking for the
// account ends in an error and a disconnect.
TEST(PlayerAccount, HostClientWithoutVerifiedDataIsDisconnectedWhenItAsksForItsAccount) {
    engine::log::CaptureSink log;
    engine::World world;
    game::Bootstrap(world, {});
    world.RegisterScene("Bare", [](engine::World& target) {
        target.Build("NetworkManager", [](engine::Object& object) {
            object.Add<game::CustomNetworkManager>().playerTemplate = "Player";
        });
    });
    world.Start("Bare");
    auto* manager = world.FindFirst<game::CustomNetworkManager>();
    ASSERT_TRUE(manager->StartHost());
    // 30 steps of 0.02 come to 0.6 seconds of game time, in which the host's player asks for its
    // account and is dropped.
    for (int i = 0; i < 30; ++i) world.Step(0.02);
    EXPECT_TRUE(
        log.Contains(engine::log::Level::Error, "[Account] Keine geprüften Kontodaten für Verbindung 0 – trenne."));
    EXPECT_EQ(manager->Server().FindConnection(0), nullptr);
}

}  // namespace
