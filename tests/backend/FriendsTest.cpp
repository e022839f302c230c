/*
 * Checks the friend list endpoints from both sides of one pair of users. The fixture logs Mia and
 * Ona in and keeps their headers; Ask, Call and ListOf then act as whichever of the two is passed
 * in. A successful request, accept or remove answers the caller's whole new list, so the tests
 * read one side from the reply and fetch the other side with ListOf.
 */
#include "game/dto/FriendList.hpp"
#include "game/dto/NameBody.hpp"
#include "game/dto/UserBody.hpp"

#include "tests/backend/BackendClient.hpp"

#include <gtest/gtest.h>

namespace {

using test::BackendClient;
using test::BackendFixture;
using test::Read;

class BackendFriends : public ::testing::Test {
protected:
    void SetUp() override {
        // The ids are narrowed to 32 bits because UserBody and the list entries are used with that
        // width here.
        miaId = static_cast<std::int32_t>(backend.CreateUser("Mia", "correct horse"));
        onaId = static_cast<std::int32_t>(backend.CreateUser("Ona", "correct horse"));
        auto miaLogin = client.Login("Mia", "correct horse");
        auto onaLogin = client.Login("Ona", "correct horse");
        ASSERT_TRUE(miaLogin && onaLogin);
        mia = BackendClient::Player(*miaLogin);
        ona = BackendClient::Player(*onaLogin);
    }

    // A request names the other player, while accept and remove, sent through Call, take the user
    // id.
    engine::web::WebRequestPtr Ask(const BackendClient::Headers& who, const std::string& name) {
        return client.Post("/stats/friends/request", game::dto::NameBody{name}, who);
    }
    engine::web::WebRequestPtr Call(const char* path, const BackendClient::Headers& who, std::int32_t userId) {
        return client.Post(path, game::dto::UserBody{userId}, who);
    }
    game::dto::FriendList ListOf(const BackendClient::Headers& who) {
        return Read<game::dto::FriendList>(client.Get("/stats/friends", who));
    }

    // Declared before the client, which refers to it.
    BackendFixture backend;
    BackendClient client{backend};
    std::int32_t miaId = 0;
    std::int32_t onaId = 0;
    BackendClient::Headers mia;
    BackendClient::Headers ona;
};

TEST_F(BackendFriends, RequestAcceptAndRemoveAnswerTheWholeList) {
    // Asked in lower case on purpose: the name matches regardless, and the answer shows it as it
    // was registered, "Ona".
    auto asked = Ask(mia, "ona");
    ASSERT_EQ(asked->Status(), 200);
    auto miaList = Read<game::dto::FriendList>(asked);
    ASSERT_EQ(miaList.outgoing.size(), 1u);
    EXPECT_EQ(miaList.outgoing[0].name, "Ona");
    EXPECT_EQ(miaList.outgoing[0].userId, onaId);
    // The one open request shows as outgoing for Mia and as incoming for Ona.
    auto onaList = ListOf(ona);
    ASSERT_EQ(onaList.incoming.size(), 1u);
    EXPECT_EQ(onaList.incoming[0].userId, miaId);

    auto accepted = Read<game::dto::FriendList>(Call("/stats/friends/accept", ona, miaId));
    ASSERT_EQ(accepted.friends.size(), 1u);
    EXPECT_EQ(accepted.friends[0].name, "Mia");
    // Mia counts as online because she logged in during SetUp and the fixture's clock has not been
    // moved since.
    EXPECT_TRUE(accepted.friends[0].online);
    EXPECT_TRUE(accepted.incoming.empty());
    EXPECT_EQ(ListOf(mia).friends.size(), 1u);

    auto removed = Call("/stats/friends/remove", mia, onaId);
    ASSERT_EQ(removed->Status(), 200);
    EXPECT_TRUE(Read<game::dto::FriendList>(removed).friends.empty());
    // Removing from one side ends the friendship on both.
    EXPECT_TRUE(ListOf(ona).friends.empty());
}

// The same remove call serves both cases: first Ona, who was asked, declines, and then Mia, who
// asked, withdraws. Either way the request must vanish from both lists.
TEST_F(BackendFriends, DeclineAndWithdrawRemoveTheOpenRequest) {
    Ask(mia, "Ona");
    EXPECT_TRUE(Read<game::dto::FriendList>(Call("/stats/friends/remove", ona, miaId)).incoming.empty());
    EXPECT_TRUE(ListOf(mia).outgoing.empty());
    Ask(mia, "Ona");
    EXPECT_TRUE(Read<game::dto::FriendList>(Call("/stats/friends/remove", mia, onaId)).outgoing.empty());
    EXPECT_TRUE(ListOf(ona).incoming.empty());
}

// Two requests that cross make a friendship at once, with no accept call and no request left open.
TEST_F(BackendFriends, AskingBackAcceptsTheOpenRequest) {
    Ask(mia, "Ona");
    auto list = Read<game::dto::FriendList>(Ask(ona, "Mia"));
    ASSERT_EQ(list.friends.size(), 1u);
    EXPECT_TRUE(list.incoming.empty());
}

TEST_F(BackendFriends, RefusalsAreShortPlainTexts) {
    struct Case {
        engine::web::WebRequestPtr request;
        long status;
    };
    // This open request is what the third and fourth cases need: asking again is a conflict, and
    // Mia cannot accept the request she sent herself.
    Ask(mia, "Ona");
    // The entries of a braced list are evaluated in order, so all six requests run here from top
    // to bottom, before the first check.
    const Case cases[] = {
        {Ask(mia, "Nobody"), 404},
        {Ask(mia, "Mia"), 400},
        {Ask(mia, "Ona"), 409},
        {Call("/stats/friends/accept", mia, onaId), 404},
        {Call("/stats/friends/remove", mia, 9999), 404},
        {client.Get("/stats/friends"), 401},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.request->Status(), c.status) << c.request->Body();
        const std::string& body = c.request->Body();
        EXPECT_FALSE(body.empty());
        EXPECT_LT(body.size(), 80u);
        // The texts are meant to be shown as they are, so a JSON object does not pass.
        EXPECT_NE(body.front(), '{');
    }
}

// Ona is last heard from when she accepts. Mia sends a heartbeat after the first 60, so at the end
// her session is 60 old and Ona's is 120; the test relies on the session limit lying between the
// two.
TEST_F(BackendFriends, FriendWhoseSessionEndedIsOffline) {
    Ask(mia, "Ona");
    Call("/stats/friends/accept", ona, miaId);
    backend.AdvanceClock(60);
    // Sends the bearer header alone, which Player puts first.
    client.PostForm("/auth/heartbeat", {mia[0]});
    backend.AdvanceClock(60);
    auto list = ListOf(mia);
    ASSERT_EQ(list.friends.size(), 1u);
    EXPECT_FALSE(list.friends[0].online);
}

}  // namespace
