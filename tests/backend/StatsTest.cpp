/*
 * Exercises the backend's /stats routes over HTTP: reading and changing gold, recording wins,
 * granting debug gold, listing the leaderboard and filing reports. Each test builds its own
 * BackendFixture, so accounts and balances never carry over between tests, and talks to it through
 * a BackendClient. Which headers go along, such as a player's session, the server key or the debug
 * key, decides what a request may do. Results are checked by status code and then by reading the
 * state back, through another route or, for reports, straight from the database. Requests within a
 * test build on each other, so their order matters.
 */
#include "game/dto/AddWinRequest.hpp"
#include "game/dto/AddWinResponse.hpp"
#include "game/dto/ChangeGoldRequest.hpp"
#include "game/dto/DebugAddGoldRequest.hpp"
#include "game/dto/DebugAddGoldResponse.hpp"
#include "game/dto/LeaderboardResponse.hpp"
#include "game/dto/MeResponse.hpp"
#include "game/dto/ReportBody.hpp"

#include "backend/Database.hpp"
#include "tests/backend/BackendClient.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using test::BackendClient;
using test::BackendFixture;
using test::Read;

// Pairs the id the fixture gave the account with the login reply whose token authorizes its
// requests.
struct LoggedIn {
    std::int64_t userId = 0;
    game::dto::TokenResponse login;
};

// Creates the account first, since the login needs it. A failed login raises no test failure here:
// `login` keeps its defaults, and the caller notices only through the answers to later requests.
LoggedIn Player(BackendFixture& backend, BackendClient& client, const std::string& name) {
    LoggedIn player;
    player.userId = backend.CreateUser(name, "correct horse");
    auto login = client.Login(name, "correct horse");
    if (login) player.login = *login;
    return player;
}

// Asks the backend again instead of reusing an earlier reply, so the number shows what is stored
// after the changes. The player's session must still be valid at that moment.
int GoldOf(BackendClient& client, const LoggedIn& player) {
    return Read<game::dto::MeResponse>(client.Get("/stats/me", BackendClient::Player(player.login))).gold;
}

TEST(BackendStats, MeAnswersTheAccountOfTheSession) {
    BackendFixture backend;
    BackendClient client(backend);
    LoggedIn mia = Player(backend, client, "Mia");
    auto request = client.Get("/stats/me", BackendClient::Player(mia.login));
    ASSERT_EQ(request->Status(), 200);
    auto me = engine::json::FromJson<game::dto::MeResponse>(request->Body());
    // Stops the test when the body did not parse, because the checks below read fields of the
    // record.
    ASSERT_TRUE(me.HasRecord());
    EXPECT_EQ(me.record.userId, mia.userId);
    EXPECT_EQ(me.record.playerName, "Mia");
    EXPECT_EQ(me.record.wonMatches, 0);
    // The reply describes the account but must not echo the session token.
    EXPECT_EQ(request->Body().find(mia.login.token), std::string::npos);
}

// Follows one balance through the calls: the refused +40 leaves 0, the accepted +40 gives 40, and
// -25 gives 15. A player may spend his own gold, but only a request with the server key may add to
// it.
TEST(BackendStats, PositiveGoldChangeNeedsTheServerKeyNegativeDoesNot) {
    BackendFixture backend;
    BackendClient client(backend);
    LoggedIn mia = Player(backend, client, "Mia");
    auto userId = static_cast<std::int32_t>(mia.userId);
    using Change = game::dto::ChangeGoldRequest;
    EXPECT_EQ(client.Post("/stats/change-gold", Change{userId, 40}, BackendClient::Player(mia.login))->Status(), 403);
    EXPECT_EQ(client.Post("/stats/change-gold", Change{userId, 40}, client.Server(mia.login))->Status(), 200);
    EXPECT_EQ(client.Post("/stats/change-gold", Change{userId, -25}, BackendClient::Player(mia.login))->Status(), 200);
    EXPECT_EQ(GoldOf(client, mia), 15);
    // 15 - 16 would be -1, so the change is refused as a conflict. The balance is not cut to 0,
    // which the last check of 15 confirms.
    EXPECT_EQ(client.Post("/stats/change-gold", Change{userId, -16}, BackendClient::Player(mia.login))->Status(), 409);
    // The server key comes on top of a player's session and does not replace it: without the
    // session the answer is 401, not 403.
    EXPECT_EQ(client.Post("/stats/change-gold", Change{userId, 40}, {{"X-Server-Key", backend.ServerKey()}})->Status(),
              401);
    EXPECT_EQ(GoldOf(client, mia), 15);
}

