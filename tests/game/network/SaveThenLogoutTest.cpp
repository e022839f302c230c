/*
 * Checks what happens to a player's belongings and backend session when the player leaves, by
 * request, by a lost connection or because the server quits. The chain under test saves the bag,
 * then the equipment, and then forces the logout at the backend; a step that fails keeps the later
 * ones from running. Requests pass through a proxy that can fail or stall chosen paths and counts
 * the calls. Most tests join through LeaveGame, trigger one way of leaving, wait until the player
 * is gone, and then log in again to read what the backend stored.
 */
#include "engine/core/Object.hpp"
#include "engine/log/Log.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkManager.hpp"
#include "net/core/NetworkServer.hpp"
#include "net/core/NetworkTransform.hpp"

#include "game/lobby/LobbyPlayer.hpp"
#include "game/network/SaveThenLogout.hpp"
#include "game/player/NetworkEquipment.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/player/PlayerTemplate.hpp"

#include "tests/game/player/ItemsFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using engine::log::Level;
using testsupport::ItemsFixture;
using testsupport::TestAccount;

constexpr const char* StoredBag = R"({"items":[{"slotIndex":0,"itemId":5001,"amount":3},)"
                                  R"({"slotIndex":4,"itemId":13002,"amount":1}]})";
// In the order the backend answers it (by type).
constexpr const char* StoredEquipment = R"({"items":[{"equipmentType":0,"itemId":2002},)"
                                        R"({"equipmentType":2,"itemId":1001}]})";
constexpr const char* ForceLogoutPath = "/auth/force-logout/";

/// A player object without a bag.
void RegisterBaglessPlayer(engine::World& world) {
    // Registers the template under the name of the normal player, so a joining client gets this
    // object. It lacks just the bag among the parts that the saving needs; the equipment stays,
    // which lets a test tell the two messages about missing parts apart.
    net::RegisterNetworkTemplate(world, game::PlayerTemplate::Name, [](engine::Object& player) {
        player.Add<net::NetworkIdentity>();
        player.Add<net::NetworkTransform>();
        player.Add<game::Player>();
        player.Add<game::PlayerAccount>();
        player.Add<game::LobbyPlayer>();
        player.Add<game::NetworkEquipment>();
    });
}

struct LeaveGame {
    // The belongings are stored at the backend before the client joins, because the server loads
    // them from there on joining. The owner is created in the body, as it needs the finished
    // fixture.
    explicit LeaveGame(int clients = 1, std::function<void(engine::World&)> setup = {})
        : fixture(clients, std::move(setup)) {
        owner = fixture.CreateAccount("owner");
        EXPECT_TRUE(fixture.StoreBag(owner, StoredBag));
        EXPECT_TRUE(fixture.StoreEquipment(owner, StoredEquipment));
    }
    bool Join() { return fixture.ConnectAndLoad(0, owner); }
    // Dereferences the result directly, so the server world must contain the chain component.
    game::SaveThenLogout& Chain() { return *fixture.game->Server().FindFirst<game::SaveThenLogout>(); }
    void RequestLogout() { fixture.ClientPlayer(0)->Get<game::LobbyPlayer>()->CmdRequestLogout(); }
    void DropConnection() { fixture.game->ClientManager(0).StopClient(); }
    // Marks the server's player as being in a match by writing the id directly; no match is
    // started. Call it after joining, since there is no server player to look up before that.
    void EnterMatch() { fixture.ServerPlayer(owner.userId)->Get<game::LobbyPlayer>()->currentMatchId = 2; }
    [[nodiscard]] bool IsClientConnected() {
        net::NetworkContext& network = net::NetworkContext::Of(fixture.game->Client(0));
        // The active check comes first, so the client is asked for its state only while one is
        // running.
        return network.IsClientActive() && network.Client().IsConnected();
    }
    /// Until the server has let the player object go.
    bool AwaitGone() {
        // The two waits run in order: up to 2000 steps for the server to drop the player object,
        // which includes time for retried saves, and then up to 200 for the client to notice. The
        // second is skipped if the first times out.
        return fixture.StepUntil([&] { return fixture.ServerPlayer(owner.userId) == nullptr; }, 2000) &&
               fixture.StepUntil([&] { return !IsClientConnected(); }, 200);
    }
    int Calls(const char* path) { return fixture.proxy.Calls(path); }

