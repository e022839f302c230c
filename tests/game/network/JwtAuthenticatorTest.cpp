/*
 * Exercises the server's authenticator over real network connections and checks the answer, the
 * log lines and the moment a connection drops. The tests start a fixture with no clients of its
 * own, connect a raw peer and send login requests by hand, with a stub, a real or an unreachable
 * backend behind the server. Time moves only when the fixture is stepped, and the peer notices
 * messages and drops only when polled, so the waiting helpers do both together. The decoding
 * helpers then read the peer's received bytes from the start on each call.
 */
#include "engine/log/Log.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkServer.hpp"
#include "net/wire/NetworkReader.hpp"

#include "game/network/AuthData.hpp"
#include "game/network/AuthMessages.hpp"
#include "game/network/JwtAuthenticator.hpp"

#include "tests/game/network/StubBackend.hpp"
#include "tests/support/BackendFixture.hpp"
#include "tests/support/GameFixture.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using game::AuthRequestMessage;
using game::AuthResponseMessage;
using game::JwtAuthenticator;
using testsupport::GameFixture;
using testsupport::RawClient;

// Reading the id moves the reader on to the body, so the order of the two reads matters. Messages
// with another id and bodies that do not decode are passed over; the result is empty if nothing
// fits.
std::optional<AuthResponseMessage> FirstAuthResponse(const RawClient& client) {
    for (const auto& bytes : client.Received()) {
        net::NetworkReader reader(bytes);
        if (reader.ReadVarUInt() != AuthResponseMessage::Id) continue;
        AuthResponseMessage message;
        if (net::Read(reader, message)) return message;
    }
    return std::nullopt;
}

// Counts by id alone and leaves the body undecoded, so an answer with a broken body counts here
// although FirstAuthResponse would skip it.
int AuthResponseCount(const RawClient& client) {
    int count = 0;
    for (const auto& bytes : client.Received()) {
        net::NetworkReader reader(bytes);
        if (reader.ReadVarUInt() == AuthResponseMessage::Id) ++count;
    }
    return count;
}

/// A raw peer that finished the encrypted handshake with the fixture's server.
std::unique_ptr<RawClient> ConnectRaw(GameFixture& fixture) {
    auto client = std::make_unique<RawClient>(fixture);
    // EXPECT instead of ASSERT, because a fatal assertion returns without a value and cannot stand
    // in a function that returns one. After a failure the caller still gets a client, just not a
    // connected one.
    EXPECT_TRUE(client->Connect());
    EXPECT_TRUE(fixture.StepUntil([&] {
        client->Poll();
        return client->IsConnected();
    }));
    return client;
}

// The first message time stays below zero until something has arrived. The type of that message is
// not looked at, so callers decode the bytes afterwards.
bool StepUntilResponse(GameFixture& fixture, RawClient& client) {
    return fixture.StepUntil([&] {
        client.Poll();
        return client.FirstMessageTime() >= 0.0;
    });
}

// Returns false if the frames run out first. At the 0.02 s a frame that the last test reckons
// with, 500 frames are 10 s: plenty for a rejection, too short for the login deadline.
bool StepUntilDropped(GameFixture& fixture, RawClient& client, int maxFrames = 500) {
    return fixture.StepUntil(
        [&] {
            client.Poll();
            return client.WasDisconnected();
        },
        maxFrames);
}

// The pointer form of any_cast yields null for an empty or differently typed value instead of
// throwing. Null therefore means an unknown connection or one without login data. The result
// points into the connection and must not outlive it.
const game::AuthData* ServerAuthData(GameFixture& fixture, int connectionId) {
    net::NetworkConnection* connection = fixture.ServerManager().Server().FindConnection(connectionId);
    return connection ? std::any_cast<game::AuthData>(&connection->authenticationData) : nullptr;
}

struct FailureCase {
    const char* name;
    int status;  // for the stub; 0 with a special backend below
    const char* body;
    // Picks the address the server is given. Only Stub uses the row's status and body; Silent and
    // Closed never produce an HTTP status, which is why their log lines are expected to show 0.
    enum class Backend { Stub, Real, Silent, Closed } backend;
    const char* expectedText;
    const char* expectedLog;  // nullptr: no auth line at all
};