TEST(BackendStats, GoldOfAnotherAccountIsRefused) {
    BackendFixture backend;
    BackendClient client(backend);
    LoggedIn mia = Player(backend, client, "Mia");
    LoggedIn ona = Player(backend, client, "Ona");
    game::dto::ChangeGoldRequest change{static_cast<std::int32_t>(ona.userId), 10};
    // Mia's session with a valid server key still cannot touch Ona's gold, as the id in the body
    // has to match the account of the session.
    EXPECT_EQ(client.Post("/stats/change-gold", change, client.Server(mia.login))->Status(), 403);
    EXPECT_EQ(GoldOf(client, ona), 0);
}

// Sends 200 changes of +1 that overlap on up to 16 connections. If two of them read the same
// balance before writing, one would be lost and the sum would end below 200.
TEST(BackendStats, ConcurrentGoldChangesAllCount) {
    BackendFixture backend;
    BackendClient client(backend);
    LoggedIn mia = Player(backend, client, "Mia");
    engine::web::WebClientDef webDef;
    webDef.maxHostConnections = 16;
    engine::web::WebClient web(webDef);
    std::vector<engine::web::WebRequestPtr> requests;
    std::string body = engine::json::ToJson(game::dto::ChangeGoldRequest{static_cast<std::int32_t>(mia.userId), 1});
    for (int i = 0; i < 200; ++i) {
        requests.push_back(web.PostJson(backend.BaseUrl() + "/stats/change-gold", body, client.Server(mia.login)));
    }
    // The posts above are only started; polling carries them forward. All must have finished
    // before their statuses are read.
    while (web.RunningCount() > 0) {
        web.Poll();
        std::this_thread::yield();
    }
    // Checking each status first tells a refused request apart from an accepted one whose gold
    // went missing.
    for (const auto& request : requests) EXPECT_EQ(request->Status(), 200) << request->Error();
    EXPECT_EQ(GoldOf(client, mia), 200);
}

TEST(BackendStats, AddWinNeedsTheServerKeyAndPaysTheGold) {
    BackendFixture backend;
    BackendClient client(backend);
    LoggedIn mia = Player(backend, client, "Mia");
    EXPECT_EQ(client.Post("/stats/add-win", game::dto::AddWinRequest{50}, BackendClient::Player(mia.login))->Status(),
              403);
    // The first win that counts: the totals of 1 win and 50 gold below also show that the refused
    // request before it left nothing behind.
    auto won = client.Post("/stats/add-win", game::dto::AddWinRequest{50}, client.Server(mia.login));
    ASSERT_EQ(won->Status(), 200);
    auto reply = Read<game::dto::AddWinResponse>(won);
    EXPECT_EQ(reply.wonMatches, 1);
    EXPECT_EQ(reply.gold, 50);
    // The server key does not lift the check of the amount: a negative prize is a bad request.
    EXPECT_EQ(client.Post("/stats/add-win", game::dto::AddWinRequest{-1}, client.Server(mia.login))->Status(), 400);
}

// No player session is sent in this test; the debug key alone opens the route. A missing key, a
// wrong one and the server key in another header are all refused alike.
TEST(BackendStats, DebugGoldNeedsTheDebugKey) {
    BackendFixture backend;
    BackendClient client(backend);
    LoggedIn mia = Player(backend, client, "Mia");
    game::dto::DebugAddGoldRequest add{static_cast<std::int32_t>(mia.userId), 500};
    EXPECT_EQ(client.Post("/stats/debug-add-gold", add)->Status(), 403);
    EXPECT_EQ(client.Post("/stats/debug-add-gold", add, {{"X-Debug-Key", "wrong"}})->Status(), 403);
    EXPECT_EQ(client.Post("/stats/debug-add-gold", add, {{"X-Server-Key", backend.ServerKey()}})->Status(), 403);
    auto added = client.Post("/stats/debug-add-gold", add, {{"X-Debug-Key", backend.DebugKey()}});
    ASSERT_EQ(added->Status(), 200);
    EXPECT_EQ(Read<game::dto::DebugAddGoldResponse>(added).gold, 500);
    add.amount = 0;
    EXPECT_EQ(client.Post("/stats/debug-add-gold", add, {{"X-Debug-Key", backend.DebugKey()}})->Status(), 400);
    // Replaces both fields, so the amount is valid again and only the unknown account id 9999 can
    // cause the 404.
    add = {9999, 5};
    EXPECT_EQ(client.Post("/stats/debug-add-gold", add, {{"X-Debug-Key", backend.DebugKey()}})->Status(), 404);
}

