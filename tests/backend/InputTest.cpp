/*
 * Sends the backend input that a normal game client would not and checks the answers, the stored
 * text and the log lines that result. The tests build their own BackendFixture, make accounts
 * directly in it and talk to it through a BackendClient, so no account or session carries over
 * from one test to another. A login has to come first, because its token and session fill the
 * Player or Server headers of later requests.
 */
#include "engine/log/Log.hpp"

#include "game/dto/FriendList.hpp"
#include "game/dto/LeaderboardResponse.hpp"
#include "game/dto/NameBody.hpp"

#include "tests/backend/BackendClient.hpp"

#include <gtest/gtest.h>

namespace {

using test::BackendClient;
using test::BackendFixture;
using test::Read;

TEST(BackendInput, BadBodiesAnswer400WithAShortReason) {
    BackendFixture backend;
    backend.CreateUser("Mia", "correct horse");
    BackendClient client(backend);
    auto login = client.Login("Mia", "correct horse");
    ASSERT_TRUE(login);
    struct Case {
        const char* path;
        std::string body;
    };
    // The bodies fail at different depths: text that is not JSON, JSON of the wrong shape, and
    // fields of the wrong type or range. For example, 99999999999 is past 2147483647, the largest
    // signed 32-bit number, and 1.5 is not a whole id.
    const Case cases[] = {
        {"/auth/login", "{"},
        {"/auth/login", ""},
        {"/auth/login", "[\"Mia\"]"},
        {"/auth/login", R"({"username":["Mia"],"password":"correct horse"})"},
        {"/stats/change-gold", R"({"userId":1,"amount":"lots"})"},
        {"/stats/change-gold", R"({"userId":1,"amount":99999999999})"},
        {"/stats/friends/request", "\xff\xfe"},
        {"/stats/friends/accept", R"({"userId":1.5})"},
        {"/stats/report", "null"},
        {"/auth/login", "{\"username\":\"" + std::string(70000, 'a') + "\"}"},
    };
    for (const Case& c : cases) {
        // The body is cut to 40 characters so that a failure in the 70000-letter case stays
        // readable.
        SCOPED_TRACE(std::string(c.path) + " " + c.body.substr(0, 40));
        // The full server headers go along so that the 400 comes from the body and not from a
        // missing key or session.
        auto request = client.PostText(c.path, c.body, client.Server(*login));
        EXPECT_EQ(request->Status(), 400);
        EXPECT_FALSE(request->Body().empty());
        EXPECT_LT(request->Body().size(), 80u);
    }
    // The same session must still work, so a bad body neither ends it nor stops the server.
    EXPECT_EQ(client.Get("/stats/me", BackendClient::Player(*login))->Status(), 200);
}

TEST(BackendInput, SqlAndHtmlTextIsStoredAndReturnedVerbatim) {
    BackendFixture backend;
    const std::string sqlName = "';DROP TABLE x--";
    const std::string htmlName = "<i>Ona</i>&amp;";
    ASSERT_GT(backend.CreateUser(sqlName, "correct horse"), 0);
    ASSERT_GT(backend.CreateUser(htmlName, "correct horse"), 0);
    BackendClient client(backend);
    auto sqlLogin = client.Login(sqlName, "correct horse");
    auto htmlLogin = client.Login(htmlName, "correct horse");
    ASSERT_TRUE(sqlLogin && htmlLogin);
    EXPECT_EQ(sqlLogin->playerName, sqlName);
    // Pasted into SQL text, these quotes would turn the condition into one that is true for any
    // row. The 401 shows they are compared as an ordinary name and password.
    EXPECT_EQ(client.LoginRequest("' OR '1'='1", "' OR '1'='1")->Status(), 401);

    // The SQL name asks the HTML name, so both are read back from the other's side: outgoing for
    // the asker, incoming for the asked.
    auto asked = client.Post("/stats/friends/request", game::dto::NameBody{htmlName}, BackendClient::Player(*sqlLogin));
    ASSERT_EQ(asked->Status(), 200);
    EXPECT_EQ(Read<game::dto::FriendList>(asked).outgoing.at(0).name, htmlName);
    EXPECT_EQ(Read<game::dto::FriendList>(client.Get("/stats/friends", BackendClient::Player(*htmlLogin)))
                  .incoming.at(0)
                  .name,
              sqlName);
    auto board = Read<game::dto::LeaderboardResponse>(
        client.Get("/stats/leaderboard?count=10", {{"Authorization", "Bearer " + sqlLogin->token}}));
    ASSERT_TRUE(board.me.has_value());
    EXPECT_EQ(board.me->name, sqlName);
}

TEST(BackendInput, LogsOneLinePerRequestWithoutSecrets) {
    BackendFixture backend;
    backend.CreateUser("Mia", "correct horse");
    BackendClient client(backend);
    // Has to exist before the first request whose log line is counted below.
    engine::log::CaptureSink capture;
    auto login = client.Login("Mia", "correct horse");
    ASSERT_TRUE(login);
    client.Get("/stats/me", BackendClient::Player(*login));
    client.Get("/nowhere");
    // Decoded, %0A is a line break and %20 a blank, so this path would start a second, forged log
    // line. The expected text has a question mark in place of the break, which keeps the request
    // on one line.
    client.Get("/forged%0AINFO%20auth:%20login%20userId=1");
    EXPECT_EQ(capture.Count("POST /auth/login 200 "), 1);
    EXPECT_EQ(capture.Count("GET /forged?INFO auth: login userId=1 404 "), 1);
    EXPECT_EQ(capture.Count("GET /stats/me 200 "), 1);
    EXPECT_EQ(capture.Count("GET /nowhere 404 "), 1);
    for (const auto& line : capture.Lines()) {
        EXPECT_EQ(line.text.find("correct horse"), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find(login->token), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find(login->sessionId), std::string::npos) << line.text;
        EXPECT_EQ(line.text.find(backend.ServerKey()), std::string::npos) << line.text;
    }
}

}  // namespace