    ItemsFixture fixture;
    TestAccount owner;
};

TEST(SaveThenLogout, RequestedLogoutSavesLogsOutAndClosesTheConnection) {
    LeaveGame game;
    ASSERT_TRUE(game.Join());
    game.fixture.ClientBag(0)->CmdSwapItems(0, 7);
    // Lets the swap reach the server before the logout begins, as the server's copy of the bag is
    // what gets saved.
    game.fixture.Step(10);
    engine::log::CaptureSink log;
    game.RequestLogout();
    ASSERT_TRUE(game.AwaitGone());
    game.fixture.Step(10);
    const std::string user = std::to_string(game.owner.userId);
    EXPECT_TRUE(log.Contains("[Disconnect] Speichere Inventory. UserId=" + user));
    EXPECT_TRUE(log.Contains("[Disconnect] Inventory erfolgreich gespeichert. UserId=" + user));
    EXPECT_TRUE(log.Contains("[Disconnect] Speichere Equipment. UserId=" + user));
    EXPECT_TRUE(log.Contains("[Disconnect] Equipment erfolgreich gespeichert. UserId=" + user));
    EXPECT_TRUE(log.Contains("[ForceLogout] User " + user + " erfolgreich ausgeloggt."));
    EXPECT_TRUE(log.Contains("[Logout] Daten gespeichert. UserId=" + user));
    EXPECT_TRUE(log.Contains("[Disconnect] User " + user + " wird getrennt."));
    // The logout closes the connection itself, and that disconnect runs into the chain again. It
    // finds the user marked as logged out and stops, so the backend is called only once. The mark
    // is used up by this, which is why IsLogoutCompleted is false below.
    EXPECT_TRUE(log.Contains("[Disconnect] UserId=" + user + " wurde bereits ausgeloggt."));
    EXPECT_FALSE(game.Chain().IsLogoutCompleted(game.owner.userId));
    EXPECT_EQ(game.Calls(ForceLogoutPath), 1);
    // The backend counts the user as gone: a new login is let in at once.
    ASSERT_TRUE(game.fixture.Relogin(game.owner));
    // The stack of item 5001 moved from slot 0 to slot 7, so it is now listed after slot 4.
    EXPECT_EQ(game.fixture.StoredBag(game.owner),
              R"({"items":[{"slotIndex":4,"itemId":13002,"amount":1},{"slotIndex":7,"itemId":5001,"amount":3}]})");
    EXPECT_EQ(game.fixture.StoredEquipment(game.owner), StoredEquipment);
}

// Leaving during a match costs the gear: item 5001 and both equipped items are gone from the
// backend, while item 13002 in slot 4 stays.
TEST(SaveThenLogout, ConnectionLostInAMatchSavesOnlyCosmeticsAndNoGear) {
    LeaveGame game;
    ASSERT_TRUE(game.Join());
    game.EnterMatch();
    game.DropConnection();
    ASSERT_TRUE(game.AwaitGone());
    game.fixture.Step(10);
    ASSERT_TRUE(game.fixture.Relogin(game.owner));
    EXPECT_EQ(game.fixture.StoredBag(game.owner), R"({"items":[{"slotIndex":4,"itemId":13002,"amount":1}]})");
    EXPECT_EQ(game.fixture.StoredEquipment(game.owner), R"({"items":[]})");
    EXPECT_EQ(game.Calls(ForceLogoutPath), 1);
}

