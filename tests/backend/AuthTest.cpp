/*
 * Drives the login, session and account routes of a test backend over its client and checks the
 * status codes and body texts they answer. Each test sets up its own BackendFixture with the
 * accounts it needs, logs in, and sends the returned token and session id back as headers. Time
 * passes through AdvanceClock instead of waiting, so lockouts and session expiry are tested
 * without delay.
 */
#include "game/dto/ChangePasswordBody.hpp"
#include "game/dto/DeleteBody.hpp"

#include "tests/backend/BackendClient.hpp"

#include <gtest/gtest.h>

namespace {

using test::BackendClient;
using test::BackendFixture;

// Searches the raw body, so the text matches wherever in the answer it stands.
bool Contains(const engine::web::WebRequestPtr& request, const char* text) {
    return request->Body().find(text) != std::string::npos;
}

TEST(BackendLogin, SuccessReturnsTheTokenResponse) {
    BackendFixture backend;
    std::int64_t userId = backend.CreateUser("Mia", "correct horse");
    BackendClient client(backend);
    auto login = client.Login("Mia", "correct horse");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->userId, userId);
    EXPECT_EQ(login->playerName, "Mia");
    EXPECT_EQ(login->level, 1);
    EXPECT_EQ(login->token.size(), 64u);
    EXPECT_EQ(login->sessionId.size(), 64u);
    // The two must differ because each has its own header; MissingOrWrongCredentialsAnswer401
    // swaps them and expects a refusal.
    EXPECT_NE(login->token, login->sessionId);
}

TEST(BackendLogin, AnswersEachRefusalWithTheStatusAndWordsTheClientReads) {
    BackendFixture backend;
    backend.CreateUser("Mia", "correct horse");
    backend.CreateUser("Banned", "correct horse");
    ASSERT_TRUE(backend.Ban("Banned"));
    BackendClient client(backend);
    struct Case {
        const char* name;
        const char* password;
        long status;
        const char* word;
    };
    // A wrong password and an unknown name share status 401, so the status does not reveal which
    // names exist. A name of blanks only counts as missing, and a ban shows as 403 even with the
    // right password.
    const Case cases[] = {
        {"Mia", "wrong password", 401, ""},     {"Nobody", "correct horse", 401, ""},
        {"", "correct horse", 400, "required"}, {"   ", "correct horse", 400, "required"},
        {"Mia", "", 400, "required"},           {"Banned", "correct horse", 403, "banned"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.password);
        auto request = client.LoginRequest(c.name, c.password);
        EXPECT_EQ(request->Status(), c.status);
        EXPECT_TRUE(Contains(request, c.word)) << request->Body();
        // These words mark a login refused because of a live session, so no other refusal may
        // contain them.
        EXPECT_FALSE(Contains(request, "already logged in"));
    }
    // A number where text belongs is malformed, not missing: it gets 400 as well, but without the
    // word for a missing field.
    auto bad = client.PostText("/auth/login", "{\"username\": 5}");
    EXPECT_EQ(bad->Status(), 400);
    EXPECT_FALSE(Contains(bad, "required"));
}

// Blanks around the name are dropped before the lookup. Passwords keep theirs, as
// ChangePasswordChecksTheOldOneAndTheRules shows.
TEST(BackendLogin, NameWithBlanksAroundItLogsIntoTheAccount) {
    BackendFixture backend;
    backend.CreateUser("Mia", "correct horse");
    BackendClient client(backend);
    EXPECT_TRUE(client.Login(" Mia ", "correct horse"));
}

TEST(BackendLogin, TooManyFailuresPerNameAnswer429EvenWithTheRightPassword) {
    BackendFixture backend;
    backend.CreateUser("Mia", "correct horse");
    BackendClient client(backend);
    // The failures go to "mia" and the lockout is checked on "Mia", so the count must ignore case.
    // Five guesses are still answered 401; the sixth attempt gets 429 although its password is
    // right.
    for (int attempt = 0; attempt < 5; ++attempt) {
        EXPECT_EQ(client.LoginRequest("mia", "guess")->Status(), 401);
    }
    EXPECT_EQ(client.LoginRequest("Mia", "correct horse")->Status(), 429);
    // The lockout must be over 301 seconds after the failures.
    backend.AdvanceClock(301);
    EXPECT_TRUE(client.Login("Mia", "correct horse"));
}