TEST(JwtAuthenticator, EachBackendFailureAnswersItsTextLogsItsLineAndDropsHalfASecondLater) {
    // The log texts are beginnings only, so whatever follows the colon is not compared. Only the
    // 401 row expects the expired text. The last two rows are well-formed replies without a usable
    // user id: a missing id and an id of 0 are refused alike, and without a log line.
    const FailureCase cases[] = {
        {"401", 0, "", FailureCase::Backend::Real, JwtAuthenticator::ExpiredText,
         "[Auth] Backend lehnt Token ab (401): "},
        {"500", 500, "{\"error\":\"boom\"}", FailureCase::Backend::Stub, JwtAuthenticator::NotVerifiedText,
         "[Auth] Backend lehnt Token ab (500): "},
        {"time-out", 0, "", FailureCase::Backend::Silent, JwtAuthenticator::NotVerifiedText,
         "[Auth] Backend lehnt Token ab (0): "},
        {"no answer", 0, "", FailureCase::Backend::Closed, JwtAuthenticator::NotVerifiedText,
         "[Auth] Backend lehnt Token ab (0): "},
        {"unreadable JSON", 200, "{\"userId\":", FailureCase::Backend::Stub, JwtAuthenticator::NotVerifiedText,
         "[Auth] Ungültige Backend-Antwort: "},
        {"empty record", 200, "{}", FailureCase::Backend::Stub, JwtAuthenticator::NotVerifiedText, nullptr},
        {"user id 0", 200, "{\"userId\":0}", FailureCase::Backend::Stub, JwtAuthenticator::NotVerifiedText, nullptr},
    };
    test::BackendFixture real;
    testsupport::StubBackend stub;
    testsupport::SilentBackend silent;
    const std::string closed = testsupport::ClosedBackendUrl();
    for (const FailureCase& failure : cases) {
        SCOPED_TRACE(failure.name);
        // Set for each row, even where another backend is used, so the stub never carries the
        // previous row's answer.
        stub.Answer(failure.status, failure.body);
        std::string url = stub.BaseUrl();
        if (failure.backend == FailureCase::Backend::Real) url = real.BaseUrl();
        if (failure.backend == FailureCase::Backend::Silent) url = silent.BaseUrl();
        if (failure.backend == FailureCase::Backend::Closed) url = closed;
        GameFixture fixture({.clientCount = 0, .backendUrl = url});
        ASSERT_TRUE(fixture.StartServer());
        auto client = ConnectRaw(fixture);
        // Created after the handshake, so the check for no "[Auth]" line at all covers just the
        // handling of this request.
        engine::log::CaptureSink log;
        client->Send(AuthRequestMessage{std::string("not-a-live-token"), std::string("not-a-session")});
        ASSERT_TRUE(StepUntilResponse(fixture, *client));

        const auto response = FirstAuthResponse(*client);
        ASSERT_TRUE(response);
        EXPECT_FALSE(response->success);
        EXPECT_EQ(response->message, failure.expectedText);
        if (failure.expectedLog) {
            EXPECT_TRUE(log.Contains(failure.expectedLog));
        } else {
            EXPECT_FALSE(log.Contains("[Auth]"));
        }
        // The answer has to reach the peer while the connection is still up. A drop in the same
        // moment could swallow the text the player should see.
        EXPECT_FALSE(client->WasDisconnected());
        ASSERT_TRUE(StepUntilDropped(fixture, *client));
        const double delay = client->DisconnectTime() - client->FirstMessageTime();
        // The small allowance below absorbs floating-point rounding, the larger one above absorbs
        // whole frames. With a delay of 0.5 s, anything from 0.5 to 0.55 s passes.
        EXPECT_GE(delay, JwtAuthenticator::RejectDelaySeconds - 1e-9);
        EXPECT_LE(delay, JwtAuthenticator::RejectDelaySeconds + 0.05);
        fixture.Step();
        EXPECT_TRUE(fixture.ServerManager().Server().Connections().empty());
    }
}

TEST(JwtAuthenticator, BlankTokenOrSessionIsRejectedWithNoTokenWithoutABackendCall) {
    // Covers both fields and the ways of being blank: only spaces, empty, and not sent. The first
    // row needs more than a test for an empty string, since its token has three characters.
    const AuthRequestMessage requests[] = {
        {std::string("   "), std::string("session")},
        {std::string("token"), std::string("")},
        {std::nullopt, std::string("session")},
        {std::string("token"), std::nullopt},
    };
    testsupport::StubBackend stub;
    for (const AuthRequestMessage& request : requests) {
        GameFixture fixture({.clientCount = 0, .backendUrl = stub.BaseUrl()});
        ASSERT_TRUE(fixture.StartServer());
        auto client = ConnectRaw(fixture);
        client->Send(request);
        ASSERT_TRUE(StepUntilResponse(fixture, *client));
        const auto response = FirstAuthResponse(*client);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->message, JwtAuthenticator::NoTokenText);
        ASSERT_TRUE(StepUntilDropped(fixture, *client));
    }
    // One stub serves all the rows, so a single call made for any of them would show up here.
    EXPECT_EQ(stub.CallCount(), 0);
}