TEST(SaveThenLogout, ConnectionLostInTheLobbySavesEverythingAsItIs) {
    LeaveGame game;
    ASSERT_TRUE(game.Join());
    engine::log::CaptureSink log;
    game.DropConnection();
    ASSERT_TRUE(game.AwaitGone());
    game.fixture.Step(10);
    EXPECT_TRUE(log.Contains("[Disconnect] Player disconnected: UserId=" + std::to_string(game.owner.userId)));
    ASSERT_TRUE(game.fixture.Relogin(game.owner));
    // Nothing was changed and no match was running, so the stored text must come back exactly as
    // it was put in.
    EXPECT_EQ(game.fixture.StoredBag(game.owner), StoredBag);
    EXPECT_EQ(game.fixture.StoredEquipment(game.owner), StoredEquipment);
    EXPECT_EQ(game.Calls("/inv/save"), 1);
    EXPECT_EQ(game.Calls(ForceLogoutPath), 1);
}

TEST(SaveThenLogout, LogoutDuringAMatchClearsMatchGearFirst) {
    LeaveGame game;
    ASSERT_TRUE(game.Join());
    game.EnterMatch();
    game.RequestLogout();
    ASSERT_TRUE(game.AwaitGone());
    game.fixture.Step(10);
    ASSERT_TRUE(game.fixture.Relogin(game.owner));
    EXPECT_EQ(game.fixture.StoredBag(game.owner), R"({"items":[{"slotIndex":4,"itemId":13002,"amount":1}]})");
    EXPECT_EQ(game.fixture.StoredEquipment(game.owner), R"({"items":[]})");
}

TEST(SaveThenLogout, BagNeverLoadedCountsAsSavedAndTheForcedLogoutRuns) {
    LeaveGame game;
    // Only the first bag request is answered with 401, and the bag then stays unloaded. The wait
    // below therefore looks at the equipment, which does load.
    game.fixture.proxy.Fail("/inv", {401});
    ASSERT_TRUE(game.fixture.Connect(0, game.owner));
    ASSERT_TRUE(
        game.fixture.StepUntil([&] { return game.fixture.ServerEquipment(game.owner.userId)->IsLoadedFromBackend(); }));
    game.DropConnection();
    ASSERT_TRUE(game.AwaitGone());
    game.fixture.Step(10);
    // An unloaded bag is empty on the server, and saving it would overwrite the stored one. The
    // chain skips both saves but still logs the user out, and the stored bag is compared at the
    // end.
    EXPECT_EQ(game.Calls("/inv/save"), 0);
    EXPECT_EQ(game.Calls("/equipment/save"), 0);
    EXPECT_EQ(game.Calls(ForceLogoutPath), 1);
    ASSERT_TRUE(game.fixture.Relogin(game.owner));
    EXPECT_EQ(game.fixture.StoredBag(game.owner), StoredBag);
}