TEST(BackendStats, DebugGoldIsRefusedWithoutAConfiguredKey) {
    test::BackendFixtureDef def;
    def.debugKey = "";
    BackendFixture backend(def);
    BackendClient client(backend);
    // The account is created without a login, because the debug route is called without a session
    // and needs only an existing id.
    std::int64_t userId = backend.CreateUser("Mia", "correct horse");
    game::dto::DebugAddGoldRequest add{static_cast<std::int32_t>(userId), 5};
    EXPECT_EQ(client.Post("/stats/debug-add-gold", add, {{"X-Debug-Key", ""}})->Status(), 403);
}

TEST(BackendStats, LeaderboardListsTopWinnersAndTheCallersOwnLine) {
    BackendFixture backend;
    BackendClient client(backend);
    std::vector<LoggedIn> players;
    for (const char* name : {"Ana", "Bob", "Cyd", "Dee"}) players.push_back(Player(backend, client, name));
    // Wins by position in the name list: Ana 2, Bob 5, Cyd 0, Dee 1. The ranking is therefore Bob,
    // Ana, Dee, while Cyd has no win to be listed for.
    const int wins[] = {2, 5, 0, 1};
    for (std::size_t i = 0; i < players.size(); ++i) {
        for (int w = 0; w < wins[i]; ++w)
            client.Post("/stats/add-win", game::dto::AddWinRequest{0}, client.Server(players[i].login));
    }
    // With room for two lines, Dee falls outside the top list, so her own line with rank 3 has to
    // arrive separately in `me`.
    auto board = client.Get("/stats/leaderboard?count=2", {{"Authorization", "Bearer " + players[3].login.token}});
    ASSERT_EQ(board->Status(), 200);
    auto reply = Read<game::dto::LeaderboardResponse>(board);
    ASSERT_TRUE(reply.top.has_value());
    ASSERT_EQ(reply.top->size(), 2u);
    EXPECT_EQ((*reply.top)[0].name, "Bob");
    EXPECT_EQ((*reply.top)[0].rank, 1);
    EXPECT_EQ((*reply.top)[0].wins, 5);
    EXPECT_EQ((*reply.top)[1].name, "Ana");
    EXPECT_FALSE((*reply.top)[1].me);
    ASSERT_TRUE(reply.me.has_value());
    EXPECT_EQ(reply.me->name, "Dee");
    EXPECT_EQ(reply.me->rank, 3);
    EXPECT_TRUE(reply.me->me);

    // Without a token there is no caller and so no own line. Although 10 lines are allowed, only
    // three of the four players appear.
    auto anonymous = Read<game::dto::LeaderboardResponse>(client.Get("/stats/leaderboard?count=10"));
    ASSERT_TRUE(anonymous.top.has_value());
    EXPECT_EQ(anonymous.top->size(), 3u);
    EXPECT_FALSE(anonymous.me.has_value());
    // A count outside the range or not a number is refused, not moved to the nearest allowed
    // value.
    for (const char* query : {"?count=0", "?count=abc", "?count=101", "?count=-1"}) {
        EXPECT_EQ(client.Get(std::string("/stats/leaderboard") + query)->Status(), 400) << query;
    }
}