TEST(JwtAuthenticator, ReplyWithOnlyIdAndNameAcceptsWithZeroWinsAndGold) {
    testsupport::StubBackend stub;
    // Wins and gold are left out on purpose. Unlike a missing user id, which refuses the login,
    // missing figures fall back to 0.
    stub.Answer(200, R"({"userId":5,"playerName":"Mia"})");
    GameFixture fixture({.clientCount = 0, .backendUrl = stub.BaseUrl()});
    ASSERT_TRUE(fixture.StartServer());
    auto client = ConnectRaw(fixture);
    engine::log::CaptureSink log;
    client->Send(AuthRequestMessage{std::string("tok"), std::string("sid")});
    ASSERT_TRUE(StepUntilResponse(fixture, *client));

    const auto response = FirstAuthResponse(*client);
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->success);
    EXPECT_EQ(response->message, JwtAuthenticator::AuthenticatedText);
    EXPECT_TRUE(log.Contains("[Auth] User 5 (Mia) angemeldet."));
    // The raw peer is the only one connected, so the first entry is its connection.
    const net::NetworkConnection* connection = fixture.ServerManager().Server().Connections().front();
    EXPECT_TRUE(connection->isAuthenticated);
    const game::AuthData* data = ServerAuthData(fixture, connection->ConnectionId());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->userId, 5);
    EXPECT_EQ(data->playerName, "Mia");
    EXPECT_EQ(data->wonMatches, 0);
    EXPECT_EQ(data->gold, 0);
    EXPECT_EQ(data->token, "tok");
    EXPECT_EQ(data->sessionId, "sid");
    EXPECT_EQ(stub.CallCount("/stats/me"), 1);
    // Token and session id travel in separate headers. Only their presence is checked, not their
    // values.
    EXPECT_TRUE(stub.HasHeader("/stats/me", "Authorization"));
    EXPECT_TRUE(stub.HasHeader("/stats/me", "X-Session-Id"));
}

TEST(JwtAuthenticator, RepeatedAndFloodedRequestsReachTheBackendOncePerConnection) {
    testsupport::StubBackend stub;
    // The 200 pass keeps the connection open and the 500 pass ends it, so the limit of one call is
    // tested on both paths. Both literals decay to const char*, which gives the pairs the same
    // type and lets them share one list.
    for (const auto& [status, body] : {std::pair{200, R"({"userId":5,"playerName":"Mia"})"}, std::pair{500, "{}"}}) {
        SCOPED_TRACE(status);
        stub.Answer(status, body);
        // The stub keeps counting across both passes, so each pass compares with its own starting
        // value.
        const int callsBefore = stub.CallCount("/stats/me");
        GameFixture fixture({.clientCount = 0, .backendUrl = stub.BaseUrl()});
        ASSERT_TRUE(fixture.StartServer());
        auto client = ConnectRaw(fixture);
        for (int i = 0; i < 50; ++i) client->Send(AuthRequestMessage{std::string("tok"), std::string("sid")});
        ASSERT_TRUE(StepUntilResponse(fixture, *client));
        // The first batch is sent before any answer is in, the second after it. A guard that
        // covers only a check under way would let the second batch through to the backend.
        for (int i = 0; i < 50; ++i) client->Send(AuthRequestMessage{std::string("tok"), std::string("sid")});
        // The result is ignored because the accepted peer is never dropped and uses up all 60
        // frames. At 0.02 s that is 1.2 s, longer than the reject delay, so the refused peer's
        // drop falls inside.
        fixture.StepUntil(
            [&] {
                client->Poll();
                return client->WasDisconnected();
            },
            60);
        EXPECT_EQ(stub.CallCount("/stats/me") - callsBefore, 1);
        EXPECT_EQ(AuthResponseCount(*client), 1);
    }
}