TEST(SaveThenLogout, FailureTable) {
    struct Case {
        const char* name;
        const char* failingPath;
        bool isRequested;
        int equipmentSaves;
        int forcedLogouts;
        const char* logLine;
    };
    // A failed bag save allows neither an equipment save nor a forced logout. A failing equipment
    // save is tried three times in all and also blocks the logout. For a requested logout whose
    // forced logout fails once, the first run makes one equipment save and one failed call, and
    // the disconnect that follows repeats both successfully, giving 2 and 2. A lost connection has
    // no such second run, giving 1 and 1.
    const Case cases[] = {
        {"bag save failed, requested", "/inv/save", true, 0, 0, "[Disconnect] Equipment wird NICHT gespeichert."},
        {"bag save failed, lost", "/inv/save", false, 0, 0, "[Disconnect] Equipment wird NICHT gespeichert."},
        {"equipment save failed, requested", "/equipment/save", true, 3, 0,
         "[Disconnect] ForceLogout wird NICHT ausgeführt."},
        {"equipment save failed, lost", "/equipment/save", false, 3, 0,
         "[Disconnect] ForceLogout wird NICHT ausgeführt."},
        // The requested logout's own disconnect runs the chain once more, as a lost connection.
        {"forced logout failed, requested", ForceLogoutPath, true, 2, 2, "[ForceLogout] HTTP Fehler für User "},
        {"forced logout failed, lost", ForceLogoutPath, false, 1, 1, "[ForceLogout] HTTP Fehler für User "},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        LeaveGame game;
        ASSERT_TRUE(game.Join());
        // Wrapping one side in std::string compares the text; two plain char pointers would
        // compare addresses.
        if (test.failingPath == std::string(ForceLogoutPath)) {
            // The forced logout fails just once, so a second run of the chain can succeed, whereas
            // the save paths fail for good to use up their retries.
            game.fixture.proxy.Fail(ForceLogoutPath, {500});
        } else {
            game.fixture.proxy.FailAlways(test.failingPath, 500);
        }
        engine::log::CaptureSink log;
        if (test.isRequested) {
            game.RequestLogout();
        } else {
            game.DropConnection();
        }
        ASSERT_TRUE(game.AwaitGone());
        // The extra 200 steps let late retries or a repeated chain show up in the call counts.
        game.fixture.Step(200);
        EXPECT_EQ(game.Calls("/equipment/save"), test.equipmentSaves);
        EXPECT_EQ(game.Calls(ForceLogoutPath), test.forcedLogouts);
        EXPECT_TRUE(log.Contains(Level::Error, test.logLine));
        EXPECT_FALSE(game.IsClientConnected());
        EXPECT_FALSE(game.Chain().IsLogoutCompleted(game.owner.userId));
        EXPECT_TRUE(game.fixture.game->ServerManager().Server().Connections().empty());
    }
}

TEST(SaveThenLogout, MissingBagComponentForcesTheLogoutWithoutSaving) {
    for (const bool isRequested : {true, false}) {
        SCOPED_TRACE(isRequested ? "requested" : "lost");
        LeaveGame game(1, RegisterBaglessPlayer);
        ASSERT_TRUE(game.fixture.Connect(0, game.owner));
        // There is no bag to wait for, so a fixed number of steps stands in for the loading.
        game.fixture.Step(20);
        engine::log::CaptureSink log;
        if (isRequested) {
            game.RequestLogout();
        } else {
            game.DropConnection();
        }
        ASSERT_TRUE(game.AwaitGone());
        game.fixture.Step(10);
        const std::string user = std::to_string(game.owner.userId);
        if (isRequested) {
            EXPECT_TRUE(log.Contains(Level::Error, "[Logout] Inventory oder Equipment fehlt. UserId=" + user));
        } else {
            EXPECT_TRUE(log.Contains(Level::Warning, "[Disconnect] PlayerInventory fehlt. UserId=" + user));
            // The equipment is present on this player, so only the bag may be reported as missing.
            EXPECT_FALSE(log.Contains("[Disconnect] NetworkEquipment fehlt."));
        }
        EXPECT_EQ(game.Calls("/inv/save"), 0);
        EXPECT_EQ(game.Calls("/equipment/save"), 0);
        // Without a bag there is nothing to save, but the user must still be released at the
        // backend, otherwise the session would stay open.
        EXPECT_EQ(game.Calls(ForceLogoutPath), 1);
        EXPECT_FALSE(game.IsClientConnected());
    }
}