TEST(BackendLogin, TooManyFailuresPerAddressAnswer429ForEveryName) {
    test::BackendFixtureDef def;
    def.maxFailuresPerAddress = 3;
    BackendFixture backend(def);
    backend.CreateUser("Mia", "correct horse");
    BackendClient client(backend);
    // Each name fails just once, far from the five allowed per name, so only the address limit of
    // 3 can refuse Mia afterwards.
    for (const char* name : {"Ana", "Bo", "Cy"}) EXPECT_EQ(client.LoginRequest(name, "x")->Status(), 401);
    EXPECT_EQ(client.LoginRequest("Mia", "correct horse")->Status(), 429);
}

// Sixteen overlapping attempts must give exactly five 401 answers and 16 - 5 = 11 answers of 429.
// A backend that counted a failure only after its password check had finished would let more than
// five through.
TEST(BackendLogin, WrongPasswordsSentAtOnceStopAtTheLimit) {
    struct Case {
        const char* what;
        bool isOneName;  // else each attempt names another account
    };
    for (const Case& example : {Case{"one name", true}, Case{"one address", false}}) {
        SCOPED_TRACE(example.what);
        test::BackendFixtureDef def;
        // Keeps the two limits apart: 1000 puts the address limit out of reach when all guesses
        // share one name, while 5 is the limit under test when each guess names another account.
        def.maxFailuresPerAddress = example.isOneName ? 1000 : 5;
        // Checks that take a while, so that the attempts overlap.
        def.passwordParams = {.opsLimit = 3, .memLimitBytes = 8 * 1024 * 1024};
        BackendFixture backend(def);
        backend.CreateUser("Mia", "correct horse");
        std::vector<int> statuses = test::StatusesAtOnce(16, [&](int index) {
            std::string name = example.isOneName ? "Mia" : "Guess" + std::to_string(index);
            return static_cast<int>(BackendClient(backend).LoginRequest(name, "guess")->Status());
        });
        EXPECT_EQ(test::CountOf(statuses, 401), 5);
        EXPECT_EQ(test::CountOf(statuses, 429), 11);
        // Refused in both cases: first because Mia's own name is locked, then because the address
        // is, although nobody guessed at Mia.
        EXPECT_EQ(BackendClient(backend).LoginRequest("Mia", "correct horse")->Status(), 429);
    }
}

TEST(BackendSession, OneLoginAtATimeUntilHeartbeatSilenceEndsIt) {
    BackendFixture backend;
    backend.CreateUser("Mia", "correct horse");
    BackendClient client(backend);
    auto first = client.Login("Mia", "correct horse");
    ASSERT_TRUE(first);
    auto again = client.LoginRequest("Mia", "correct horse");
    EXPECT_TRUE(Contains(again, "already logged in")) << again->Body();

    BackendClient::Headers heartbeat = {{"Authorization", "Bearer " + first->token}};
    // Login is at 0 s and the heartbeat at 60 s. At 120 s the session still blocks a second login;
    // at 210 s, 150 s after the last heartbeat, it has ended.
    backend.AdvanceClock(60);
    EXPECT_EQ(client.PostForm("/auth/heartbeat", heartbeat)->Status(), 200);
    backend.AdvanceClock(60);  // 120 s after login, 60 s after the heartbeat
    EXPECT_TRUE(Contains(client.LoginRequest("Mia", "correct horse"), "already logged in"));

    backend.AdvanceClock(90);
    // A late heartbeat does not revive an ended session; the player has to log in again and gets a
    // new token.
    EXPECT_EQ(client.PostForm("/auth/heartbeat", heartbeat)->Status(), 401);
    auto second = client.Login("Mia", "correct horse");
    ASSERT_TRUE(second);
    EXPECT_NE(second->token, first->token);
}