TEST(JwtAuthenticator, ClientGoneDuringTheCheckGetsNothingAndNothingIsStored) {
    test::BackendFixture backend;
    ASSERT_GT(backend.CreateUser("mia", "correct horse"), 0);
    // A real, valid login: had the peer stayed, it would have been accepted, so the missing log
    // line can only come from its leaving.
    const auto login = testsupport::LoginToBackend(backend.BaseUrl(), "mia", "correct horse");
    ASSERT_TRUE(login);
    GameFixture fixture({.clientCount = 0, .backendUrl = backend.BaseUrl()});
    ASSERT_TRUE(fixture.StartServer());
    auto client = ConnectRaw(fixture);
    engine::log::CaptureSink log;
    client->Send(AuthRequestMessage{login->token, login->sessionId});
    client->Poll();
    fixture.Step();  // the server receives the request and asks the backend
    client->Disconnect();
    // Gives the backend's reply time to arrive for a connection that no longer exists.
    fixture.Step(10);
    EXPECT_FALSE(log.Contains("angemeldet"));
    EXPECT_TRUE(fixture.ServerManager().Server().Connections().empty());
}

TEST(JwtAuthenticator, SecondConnectionOfAConnectedUserIsRefused) {
    test::BackendFixture backend;
    ASSERT_GT(backend.CreateUser("mia", "correct horse"), 0);
    const auto login = testsupport::LoginToBackend(backend.BaseUrl(), "mia", "correct horse");
    ASSERT_TRUE(login);
    GameFixture fixture({.clientCount = 0, .backendUrl = backend.BaseUrl()});
    ASSERT_TRUE(fixture.StartServer());
    auto first = ConnectRaw(fixture);
    first->Send(AuthRequestMessage{login->token, login->sessionId});
    ASSERT_TRUE(StepUntilResponse(fixture, *first));
    ASSERT_TRUE(FirstAuthResponse(*first)->success);

    auto second = ConnectRaw(fixture);
    // The same valid token and session as the first peer, so the refusal comes from the user
    // already being connected and not from bad credentials.
    second->Send(AuthRequestMessage{login->token, login->sessionId});
    ASSERT_TRUE(StepUntilResponse(fixture, *second));
    EXPECT_FALSE(FirstAuthResponse(*second)->success);
    EXPECT_EQ(FirstAuthResponse(*second)->message, JwtAuthenticator::NotVerifiedText);
    ASSERT_TRUE(StepUntilDropped(fixture, *second));
    fixture.Step();
    // The first peer was not polled while the second was being refused. A drop that hit it by
    // mistake would only become visible now.
    first->Poll();
    EXPECT_TRUE(first->IsConnected());
    EXPECT_EQ(fixture.ServerManager().Server().Connections().size(), 1u);
}

TEST(JwtAuthenticator, SilentConnectionIsDroppedAfterFifteenSeconds) {
    testsupport::StubBackend stub;
    GameFixture fixture({.clientCount = 0, .backendUrl = stub.BaseUrl()});
    ASSERT_TRUE(fixture.StartServer());
    auto client = ConnectRaw(fixture);
    const double connectedAt = fixture.Now();
    engine::log::CaptureSink log;
    // The default of 500 frames would end before the fifteen seconds are over, hence 1000.
    ASSERT_TRUE(StepUntilDropped(fixture, *client, 1000));
    // The clock is read once the peer knows it is connected, which may be slightly after the
    // server began counting. The measured time can therefore fall a little short of the deadline.
    EXPECT_GE(client->DisconnectTime() - connectedAt, JwtAuthenticator::AuthenticationDeadlineSeconds - 0.05);
    EXPECT_LE(client->DisconnectTime() - connectedAt, JwtAuthenticator::AuthenticationDeadlineSeconds + 0.1);
    EXPECT_TRUE(log.Contains("nicht angemeldet – getrennt."));
    EXPECT_EQ(stub.CallCount(), 0);
}

TEST(JwtAuthenticator, AcceptedConnectionOutlivesTheDeadline) {
    testsupport::StubBackend stub;
    stub.Answer(200, R"({"userId":5,"playerName":"Mia"})");
    GameFixture fixture({.clientCount = 0, .backendUrl = stub.BaseUrl()});
    ASSERT_TRUE(fixture.StartServer());
    auto client = ConnectRaw(fixture);
    client->Send(AuthRequestMessage{std::string("tok"), std::string("sid")});
    ASSERT_TRUE(StepUntilResponse(fixture, *client));
    // For 15 s this is 750 frames plus 50, one second past the deadline. The peer is not polled
    // meanwhile, so the poll that follows is what would reveal a drop.
    fixture.Step(static_cast<int>(JwtAuthenticator::AuthenticationDeadlineSeconds / 0.02) + 50);
    client->Poll();
    EXPECT_TRUE(client->IsConnected());
}

}  // namespace