TEST(SaveThenLogout, RepeatedLogoutRequestIsIgnored) {
    LeaveGame game;
    ASSERT_TRUE(game.Join());
    game.fixture.proxy.Fail("/inv/save", {503});  // keeps the first logout busy for a second
    engine::log::CaptureSink log;
    net::NetworkConnection* connection = game.fixture.game->ServerManager().Server().Connections().front();
    auto* account = game.fixture.ServerPlayer(game.owner.userId)->Get<game::PlayerAccount>();
    // Called on the chain directly, so that both requests arrive with the same connection and
    // account and a known gap of five steps between them.
    game.Chain().StartLogout(connection, account);
    game.fixture.Step(5);
    game.Chain().StartLogout(connection, account);
    EXPECT_TRUE(log.Contains(Level::Warning, "[Logout] Logout läuft bereits – Anfrage ignoriert."));
    ASSERT_TRUE(game.AwaitGone());
    game.fixture.Step(10);
    // The two bag saves are the one answered with 503 and its retry. A second chain would also
    // have raised the equipment and logout counts above 1.
    EXPECT_EQ(game.Calls("/inv/save"), 2);
    EXPECT_EQ(game.Calls("/equipment/save"), 1);
    EXPECT_EQ(game.Calls(ForceLogoutPath), 1);
}

TEST(SaveThenLogout, ConnectionLostWhileARequestedLogoutSavesEndsItAsALostConnection) {
    LeaveGame game;
    ASSERT_TRUE(game.Join());
    game.fixture.proxy.Fail("/inv/save", {503});
    game.RequestLogout();
    // Waits for the first save to reach the proxy, so the connection is cut while the requested
    // logout is still busy.
    ASSERT_TRUE(game.fixture.StepUntil([&] { return game.Calls("/inv/save") == 1; }));
    game.DropConnection();
    ASSERT_TRUE(game.AwaitGone());
    game.fixture.Step(10);
    // One save was answered with 503 and one more went through; a single forced logout follows,
    // although two ways of leaving overlapped.
    EXPECT_EQ(game.Calls("/inv/save"), 2);
    EXPECT_EQ(game.Calls(ForceLogoutPath), 1);
    EXPECT_FALSE(game.Chain().IsLogoutCompleted(game.owner.userId));
    EXPECT_TRUE(game.fixture.game->ServerManager().Server().Connections().empty());
}

TEST(SaveThenLogout, NewConnectionOfAUserStillLeavingIsRefusedUntilTheChainEnds) {
    LeaveGame game;
    ASSERT_TRUE(game.Join());
    // Two failed saves keep the chain busy long enough for the same user to try to connect again
    // in the meantime.
    game.fixture.proxy.Fail("/inv/save", {503, 503});  // the chain saves for two seconds
    game.DropConnection();
    ASSERT_TRUE(game.fixture.StepUntil([&] { return game.Calls("/inv/save") == 1; }));
    engine::log::CaptureSink log;
    // The backend session is still alive: only the server can tell that its user is leaving.
    ASSERT_TRUE(game.fixture.game->StartClient(0, game.owner.token, game.owner.sessionId));
    int mostPlayers = 0;
    // Keeps the highest number of accounts with this user id seen on the server. It runs after
    // every step, so a second player that exists only briefly is caught as well.
    const auto countPlayers = [&] {
        int players = 0;
        for (auto* account : game.fixture.game->Server().FindAll<game::PlayerAccount>()) {
            if (account->userId.Get() == game.owner.userId) ++players;
        }
        mostPlayers = std::max(mostPlayers, players);
    };
    ASSERT_TRUE(game.fixture.StepUntil([&] {
        countPlayers();
        return game.Calls(ForceLogoutPath) == 1;
    }));
    // Goes on counting for 20 steps after the forced logout, in case a late second player appears
    // once the chain ends.
    for (int frame = 0; frame < 20; ++frame) {
        game.fixture.Step();
        countPlayers();
    }
    EXPECT_FALSE(game.IsClientConnected());
    // The one account is that of the leaving player; the new connection never got a player with
    // this id.
    EXPECT_EQ(mostPlayers, 1);
    EXPECT_TRUE(log.Contains(Level::Warning, "[Auth] User " + std::to_string(game.owner.userId) + " meldet sich noch ab"));
    EXPECT_TRUE(log.Contains(Level::Error, "Auth Failed: Login could not be verified."));
    EXPECT_EQ(game.Calls(ForceLogoutPath), 1);
    // Once it ended, the user comes back with a fresh login.
    ASSERT_TRUE(game.fixture.Relogin(game.owner));
    ASSERT_TRUE(game.fixture.Connect(0, game.owner));
}