TEST(BackendSession, ExpiryFollowsTheConfiguredSeconds) {
    test::BackendFixtureDef def;
    def.sessionExpirySeconds = 5;
    BackendFixture backend(def);
    backend.CreateUser("Mia", "correct horse");
    BackendClient client(backend);
    auto login = client.Login("Mia", "correct horse");
    ASSERT_TRUE(login);
    backend.AdvanceClock(4);
    EXPECT_EQ(client.Get("/stats/me", BackendClient::Player(*login))->Status(), 200);
    // This is 9 s after login and 5 s after the last request, so the session is over whether or
    // not that request extended it.
    backend.AdvanceClock(5);
    EXPECT_EQ(client.Get("/stats/me", BackendClient::Player(*login))->Status(), 401);
}

TEST(BackendSession, ForcedLogoutNeedsTheServerKeyAndEndsTheSession) {
    BackendFixture backend;
    std::int64_t userId = backend.CreateUser("Mia", "correct horse");
    BackendClient client(backend);
    auto login = client.Login("Mia", "correct horse");
    ASSERT_TRUE(login);
    std::string path = "/auth/force-logout/" + std::to_string(userId);
    EXPECT_EQ(client.PostForm(path)->Status(), 403);
    EXPECT_EQ(client.PostForm(path, {{"X-Server-Key", "wrong"}})->Status(), 403);
    // A player's valid credentials do not stand in for the server key, even to end the player's
    // own session.
    EXPECT_EQ(client.PostForm(path, BackendClient::Player(*login))->Status(), 403);
    EXPECT_EQ(client.PostForm(path, {{"X-Server-Key", backend.ServerKey()}})->Status(), 200);
    EXPECT_EQ(client.Get("/stats/me", BackendClient::Player(*login))->Status(), 401);
    // The clock has not moved, so this login succeeds only if the forced logout really removed the
    // session that would block it.
    EXPECT_TRUE(client.Login("Mia", "correct horse"));
}

TEST(BackendSession, WithoutAConfiguredServerKeyServerCallsAreRefused) {
    test::BackendFixtureDef def;
    def.serverKey = "";
    BackendFixture backend(def);
    std::int64_t userId = backend.CreateUser("Mia", "correct horse");
    BackendClient client(backend);
    std::string path = "/auth/force-logout/" + std::to_string(userId);
    EXPECT_EQ(client.PostForm(path)->Status(), 403);
    EXPECT_EQ(client.PostForm(path, {{"X-Server-Key", ""}})->Status(), 403);
    EXPECT_EQ(client.PostForm(path, {{"X-Server-Key", "anything"}})->Status(), 403);
}

TEST(BackendSession, MissingOrWrongCredentialsAnswer401) {
    BackendFixture backend;
    backend.CreateUser("Mia", "correct horse");
    BackendClient client(backend);
    auto login = client.Login("Mia", "correct horse");
    ASSERT_TRUE(login);
    // The login above makes the token and session id valid, so each case fails for its form alone:
    // a part left out, one value used in place of the other, or the "Bearer " prefix missing or
    // lacking its space.
    const BackendClient::Headers cases[] = {
        {},
        {{"Authorization", "Bearer "}, {"X-Session-Id", login->sessionId}},
        {{"Authorization", "Bearer " + login->token}},
        {{"Authorization", "Bearer " + login->token}, {"X-Session-Id", ""}},
        {{"Authorization", "Bearer " + login->token}, {"X-Session-Id", login->token}},
        {{"Authorization", "Bearer " + login->sessionId}, {"X-Session-Id", login->sessionId}},
        {{"Authorization", login->token}, {"X-Session-Id", login->sessionId}},
        {{"Authorization", "Bearer" + login->token}, {"X-Session-Id", login->sessionId}},
    };
    for (const auto& headers : cases) EXPECT_EQ(client.Get("/stats/me", headers)->Status(), 401);
    EXPECT_EQ(client.PostForm("/auth/heartbeat")->Status(), 401);
    EXPECT_EQ(client.PostForm("/auth/heartbeat", {{"Authorization", "Bearer "}})->Status(), 401);
}