TEST(BackendStats, ReportIsStoredVerbatim) {
    BackendFixture backend;
    BackendClient client(backend);
    LoggedIn mia = Player(backend, client, "Mia");
    backend.CreateUser("<b>Ona</b>", "correct horse");
    // The quote and the statement after it would break an insert joined from strings, and the
    // markup would reveal escaping on the way in.
    std::string context = "line one\n'); DROP TABLE users; --\n<script>alert(1)</script>";
    using Report = game::dto::ReportBody;
    auto headers = BackendClient::Player(mia.login);
    EXPECT_EQ(client.Post("/stats/report", Report{"<b>Ona</b>", "chat", context}, headers)->Status(), 200);
    EXPECT_EQ(client.Post("/stats/report", Report{"<b>Ona</b>", "spam", ""}, headers)->Status(), 400);
    // Mia is the sender, so this is a report about herself.
    EXPECT_EQ(client.Post("/stats/report", Report{"Mia", "other", ""}, headers)->Status(), 400);
    auto unknown = client.Post("/stats/report", Report{"Nobody", "other", ""}, headers);
    EXPECT_EQ(unknown->Status(), 404);
    EXPECT_LT(unknown->Body().size(), 80u);
    EXPECT_EQ(client.Post("/stats/report", Report{"<b>Ona</b>", "chat", ""})->Status(), 401);

    auto database = backend::Database::Open(backend.DatabasePath().string());
    ASSERT_TRUE(database);
    auto access = (*database)->Lock();
    auto row = access.Bound("SELECT reported_name, reason, context FROM reports");
    ASSERT_TRUE(row.Step());
    EXPECT_EQ(row.Text(0), "<b>Ona</b>");
    EXPECT_EQ(row.Text(1), "chat");
    EXPECT_EQ(row.Text(2), context);
    // One row in all: none of the refused reports was stored.
    EXPECT_FALSE(row.Step());
}

// The limit counts accepted reports, not stored rows. Two about Ona and one about Bob use up the
// three, though they leave two rows, so the one about Cyd gets 429. The oversized one is not
// counted, or Bob's would already be refused.
TEST(BackendStats, ReportsAreLimitedPerAccountAndOnePerPlayerIsKept) {
    test::BackendFixtureDef def;
    def.maxReportsPerAccount = 3;
    BackendFixture backend(def);
    BackendClient client(backend);
    LoggedIn mia = Player(backend, client, "Mia");
    for (const char* name : {"Ona", "Bob", "Cyd"}) backend.CreateUser(name, "correct horse");
    using Report = game::dto::ReportBody;
    auto headers = BackendClient::Player(mia.login);
    // 8192 characters is the longest context accepted; one more gives 400.
    const std::string fullContext(8 * 1024, 'x');
    EXPECT_EQ(client.Post("/stats/report", Report{"Ona", "chat", fullContext + "x"}, headers)->Status(), 400);
    EXPECT_EQ(client.Post("/stats/report", Report{"Ona", "chat", fullContext}, headers)->Status(), 200);
    // The name matches regardless of case. This report replaces the reason and context of the
    // first one, while the stored name stays "Ona".
    EXPECT_EQ(client.Post("/stats/report", Report{"ona", "cheating", "latest lines"}, headers)->Status(), 200);
    EXPECT_EQ(client.Post("/stats/report", Report{"Bob", "other", ""}, headers)->Status(), 200);
    auto limited = client.Post("/stats/report", Report{"Cyd", "chat", ""}, headers);
    EXPECT_EQ(limited->Status(), 429);
    EXPECT_LT(limited->Body().size(), 80u);
    EXPECT_NE(limited->Body().find("Too many reports"), std::string::npos) << limited->Body();
    backend.AdvanceClock(3600);
    auto later = client.Login("Mia", "correct horse");  // the first session ended in the silence
    ASSERT_TRUE(later);
    EXPECT_EQ(client.Post("/stats/report", Report{"Cyd", "chat", ""}, BackendClient::Player(*later))->Status(), 200);

    auto database = backend::Database::Open(backend.DatabasePath().string());
    ASSERT_TRUE(database);
    auto access = (*database)->Lock();
    auto rows = access.Bound("SELECT reported_name, reason, context FROM reports ORDER BY id");
    std::vector<std::string> stored;
    while (rows.Step()) stored.push_back(rows.Text(0) + "/" + rows.Text(1) + "/" + rows.Text(2));
    // Four accepted reports leave three rows, because the second about Ona took the place of the
    // first.
    EXPECT_EQ(stored, (std::vector<std::string>{"Ona/cheating/latest lines", "Bob/other/", "Cyd/chat/"}));
}

}  // namespace