TEST(SaveThenLogout, LeavingBeforeTheAccountArrivedLogsOutTheVerifiedUser) {
    for (const bool isRequested : {true, false}) {
        SCOPED_TRACE(isRequested ? "requested" : "lost");
        LeaveGame game;
        net::NetworkServer& server = game.fixture.game->ServerManager().Server();
        ASSERT_TRUE(game.fixture.game->StartClient(0, game.owner.token, game.owner.sessionId));
        // The player object is there; the client has not asked for its account yet.
        ASSERT_TRUE(game.fixture.StepUntil(
            [&] { return !server.Connections().empty() && server.Connections().front()->identity.Get(); }));
        net::NetworkConnection* connection = server.Connections().front();
        auto* account = connection->identity->GetObject().Get<game::PlayerAccount>();
        // The account still carries user id 0, so the chain has to take the id from the data
        // verified for the connection.
        ASSERT_EQ(account->userId.Get(), 0);
        if (isRequested) {
            game.Chain().StartLogout(connection, account);
        } else {
            game.DropConnection();
        }
        // Waits on the connections instead of AwaitGone, whose lookup goes by user id while this
        // account still has 0.
        ASSERT_TRUE(game.fixture.StepUntil([&] { return server.Connections().empty() && !game.IsClientConnected(); }));
        game.fixture.Step(10);
        EXPECT_EQ(game.Calls(ForceLogoutPath), 1);
        // The backend let the right user go.
        EXPECT_TRUE(game.fixture.Relogin(game.owner));
    }
}

TEST(SaveThenLogout, QuitLogsEveryoneOutWithoutSaving) {
    ItemsFixture fixture(3);
    std::vector<TestAccount> accounts;
    for (int i = 0; i < 3; ++i) {
        accounts.push_back(fixture.CreateAccount("player" + std::to_string(i)));
        ASSERT_TRUE(fixture.ConnectAndLoad(static_cast<std::size_t>(i), accounts.back()));
    }
    fixture.proxy.Fail(ForceLogoutPath, {500});
    engine::log::CaptureSink log;
    fixture.game->Server().Quit();
    // Checked directly after Quit without another step, so the calls must be finished when Quit
    // returns. The first of the three gets the 500 and is not repeated, leaving one failure and
    // two successes in the log. The failure must not stop the remaining logouts.
    EXPECT_EQ(fixture.proxy.Calls(ForceLogoutPath), 3);
    EXPECT_EQ(fixture.proxy.Calls("/inv/save"), 0);
    EXPECT_EQ(fixture.proxy.Calls("/equipment/save"), 0);
    EXPECT_EQ(log.Count("[Shutdown] ForceLogout für User "), 1);
    EXPECT_EQ(log.Count(" beim Backend ausgeloggt."), 2);
}

TEST(SaveThenLogout, QuitWaitsAtMostThreeSecondsForEachForcedLogout) {
    ItemsFixture fixture;
    const TestAccount owner = fixture.CreateAccount("owner");
    ASSERT_TRUE(fixture.ConnectAndLoad(0, owner));
    // The answer is held back for 3.5 seconds, longer than the 3 seconds that quitting waits for
    // it, so the call must be reported as failed.
    fixture.proxy.Stall(ForceLogoutPath, 3500);
    engine::log::CaptureSink log;
    fixture.game->Server().Quit();
    EXPECT_TRUE(log.Contains(Level::Warning,
                             "[Shutdown] ForceLogout für User " + std::to_string(owner.userId) + " fehlgeschlagen: "));
}

}  // namespace
