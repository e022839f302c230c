/*
 * Runs the friends window against a real backend and game server, with five accounts of which the
 * first ones play as clients and the rest act through direct backend calls. Start returns once
 * each client has its first friends reply and sees the other players. Tests then open the window,
 * press buttons in its rows and read the rows and the status line once the request is answered.
 * Two sources feed a row: the polled list says who is a friend, and the client's own copies of the
 * players say who is in the lobby or a match.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/json/Json.hpp"
#include "engine/log/Log.hpp"
#include "engine/prefs/Preferences.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/Text.hpp"
#include "engine/web/WebClient.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/chat/ChatModeration.hpp"
#include "game/dto/NameBody.hpp"
#include "game/dto/UserBody.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/network/BackendConfig.hpp"
#include "game/network/ClientSession.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/ui/UIFriendsWindow.hpp"
#include "game/ui/UIMessage.hpp"
#include "game/ui/UIPartyInvite.hpp"

#include "tests/game/lobby/screens/ScreenSupport.hpp"
#include "tests/support/BackendFixture.hpp"
#include "tests/support/GameFixture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using game::UIFriendsWindow;

constexpr const char* Password = "correct horse";
// The position is the account's number throughout: 0 is alice and 4 is erin, and userIds, tokens
// and sessions are filled in the same order.
const std::vector<std::string> Names{"alice", "bob", "carol", "dave", "erin"};
/// Frames within which the window sees a change of presence without a backend call.
constexpr int SignatureWait = UIFriendsWindow::SignatureFrames + 5;

/// The lobby scene on offscreen clients at 640 × 360 × 2 against a real backend and server World.
/// Five accounts exist; the first `clientCount` of them play, the others speak to the backend only.
class FriendsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("qv-friends-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(folder);
        // Set for the whole process before Start creates a World, and taken away again in TearDown
        // so it does not reach the next test.
        setenv("QUORVANE_SERVER_KEY", backend.ServerKey().c_str(), 1);
        for (const std::string& name : Names) {
            userIds.push_back(static_cast<std::int32_t>(backend.CreateUser(name, Password)));
            ASSERT_GT(userIds.back(), 0);
            const auto login = testsupport::LoginToBackend(backend.BaseUrl(), name, Password);
            ASSERT_TRUE(login);
            tokens.push_back(login->token);
            sessions.push_back(login->sessionId);
        }
    }
    void TearDown() override {
        // The Worlds go first, because their preferences are files in the folder that is removed
        // below.
        fixture.reset();
        unsetenv("QUORVANE_SERVER_KEY");
        std::filesystem::remove_all(folder);
    }

    void Start(int clientCount) {
        fixture = std::make_unique<testsupport::GameFixture>(testsupport::GameFixtureDef{
            .clientCount = clientCount,
            .backendUrl = backend.BaseUrl(),
            .setup = [this](engine::World& world, const auto&) {
                // Each World gets a preference file of its own, numbered in the order of setup:
                // prefs-0.json, prefs-1.json and so on. With one file between them, clients would
                // share their settings.
                world.SetService(std::make_unique<engine::Preferences>(
                    folder / ("prefs-" + std::to_string(worldCount++) + ".json")));
                if (!world.app.IsHeadless()) {
                    ASSERT_NE(screentest::OpenScreen(world, 2), nullptr);
                }
            }});
        ASSERT_TRUE(fixture->StartServer());
        for (int i = 0; i < clientCount; ++i) {
            ASSERT_TRUE(fixture->StartClient(static_cast<std::size_t>(i), tokens[i], sessions[i]));
        }
        // Joining is not enough to begin a test. Each client must have its window, its first
        // friends reply, without which a later one would count as the first and raise no toast,
        // and named copies of the playing clients: with two clients, Copies has to be 2 on both.
        ASSERT_TRUE(fixture->StepUntil([&] {
            for (int i = 0; i < clientCount; ++i) {
                engine::World& client = fixture->Client(static_cast<std::size_t>(i));
                if (!UIFriendsWindow::Instance(client) || !Friends(i).Data()) return false;
                if (Copies(i) != clientCount) return false;
            }
            return true;
        }));
    }
    /// How many human players client `i` knows with their names.
    int Copies(int i) {
        // Looks up the five known names, so the client's own player counts too. A player whose
        // name has not arrived is not found and keeps Start waiting.
        int count = 0;
        for (const std::string& name : Names) count += UIFriendsWindow::FindOnServer(Client(i), name) ? 1 : 0;
        return count;
    }

    engine::World& Client(int i) { return fixture->Client(static_cast<std::size_t>(i)); }
    UIFriendsWindow& Friends(int i) { return *UIFriendsWindow::Instance(Client(i)); }
    std::string StatusText(int i) { return Friends(i).Status().text; }
    /// A friends call made by account `who` straight at the backend.
    void BackendPost(int who, const std::string& path, const std::string& json) {
        // The call blocks and does not step the fixture, so a running client learns of the change
        // from a later poll.
        engine::web::WebClient web;
        const auto request = web.SendBlocking({.method = engine::web::WebMethod::PostJson,
                                               .url = backend.BaseUrl() + path,
                                               .headers = game::BackendConfig::SessionHeaders(tokens[who], sessions[who]),
                                               .body = json,
                                               .timeoutSeconds = 10});
        ASSERT_TRUE(request->IsSuccess()) << path << " " << request->Body();
    }
    void RequestFriend(int from, const std::string& to) {
        BackendPost(from, "/stats/friends/request", engine::json::ToJson(game::dto::NameBody{.name = to}));
    }
    /// Until the window's request is answered.
    bool Settled(int i) {
        return fixture->StepUntil([&] { return !Friends(i).IsBusy(); });
    }
    /// Opens the window and waits for the poll it starts.
    void OpenAndSettle(int i) {
        UIFriendsWindow::Open(Client(i));
        // Without this step the window might not be busy yet, and Settled could return before the
        // poll had been sent.
        fixture->Step();
        ASSERT_TRUE(Settled(i));
    }
    /// The texts of every row, each row's texts and button labels joined by " ".
    std::vector<std::string> Rows(int i) {
        std::vector<std::string> rows;
        for (engine::Object* row : Friends(i).ListContent().Children()) {
            if (!row->IsActiveSelf()) continue;
            std::string line;
            for (engine::ui::Text* text : row->GetAllInChildren<engine::ui::Text>()) {
                line += (line.empty() ? "" : " ") + text->text;
            }
            rows.push_back(line);
        }
        return rows;
    }
    /// The row that shows `name` first, or none.
    engine::Object* RowOf(int i, const std::string& name) {
        for (engine::Object* row : Friends(i).ListContent().Children()) {
            if (!row->IsActiveSelf()) continue;
            // Compares with each text in the row, button labels included. That is why tests can
            // ask for "+DUO" or "SURE?" as if it were a name, to learn whether such a button is
            // shown in some row.
            for (engine::ui::Text* text : row->GetAllInChildren<engine::ui::Text>()) {
                if (text->text == name) return row;
            }
        }
        return nullptr;
    }
    void Click(int i, engine::Object& object) {
        screentest::ClickAt(Client(i), screentest::CentreOf(object));
        fixture->Step();
    }
    void Press(int i, const std::string& name, const std::string& button) {
        // The row is looked up for each press, as the list may have been filled anew since the
        // last one; a kept pointer could be stale.
        engine::Object* row = RowOf(i, name);
        ASSERT_NE(row, nullptr) << name;
        engine::Object* target = row->FindChild(button);
        ASSERT_NE(target, nullptr) << button;
        Click(i, *target);
    }
    std::string Save(int i, const std::string& name) {
        fixture->Step(2);
        return screentest::SaveScreen(*Client(i).FindService<engine::Renderer>(), name);
    }
    game::LobbyPlayer& OnServer(int i) {
        const auto netId = fixture->ClientManager(static_cast<std::size_t>(i)).Client().LocalPlayer()->NetId();
        return *fixture->ServerManager().Server().FindIdentity(netId)->GetObject().Get<game::LobbyPlayer>();
    }

    // Declared before the fixture, so it is destroyed after it, and the Worlds do not outlive the
    // backend they talk to.
    test::BackendFixture backend;
    std::unique_ptr<testsupport::GameFixture> fixture;
    std::filesystem::path folder;
    int worldCount = 0;
    std::vector<std::int32_t> userIds;
    std::vector<std::string> tokens;
    std::vector<std::string> sessions;
};

TEST_F(FriendsWindow, TwoPlayersRequestAcceptAndRemoveWithAConfirmingSecondTap) {
    Start(2);
    OpenAndSettle(0);
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"FRIENDS (0)", "No friends yet - add someone you met in the tavern!"}));

    // Two letters are no name; three letters with spaces around them are sent alone.
    Friends(0).NameField().SetTextWithoutNotify("  bo ");
    Friends(0).OnAdd();
    // The trimmed name has 2 letters and is refused at once: the typed text stays in the field and
    // nothing is sent. "  bob " has 3 letters and passes.
    EXPECT_EQ(StatusText(0), "Enter a player name.");
    EXPECT_EQ(Friends(0).Status().color, UIFriendsWindow::RedColor);
    EXPECT_EQ(Friends(0).NameField().GetText(), "  bo ");
    EXPECT_FALSE(Friends(0).IsBusy());
    Friends(0).NameField().SetTextWithoutNotify("  bob ");
    Click(0, *Friends(0).Window().FindChild("Add"));
    EXPECT_TRUE(Friends(0).NameField().GetText().empty());
    ASSERT_TRUE(Settled(0));
    EXPECT_EQ(StatusText(0), "Friend request sent!");
    EXPECT_EQ(Friends(0).Status().color, UIFriendsWindow::GreenColor);
    EXPECT_EQ(Rows(0).back(), "bob pending X");
    EXPECT_FALSE(Save(0, "friends_sent_x2").empty());

    // Bob's next poll brings the request: badge and toast, as the first reply came before it.
    for (int i = 0; i < 100 && !Friends(1).LobbyBadge()->IsActiveSelf(); ++i) fixture->Step(1, 0.5);
    // The loop above steps at most 100 times 0.5 s, which is 50 s and so longer than the 45 s
    // between polls of a closed window.
    ASSERT_TRUE(Friends(1).LobbyBadge()->IsActiveSelf());
    EXPECT_EQ(game::UIMessage::Instance(Client(1))->ShownText(), "alice wants to be your friend! (FRIENDS)");
    EXPECT_FALSE(Save(1, "lobby_friends_button_badge_x2").empty());
    OpenAndSettle(1);
    EXPECT_EQ(Rows(1).front(), "REQUESTS");
    EXPECT_FALSE(Save(1, "friends_requests_x2").empty());
    Press(1, "alice", "ACCEPT");
    ASSERT_TRUE(Settled(1));
    EXPECT_EQ(StatusText(1), "You are now friends with alice!");
    EXPECT_FALSE(Friends(1).LobbyBadge()->IsActiveSelf());
    ASSERT_NE(RowOf(1, "alice"), nullptr);
    EXPECT_NE(RowOf(1, "In lobby"), nullptr) << "alice stands in the lobby of the game server";

    // One tap arms the removal for 4 s; it runs out without a call; two taps remove.
    engine::log::CaptureSink log;
    Press(1, "alice", "X");
    EXPECT_NE(RowOf(1, "SURE?"), nullptr);
    EXPECT_FALSE(Save(1, "friends_remove_sure_x2").empty());
    fixture->Step(50, 0.1);
    EXPECT_EQ(RowOf(1, "SURE?"), nullptr);
    EXPECT_EQ(log.Count("POST /stats/friends/remove"), 0);
    Press(1, "alice", "X");
    // The earlier arming has run out, so it takes both taps again. The count of 1 below belongs to
    // this pair.
    Press(1, "alice", "SURE?");
    ASSERT_TRUE(Settled(1));
    EXPECT_EQ(StatusText(1), "alice removed.");
    EXPECT_EQ(log.Count("POST /stats/friends/remove"), 1);
    EXPECT_EQ(RowOf(1, "alice"), nullptr);
}

TEST_F(FriendsWindow, RequestsAreDeclinedAndWithdrawnAndErrorsShowTheBackendsText) {
    Start(1);
    // Carol has no client, so her request is made at the backend. The poll that opening starts
    // brings it in.
    RequestFriend(2, "alice");
    OpenAndSettle(0);
    Press(0, "carol", "NO");
    ASSERT_TRUE(Settled(0));
    EXPECT_EQ(StatusText(0), "Request declined.");
    EXPECT_EQ(RowOf(0, "carol"), nullptr);

    Friends(0).NameField().SetTextWithoutNotify("dave");
    Friends(0).OnAdd();
    ASSERT_TRUE(Settled(0));
    // On a sent request X acts at the first tap, with no "SURE?" step as for a friend.
    Press(0, "dave", "X");
    ASSERT_TRUE(Settled(0));
    EXPECT_EQ(StatusText(0), "Request withdrawn.");
    EXPECT_EQ(RowOf(0, "dave"), nullptr);

    Friends(0).NameField().SetTextWithoutNotify("nobody-here");
    Friends(0).OnAdd();
    ASSERT_TRUE(Settled(0));
    EXPECT_EQ(StatusText(0), "Player not found.");
    EXPECT_EQ(Friends(0).Status().color, UIFriendsWindow::RedColor);
}

TEST_F(FriendsWindow, TheFirstReplyToastsNothingALaterRequestToastsOnceAndBlockedNamesNeverShow) {
    // Sent before the client starts, so both requests are in its first reply, which sets the badge
    // but raises no toast.
    RequestFriend(1, "alice");
    RequestFriend(2, "alice");
    Start(1);
    UIFriendsWindow& friends = Friends(0);
    game::UIMessage& toast = *game::UIMessage::Instance(Client(0));
    EXPECT_EQ(friends.Data()->incoming.size(), 2u);
    EXPECT_TRUE(friends.LobbyBadge()->IsActiveSelf());
    EXPECT_FALSE(toast.IsShown()) << "requests pending at login raise no toast";

    // Blocked as "Erin", while the account is "erin": the block has to ignore case.
    game::ChatModeration::Of(Client(0)).SetBlocked("Erin", true);
    RequestFriend(4, "alice");
    RequestFriend(3, "alice");
    // The two new requests come in one reply. Erin's is filtered out, leaving bob, carol and dave,
    // and dave is the one not seen before, so the toast names him.
    OpenAndSettle(0);
    EXPECT_EQ(toast.ShownText(), "dave wants to be your friend! (FRIENDS)");
    EXPECT_EQ(friends.Data()->incoming.size(), 3u) << "erin is blocked";
    EXPECT_EQ(RowOf(0, "erin"), nullptr);
    toast.Clear();
    friends.Apply(*friends.Data());
    EXPECT_TRUE(toast.Text().empty()) << "a request is announced once";

    // One that leaves a reply and comes back is new again.
    game::dto::FriendList without = *friends.Data();
    const game::dto::FriendDto dave = without.incoming.back();
    without.incoming.pop_back();
    friends.Apply(without);
    without.incoming.push_back(dave);
    friends.Apply(without);
    EXPECT_EQ(toast.ShownText(), "dave wants to be your friend! (FRIENDS)");

    // Only blocked requesters: no badge.
    friends.Apply(game::dto::FriendList{.friends = {}, .incoming = {{.userId = 9, .name = "ERIN", .online = true}},
                                        .outgoing = {}});
    EXPECT_FALSE(friends.LobbyBadge()->IsActiveSelf());
}

TEST_F(FriendsWindow, PollsEveryFifteenSecondsOpenAndFortyFiveClosed) {
    Start(1);
    engine::log::CaptureSink log;
    const auto polls = [&] { return log.Count("GET /stats/friends 200"); };
    fixture->Step(200, 0.2);  // 40 s closed: the login's poll was the last
    EXPECT_EQ(polls(), 0);
    fixture->Step(30, 0.2);  // past 45 s
    EXPECT_EQ(polls(), 1);
    UIFriendsWindow::Open(Client(0));
    fixture->Step(2);
    EXPECT_EQ(polls(), 2) << "opening polls at once";
    fixture->Step(70, 0.2);  // 14 s
    EXPECT_EQ(polls(), 2);
    // 16 s in total since opening, past the 15 s between polls of an open window.
    fixture->Step(10, 0.2);
    EXPECT_EQ(polls(), 3);
}

TEST_F(FriendsWindow, PresenceAndDuoFollowThePlayersWithoutABackendCall) {
    Start(2);
    for (int other : {1, 2}) {
        RequestFriend(0, Names[other]);
        // The accepting side names the requester by user id, which is why SetUp keeps the ids that
        // the backend gave out.
        BackendPost(other, "/stats/friends/accept", engine::json::ToJson(game::dto::UserBody{.userId = userIds[0]}));
    }
    RequestFriend(3, "alice");
    RequestFriend(0, "erin");
    OpenAndSettle(0);
    ASSERT_NE(RowOf(0, "bob"), nullptr);
    EXPECT_NE(RowOf(0, "+DUO"), nullptr);
    // The sections come as received requests, friends, sent requests. Bob plays as client 1, so he
    // is in the lobby and can be invited; carol is logged in at the backend without a client, so
    // she is Online and has no "+DUO" button.
    EXPECT_EQ(Rows(0), (std::vector<std::string>{"REQUESTS", "dave ACCEPT NO", "FRIENDS (2)",
                                                 "\u25CF bob In lobby X +DUO", "\u25CF carol Online X", "SENT",
                                                 "erin pending X"}));
    EXPECT_FALSE(Save(0, "friends_states_x2").empty());
    // Present on the game server counts before the backend's flag; the name matches in any case.
    const game::LobbyPlayer* bob = UIFriendsWindow::FindOnServer(Client(0), "BoB");
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(UIFriendsWindow::StateOf(bob, false).text, "In lobby");
    EXPECT_EQ(UIFriendsWindow::StateOf(bob, false).dot, UIFriendsWindow::GreenColor);

    // "+DUO" brings bob the invite popup.
    Press(0, "bob", "+DUO");
    EXPECT_EQ(StatusText(0), "Duo invite sent to bob.");
    ASSERT_TRUE(fixture->StepUntil([&] {
        const auto* popup = game::UIPartyInvite::Instance(Client(1));
        return popup && popup->IsShown();
    }));

    // A partner: no "+DUO", "DUO" on the partner's row; a match: "In match" within 30 frames.
    engine::log::CaptureSink log;
    OnServer(0).partnerNetId = OnServer(1).NetId();
    OnServer(1).partnerNetId = OnServer(0).NetId();
    // The window looks for changed presence at intervals of SignatureFrames; the five frames on
    // top leave time for the server's change to reach the client.
    fixture->Step(SignatureWait);
    EXPECT_EQ(RowOf(0, "+DUO"), nullptr);
    EXPECT_NE(RowOf(0, "DUO"), nullptr);
    // Match id 0 already counts as being in a match.
    OnServer(1).currentMatchId = 0;
    fixture->Step(SignatureWait);
    EXPECT_NE(RowOf(0, "In match"), nullptr);
    EXPECT_EQ(log.Count("/stats/friends"), 0);
}

TEST_F(FriendsWindow, EscapeWhileTypingKeepsTheWindowAndALogoutForgetsTheList) {
    Start(1);
    OpenAndSettle(0);
    auto& input = Client(0).Service<engine::input::Input>();
    // One full key stroke. The release with its own step ends the held state, so the second call
    // is a new press.
    const auto escape = [&] {
        input.BeginFrame(0.02f);
        input.PressKey(engine::input::KeyCode::Escape);
        fixture->Step();
        input.BeginFrame(0.02f);
        input.ReleaseKey(engine::input::KeyCode::Escape);
        fixture->Step();
    };
    Friends(0).NameField().ActivateInputField();
    escape();
    EXPECT_TRUE(UIFriendsWindow::IsOpen(Client(0)));
    // The first Escape came while the field had the focus, so the window stayed. The focus is
    // taken away here so that the next one closes the window.
    Friends(0).NameField().DeactivateInputField();
    escape();
    EXPECT_FALSE(UIFriendsWindow::IsOpen(Client(0)));

    // Dropping the session makes the window forget the list on the next step, so it is not kept
    // for whoever logs in next.
    game::ClientSession::Of(Client(0)).Clear();
    fixture->Step();
    EXPECT_FALSE(Friends(0).Data());
    UIFriendsWindow::Open(Client(0));
    fixture->Step();
    EXPECT_FALSE(UIFriendsWindow::IsOpen(Client(0))) << "logged out, the window closes itself";
}

// These rules need no World: StateOf takes the friend's player on the game server, or null if
// there is none. With null the backend's flag decides between Online and Offline, and without
// players a duo is neither offered nor shown.
TEST(FriendsWindowRules, TheStateOfAFriendWhoIsNotOnTheGameServer) {
    EXPECT_EQ(UIFriendsWindow::StateOf(nullptr, true).text, "Online");
    EXPECT_EQ(UIFriendsWindow::StateOf(nullptr, true).dot, UIFriendsWindow::GreenColor);
    EXPECT_EQ(UIFriendsWindow::StateOf(nullptr, false).text, "Offline");
    EXPECT_EQ(UIFriendsWindow::StateOf(nullptr, false).dot, UIFriendsWindow::MutedColor);
    EXPECT_FALSE(UIFriendsWindow::OffersDuo(nullptr, nullptr));
    EXPECT_FALSE(UIFriendsWindow::ShowsDuo(nullptr, nullptr));
}

}  // namespace
