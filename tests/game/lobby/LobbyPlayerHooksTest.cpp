/*
 * Checks what a change to a player's lobby record sets off on a dedicated server, on a client that
 * watches another player, and on a host. LobbyGame supplies the first two, and HostGame adds a
 * host on its own in-memory network, logged in at the same backend. The tests write to the record
 * that holds authority, step the simulations so the change can travel, then read the effects from
 * the lobby screen, the match event, the log or the bag. Stepping one game doesn't move the other,
 * so tests with a host step both.
 */
#include "engine/log/Log.hpp"

#include "net/core/NetworkManager.hpp"
#include "net/transport/MemoryNetwork.hpp"
#include "net/transport/MemoryTransport.hpp"

#include "game/network/ClientSession.hpp"
#include "engine/web/WebClient.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/scenes/Bootstrap.hpp"
#include "game/scenes/LobbySceneBuilder.hpp"
#include "game/ui/UIManager.hpp"

#include "tests/game/lobby/LobbyGame.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using game::GameMode;
using game::LobbyPlayer;
using lobbytest::LobbyGame;

/// A host (server and client in one World) of the game's lobby scene, logged in at `backend`.
class HostGame {
public:
    HostGame(test::BackendFixture& backend, const std::string& name)
        : network(std::make_unique<net::MemoryNetwork>(net::MemoryNetworkDef{.clock = [this] { return now; }})) {
        game::GameOptions options;
        options.backendUrl = backend.BaseUrl();
        options.makeTransport = [this] { return std::make_unique<net::MemoryTransport>(*network); };
        game::Bootstrap(world, options);
        LobbyGame::AddStandIns(world, options);
        world.Start(game::LobbySceneBuilder::SceneName);
        backend.CreateUser(name, LobbyGame::Password);
        const auto login = testsupport::LoginToBackend(backend.BaseUrl(), name, LobbyGame::Password);
        // Without a login the host is never started. Local() then stays null, and the tests stop
        // at their null check after 200 steps.
        if (!login) return;
        game::ClientSession::Of(world).jwtToken = login->token;
        game::ClientSession::Of(world).sessionId = login->sessionId;
        world.FindFirst<net::NetworkManager>()->StartHost();
    }

