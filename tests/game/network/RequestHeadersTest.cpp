// The credential headers of the client's heartbeat and the server's forced logout, as the backend
// receives them.
#include "engine/core/Object.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"

#include "game/lobby/LobbyPlayer.hpp"
#include "game/network/LoginCache.hpp"
#include "game/network/LoginManager.hpp"

#include "tests/game/network/RecordingView.hpp"
#include "tests/game/player/ItemsFixture.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace {

using Headers = std::map<std::string, std::string>;

/// Which of the credential headers a request carried.
std::set<std::string> CredentialHeaders(const Headers& headers) {
    std::set<std::string> present;
    // Collects every listed header that is present, so comparing the result with a one-element set
    // also proves the others absent. The map lookup is case-sensitive.
    for (const char* name : {"Authorization", "X-Session-Id", "X-Server-Key", "X-Debug-Key"}) {
        if (headers.contains(name)) present.insert(name);
    }
    return present;
}

TEST(RequestHeaders, ForcedLogoutCarriesTheServerKeyAndNothingElse) {
    testsupport::ItemsFixture fixture;
    const testsupport::TestAccount owner = fixture.CreateAccount("owner");
    ASSERT_TRUE(fixture.ConnectAndLoad(0, owner));
    // The command starts on the client's player, but the forced logout is sent by the server, so
    // the test steps until the proxy has seen it.
    fixture.ClientPlayer(0)->Get<game::LobbyPlayer>()->CmdRequestLogout();
    ASSERT_TRUE(fixture.StepUntil([&] { return fixture.proxy.Calls("/auth/force-logout/") == 1; }));
    const Headers headers = fixture.proxy.LastHeaders("/auth/force-logout/");
    EXPECT_EQ(CredentialHeaders(headers), std::set<std::string>{"X-Server-Key"});
    EXPECT_EQ(headers.at("X-Server-Key"), fixture.backend.ServerKey());
    // at() throws for a missing key, so the count is checked first. A request with no content type
    // passes too; only JSON is ruled out.
    EXPECT_NE(headers.count("Content-Type") ? headers.at("Content-Type") : "", "application/json");
}

TEST(RequestHeaders, HeartbeatCarriesTheClientTokenAndNothingElse) {
    testsupport::ItemsFixture fixture;
    ASSERT_GT(fixture.backend.CreateUser("mia", "correct horse"), 0);
    engine::World& client = fixture.game->Client(0);
    client.Build("LoginManager", [](engine::Object& object) {
        auto& view = object.Add<testsupport::RecordingView>();
        // The credentials must be in the view before LoginAsClient runs.
        view.SetCredentials("mia", "correct horse");
        object.Add<game::LoginManager>().uiLogin = &view;
    });
    client.FindFirst<game::LoginManager>()->LoginAsClient();
    ASSERT_TRUE(fixture.StepUntil([&] { return net::NetworkContext::Of(client).Client().LocalPlayer() != nullptr; }));
    // 310 steps of 0.1 make 31 seconds of game time, within which exactly one heartbeat is
    // expected.
    fixture.game->Step(310, 0.1);
    ASSERT_EQ(fixture.proxy.Calls("/auth/heartbeat"), 1);
    const Headers headers = fixture.proxy.LastHeaders("/auth/heartbeat");
    EXPECT_EQ(CredentialHeaders(headers), std::set<std::string>{"Authorization"});
    // The expected token is read from the client's login cache rather than fixed here, since the
    // backend issues it at login.
    EXPECT_EQ(headers.at("Authorization"), "Bearer " + game::LoginCache::Of(client).cachedLogin.token);
    EXPECT_NE(headers.count("Content-Type") ? headers.at("Content-Type") : "", "application/json");
}

}  // namespace