TEST(BackendSession, BanEndsTheSessionsOfTheAccount) {
    BackendFixture backend;
    backend.CreateUser("Mia", "correct horse");
    BackendClient client(backend);
    auto login = client.Login("Mia", "correct horse");
    ASSERT_TRUE(login);
    // The ban has to come after the login, since a banned account is refused at login with 403.
    // The credentials that were just issued must stop working at once.
    ASSERT_TRUE(backend.Ban("Mia"));
    EXPECT_EQ(client.Get("/stats/me", BackendClient::Player(*login))->Status(), 401);
}

TEST(BackendAccount, ChangePasswordChecksTheOldOneAndTheRules) {
    BackendFixture backend;
    std::int64_t userId = backend.CreateUser("Mia", "correct horse");
    BackendClient client(backend);
    auto login = client.Login("Mia", "correct horse");
    ASSERT_TRUE(login);
    auto headers = BackendClient::Player(*login);
    using Body = game::dto::ChangePasswordBody;
    // A wrong old password answers 403, which keeps it apart from the 401 of a request without a
    // session two lines below.
    EXPECT_EQ(client.Post("/auth/change-password", Body{"wrong one", "new password"}, headers)->Status(), 403);
    EXPECT_EQ(client.Post("/auth/change-password", Body{"correct horse", "short"}, headers)->Status(), 400);
    EXPECT_EQ(client.Post("/auth/change-password", Body{"correct horse", "new password"})->Status(), 401);
    // The blanks around the new password are part of it, and the login at the end has to send them
    // too.
    EXPECT_EQ(client.Post("/auth/change-password", Body{"correct horse", " new password "}, headers)->Status(), 200);
    // Ends the live session first; otherwise the one-login rule would refuse the final login even
    // with the right password.
    client.PostForm("/auth/force-logout/" + std::to_string(userId), {{"X-Server-Key", backend.ServerKey()}});
    EXPECT_EQ(client.LoginRequest("Mia", "correct horse")->Status(), 401);
    EXPECT_TRUE(client.Login("Mia", " new password "));
}

TEST(BackendAccount, DeleteAccountNeedsNameAndPasswordWithinTheAttemptLimits) {
    BackendFixture backend;
    backend.CreateUser("Mia", "correct horse");
    backend.CreateUser("Ona", "correct horse");
    BackendClient client(backend);
    using Body = game::dto::DeleteBody;
    // No session headers are sent: the name and password in the body are what authorises the
    // deletion.
    EXPECT_EQ(client.Post("/auth/delete-account", Body{"Mia", "wrong"})->Status(), 401);
    EXPECT_EQ(client.Post("/auth/delete-account", Body{"Mia", ""})->Status(), 400);
    EXPECT_EQ(client.Post("/auth/delete-account", Body{"Mia", "correct horse"})->Status(), 200);
    // A deleted account answers like a name that never existed, both at login and on a second
    // deletion.
    EXPECT_EQ(client.LoginRequest("Mia", "correct horse")->Status(), 401);
    EXPECT_EQ(client.Post("/auth/delete-account", Body{"Mia", "correct horse"})->Status(), 401);

    // Wrong passwords sent here count as failed attempts. After five, the right password gets 429
    // for deletion and for login too, so this route offers no extra guesses.
    for (int attempt = 0; attempt < 5; ++attempt) {
        EXPECT_EQ(client.Post("/auth/delete-account", Body{"Ona", "guess"})->Status(), 401);
    }
    EXPECT_EQ(client.Post("/auth/delete-account", Body{"Ona", "correct horse"})->Status(), 429);
    EXPECT_EQ(client.LoginRequest("Ona", "correct horse")->Status(), 429);
}

}  // namespace