    // Backend replies take real time while the game clock is moved by hand, so running requests
    // are finished first. Otherwise 200 steps, only 4 seconds of game time, could run out before a
    // reply arrives. The 10 second limit keeps a hanging request from blocking the step forever.
    void Step() {
        if (auto* web = world.FindService<engine::web::WebClient>()) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (web->RunningCount() > 0 && std::chrono::steady_clock::now() < deadline) {
                web->Poll();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        // The network reads this value through its clock lambda, so it advances by the same 0.02
        // seconds as the world.
        now += 0.02;
        world.Step(0.02);
    }

    // Null until the host's own player exists, so callers step until it returns a record.
    [[nodiscard]] LobbyPlayer* Local() {
        net::NetworkIdentity* local = net::NetworkContext::Of(world).Client().LocalPlayer();
        return local ? local->GetObject().Get<LobbyPlayer>() : nullptr;
    }

    // The member order is needed: the network's clock reads now, and the world's transports refer
    // to the network. Destruction runs in reverse, so the world goes before both.
    double now = 0.0;
    std::unique_ptr<net::MemoryNetwork> network;
    engine::World world;
};

enum class Side { DedicatedServer, Client, Host };

// One expected outcome of the same five writes, seen from one side.
struct HookCase {
    const char* name;
    Side side;
    /// At least this many list refreshes (one per hooked variable); none where no hook runs.
    int listRefreshes;
    // The sum over the events: 1 for entering a match and 100 for leaving one. So 1 means exactly
    // one entry and no exit, and 0 means no event.
    int matchEvents;
    // Only the host writes its own player's record. Client 1 sees alice become ready, which must
    // not change the look of its own ready state.
    bool isReadyLookShown;
};

class LobbyPlayerHooks : public ::testing::TestWithParam<HookCase> {};

// The server of `game` runs without a client; client 1 watches client 0's record; the host
// writes its own record.
TEST_P(LobbyPlayerHooks, RunOnlyWhereAClientIsActive) {
    const HookCase& testCase = GetParam();
    LobbyGame game({"alice", "bob"});
    ASSERT_TRUE(game.ConnectAll());
    std::unique_ptr<HostGame> host;
    if (testCase.side == Side::Host) {
        host = std::make_unique<HostGame>(game.Backend(), "hana");
        for (int i = 0; i < 200 && !host->Local(); ++i) host->Step();
        ASSERT_NE(host->Local(), nullptr);
    }
    engine::World* observer = nullptr;
    LobbyPlayer* written = nullptr;
    LobbyPlayer* watched = nullptr;
    switch (testCase.side) {
        case Side::DedicatedServer:
            observer = &game.ServerWorld();
            // AddStandIns skips headless worlds, so the server gets a lobby screen by hand. With a
            // screen to count on, zero refreshes show that the hooks stayed quiet.
            observer->Build("LobbyScreen", [](engine::Object& object) { object.Add<game::UILobby>(); });
            written = watched = &game.OnServer(0);
            break;
        case Side::Client:
            observer = &game.ClientWorld(1);
            // The only case where the written and the watched record differ: the server's copy is
            // changed and client 1's copy has to follow over the network.
            written = &game.OnServer(0);
            watched = game.SeenBy(1, 0);
            break;
        case Side::Host:
            observer = &host->world;
            written = watched = host->Local();
            break;
    }
    ASSERT_NE(watched, nullptr);
    game::UILobby& lobby = *game::UILobby::Instance(*observer);
    const int refreshesBefore = lobby.ListRefreshCount();
    int matchEvents = 0;
    watched->OnMatchStateChanged.Subscribe(&matchEvents, [&](bool inMatch) { matchEvents += inMatch ? 1 : 100; });
    engine::log::CaptureSink log;

    written->isReady = true;
    written->SelectedMode = GameMode::Deathmatch;
    written->partnerNetId = 77u;
    written->currentMatchId = 3;
    written->isBot = true;
    for (int i = 0; i < 10; ++i) {
        game.Step();
        if (host) host->Step();
    }

    // Proves the write reached the watched record; otherwise the zero counts could just mean that
    // nothing arrived.
    EXPECT_EQ(watched->currentMatchId.Get(), 3);
    const int refreshes = lobby.ListRefreshCount() - refreshesBefore;
    if (testCase.listRefreshes == 0) {
        EXPECT_EQ(refreshes, 0);
    } else {
        // A lower bound, since the screen may also refresh for other reasons; only the server case
        // can ask for an exact zero.
        EXPECT_GE(refreshes, testCase.listRefreshes);
    }
    EXPECT_EQ(matchEvents, testCase.matchEvents);
    EXPECT_EQ(lobby.IsReadyShown(), testCase.isReadyLookShown);
    EXPECT_FALSE(log.Contains("[GameMode] UILobby.Instance == NULL"));
}

// The generator names each instance after its case, so a failure reads as Host or Client and not
// as an index.
INSTANTIATE_TEST_SUITE_P(Sides, LobbyPlayerHooks,
                         ::testing::Values(HookCase{"DedicatedServer", Side::DedicatedServer, 0, 0, false},
                                           HookCase{"Client", Side::Client, 3, 1, false},
                                           HookCase{"Host", Side::Host, 3, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LobbyPlayerHooks, ModeChangeWithoutLobbyScreenWarns) {
    LobbyGame game({"alice", "bob"});
    ASSERT_TRUE(game.ConnectAll());
    // The screen is removed and a step run before the log capture begins, so the capture covers
    // the mode change alone.
    game.ClientWorld(1).Destroy(game.Lobby(1).GetObject());
    game.Step();
    engine::log::CaptureSink log;
    game.OnServer(0).SelectedMode = GameMode::TeamDeathmatch;
    ASSERT_TRUE(game.StepUntil([&] { return game.SeenBy(1, 0)->SelectedMode.Get() == GameMode::TeamDeathmatch; }));
    EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "[GameMode] UILobby.Instance == NULL"));
}

// The host's own reset of the gear on the way back to the lobby runs from the hook, where the
// match HUD exists; a dedicated server never runs it.
TEST(LobbyPlayerHooks, ReturnToTheLobbyEmptiesTheBagOnAHostOnly) {
    constexpr int StarterWeapon = 2001;
    LobbyGame game({"alice"});
    ASSERT_TRUE(game.ConnectAll());
    HostGame host(game.Backend(), "hana");
    for (int i = 0; i < 200 && !host.Local(); ++i) host.Step();
    ASSERT_NE(host.Local(), nullptr);
    // AddStandIns builds only the lobby screen and the toast line, so the host gets its UIManager
    // here. The dedicated server is left without one.
    host.world.Build("UIManager", [](engine::Object& object) { object.Add<game::UIManager>(); });

    game::PlayerInventory& hostInventory = *host.Local()->GetObject().Get<game::PlayerInventory>();
    game::PlayerInventory& serverInventory = *game.OnServer(0).GetObject().Get<game::PlayerInventory>();
    // Both inventories finish loading first, since a load that ends later could replace the item
    // placed below.
    for (int i = 0; i < 200 && !(hostInventory.IsLoadedFromBackend() && serverInventory.IsLoadedFromBackend()); ++i) {
        host.Step();
        game.Step();
    }
    game::InventorySO& hostBag = hostInventory.InventoryData();
    game::InventorySO& serverBag = serverInventory.InventoryData();
    hostBag.SetItemAt(0, StarterWeapon, 1);
    serverBag.SetItemAt(0, StarterWeapon, 1);
    // Both records enter match 3 first, so that the later -1 is a real change from a match back to
    // the lobby.
    for (LobbyPlayer* record : {host.Local(), &game.OnServer(0)}) record->currentMatchId = 3;
    for (int i = 0; i < 5; ++i) {
        host.Step();
        game.Step();
    }
    for (LobbyPlayer* record : {host.Local(), &game.OnServer(0)}) record->currentMatchId = -1;
    for (int i = 0; i < 5; ++i) {
        host.Step();
        game.Step();
    }
    // Both records went through the same writes, so the difference comes from where they live: the
    // host's slot 0 is emptied and the server keeps its item.
    EXPECT_TRUE(hostBag.GetItemAt(0).IsEmpty());
    EXPECT_EQ(serverBag.GetItemAt(0).itemID, StarterWeapon);
}

}  // namespace
