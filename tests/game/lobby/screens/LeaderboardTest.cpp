/*
 * Checks the leaderboard panel from end to end: accounts and their wins are written to the backend
 * over HTTP, the client joins with one of those logins, and the panel's rows, colours and status
 * text are read back from its live objects. MakeAccount has to run before Join, since Join looks
 * the stored login up by name. Opening the panel only starts a load, so the tests step the fixture
 * through Loaded before they read the rows. One test feeds lines to the rows directly, and the
 * last one reaches the panel through the tavern's notice board.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/json/Json.hpp"
#include "engine/log/Log.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Text.hpp"
#include "engine/web/WebClient.hpp"

#include "game/dto/AddWinRequest.hpp"
#include "game/lobby/NoticeBoard.hpp"
#include "game/network/BackendConfig.hpp"
#include "game/network/LoginCache.hpp"
#include "game/player/Player.hpp"
#include "game/ui/UILeaderboard.hpp"

#include "tests/game/lobby/screens/LobbyScreenTest.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using game::UILeaderboard;
using Entry = game::UILeaderboard::Entry;

constexpr const char* Password = "correct horse";

/// Shows what a leaderboard row holds, for comparing rows in one line.
struct Shown {
    bool isShown;
    std::string rank;
    std::string name;
    std::string wins;
    bool hasBackground;
    // The defaulted comparison covers all five fields, so one EXPECT_EQ checks a row's texts
    // together with both of its visibility flags.
    bool operator==(const Shown&) const = default;
};

// GoogleTest prints rows with this when a comparison fails: {true, "4.", "Dee", "8", false} reads
// "shown 4. Dee 8".
std::ostream& operator<<(std::ostream& out, const Shown& row) {
    return out << (row.isShown ? "shown " : "hidden ") << row.rank << " " << row.name << " " << row.wins
               << (row.hasBackground ? " with background" : "");
}

// The flags are each object's own active state, not that of its parents. Texts are read from
// hidden rows as well and may be left over there, so tests on hidden rows look at isShown alone.
Shown Read(UILeaderboard::Row& row) {
    return {row.rank->GetObject().IsActiveSelf(), row.rank->text, row.name->text, row.wins->text,
            row.background->GetObject().IsActiveSelf()};
}

/// The lobby scene on one offscreen client at 640 × 360 × 2, logged in against a real backend.
class Leaderboard : public screentest::LobbyScreenTest {
protected:
    /// Joins the game with the login of an account made before.
    void Join(const std::string& name) {
        // at() throws for a name that MakeAccount has not stored, so a misspelt name ends the test
        // here and not in a join with an empty login.
        const game::dto::TokenResponse& login = logins.at(name);
        game::LoginCache::Of(Client()).cachedLogin = login;
        LobbyScreenTest::Join(login);
    }
    /// An account with that many wins, through the game server's endpoint.
    void MakeAccount(const std::string& name, int wins) {
        // Creates the map entry first and lets CreateAccount fill it through the reference.
        game::dto::TokenResponse& login = logins[name];
        CreateAccount(name, Password, login);
        // A fatal assertion only returns from the function it stands in, so the failure has to be
        // asked for here; without this the loop would post wins with an empty token.
        if (HasFatalFailure()) return;
        engine::web::WebClient web;
        // One blocking request per win, so the total is settled in the backend before the function
        // returns. Zero wins sends nothing and leaves a bare account.
        for (int i = 0; i < wins; ++i) {
            auto headers = game::BackendConfig::SessionHeaders(login.token, login.sessionId);
            // The request carries two proofs at once: the player's session headers and the server
            // key of the backend fixture.
            headers.emplace_back("X-Server-Key", backend.ServerKey());
            const auto request = web.SendBlocking({.method = engine::web::WebMethod::PostJson,
                                                   .url = backend.BaseUrl() + "/stats/add-win",
                                                   .headers = headers,
                                                   .body = engine::json::ToJson(game::dto::AddWinRequest{.gold = 0}),
                                                   .timeoutSeconds = 10});
            ASSERT_TRUE(request->IsSuccess()) << request->Body();
        }
    }
    UILeaderboard& Board() { return *UILeaderboard::Instance(Client()); }
    bool Loaded() {
        // False means the load never finished within StepUntil's limit, so callers assert on it
        // before they read any row.
        return fixture->StepUntil([this] { return !Board().IsLoading(); });
    }

    std::map<std::string, game::dto::TokenResponse> logins;
};

TEST_F(Leaderboard, ElevenAccountsWithWinsShowTheTopTenAndTheOwnEleventhRowBelow) {
    const std::vector<std::string> names{"Aldric", "Brenna", "Cormac", "Dagny",  "Eamon", "Fenna",
                                         "Gideon", "Hilde",  "Ivo",    "Jorunn", "Kestrel_Unyield"};
    // Wins fall by one per name: Aldric gets 11 - 0 = 11 and Kestrel_Unyield 11 - 10 = 1. No two
    // accounts tie, so the order of the ranks is certain.
    for (std::size_t i = 0; i < names.size(); ++i) MakeAccount(names[i], static_cast<int>(names.size() - i));
    Join("Kestrel_Unyield");
    UILeaderboard::Open(Client());
    // No step has run since Open, so the load is still pending and the panel has to show its
    // loading text with the rows hidden.
    EXPECT_EQ(Board().Status().text, "Loading...");
    EXPECT_FALSE(Read(Board().RowAt(0)).isShown);
    EXPECT_FALSE(Save("leaderboard_loading_x2").empty());
    ASSERT_TRUE(Loaded());
    EXPECT_FALSE(Board().Status().GetObject().IsActiveSelf());
    // Ranks 1 to 3 have a background and a gold rank; rank 4 is the first without, which is why
    // rows 2 and 3 are checked side by side.
    EXPECT_EQ(Read(Board().RowAt(0)), (Shown{true, "1.", "Aldric", "11", true}));
    EXPECT_EQ(Read(Board().RowAt(2)), (Shown{true, "3.", "Cormac", "9", true}));
    EXPECT_EQ(Read(Board().RowAt(3)), (Shown{true, "4.", "Dagny", "8", false}));
    EXPECT_EQ(Board().RowAt(2).rank->color, UILeaderboard::GoldColor);
    EXPECT_EQ(Board().RowAt(3).rank->color, UILeaderboard::MutedColor);
    EXPECT_EQ(Board().RowAt(0).background->color, UILeaderboard::TopBackground);
    EXPECT_TRUE(Board().MeSeparator().IsActiveSelf());
    // Rank 11 is past the ten listed rows, so the player's line goes to the separate row. It has a
    // background for being the own line, though its rank stays muted as for any place below third.
    EXPECT_EQ(Read(Board().MeRow()), (Shown{true, "11.", "Kestrel_Unyield", "1", true}));
    EXPECT_EQ(Board().MeRow().rank->color, UILeaderboard::MutedColor);
    EXPECT_EQ(Board().MeRow().name->color, UILeaderboard::GoldColor);
    EXPECT_EQ(Board().MeRow().background->color, UILeaderboard::OwnBackground);
    EXPECT_FALSE(Save("leaderboard_own_row_x2").empty());

    // Escape closes; opening again loads afresh.
    auto& input = Client().Service<engine::input::Input>();
    // The press comes after BeginFrame and before Step, so that the step sees the key go down in
    // its own frame. The release belongs to a new frame.
    input.BeginFrame(0.02f);
    input.PressKey(engine::input::KeyCode::Escape);
    fixture->Step();
    input.BeginFrame(0.02f);
    input.ReleaseKey(engine::input::KeyCode::Escape);
    EXPECT_FALSE(UILeaderboard::IsOpen(Client()));
    UILeaderboard::Open(Client());
    // Checked without a step in between: the panel is loading again at once and does not settle
    // for the lines of the first load.
    EXPECT_TRUE(Board().IsLoading());
}

TEST_F(Leaderboard, NoWinsAnywhereShowsTheInvitationAndNoOwnRow) {
    MakeAccount("Nobody", 0);
    Join("Nobody");
    UILeaderboard::Open(Client());
    ASSERT_TRUE(Loaded());
    // An account without wins makes no line in the list, so the list is empty although the player
    // exists.
    EXPECT_EQ(Board().Status().text, "No wins yet.\nBe the first!");
    EXPECT_FALSE(Read(Board().MeRow()).isShown);
    EXPECT_FALSE(Board().MeSeparator().IsActiveSelf());
    EXPECT_FALSE(Save("leaderboard_empty_x2").empty());
}

TEST_F(Leaderboard, AnUnreachableBackendShowsUnavailableAndLogsTheFailure) {
    MakeAccount("Offline", 0);
    Join("Offline");
    // Redirected only after the join, which still needs the working backend; from here on the
    // leaderboard request finds nobody to answer.
    game::BackendConfig::Of(Client()).SetBaseUrl("http://127.0.0.1:9");
    // The sink has to exist before the panel opens, or the warning could be written before
    // anything captures it.
    engine::log::CaptureSink log;
    UILeaderboard::Open(Client());
    // A failed request ends the loading state too, so Loaded is true here and the status text
    // alone tells failure from success.
    ASSERT_TRUE(Loaded());
    EXPECT_EQ(Board().Status().text, "Leaderboard unavailable.\nPlease try again later.");
    // The status is 0 because no HTTP response came back at all.
    EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "[Leaderboard] Laden fehlgeschlagen: HTTP 0"));
    EXPECT_FALSE(Save("leaderboard_unavailable_x2").empty());
}

TEST_F(Leaderboard, RowsFollowTheirLines) {
    MakeAccount("Rows", 0);
    Join("Rows");
    UILeaderboard::Open(Client());
    ASSERT_TRUE(Loaded());
    UILeaderboard& board = Board();
    struct Case {
        Entry line;
        Shown shown;
    };
    // An empty name turns into "?", and markup stays as typed. A background needs a rank up to 3
    // or the own line: rank 4 of another player has none, rank 57 has one for being the own line.
    const Case cases[] = {
        {{.rank = 1, .name = "", .wins = 30, .me = false}, {true, "1.", "?", "30", true}},
        {{.rank = 3, .name = "<b>x</b>", .wins = 9, .me = true}, {true, "3.", "<b>x</b>", "9", true}},
        {{.rank = 4, .name = "Dee", .wins = 8, .me = false}, {true, "4.", "Dee", "8", false}},
        {{.rank = 57, .name = "Me", .wins = 1, .me = true}, {true, "57.", "Me", "1", true}},
    };
    for (const Case& c : cases) {
        // All cases share row 0, so each call must also undo what the last one set: the background
        // goes off at rank 4 and on again at rank 57.
        UILeaderboard::SetRow(board.RowAt(0), &c.line);
        EXPECT_EQ(Read(board.RowAt(0)), c.shown);
    }
    EXPECT_FALSE(board.RowAt(0).name->richText) << "names show as typed";

    // The own line inside the list: no extra row; fewer than ten lines leave the rest hidden.
    const std::vector<Entry> top{{.rank = 1, .name = "A", .wins = 3, .me = false},
                                 {.rank = 2, .name = "Me", .wins = 2, .me = true}};
    // The own entry is rank 2 and already the second line, so it is marked in place by its gold
    // name.
    board.FillRows(top, Entry{.rank = 2, .name = "Me", .wins = 2, .me = true});
    EXPECT_FALSE(Read(board.MeRow()).isShown);
    EXPECT_EQ(board.RowAt(1).name->color, UILeaderboard::GoldColor);
    EXPECT_FALSE(Read(board.RowAt(2)).isShown);
    // Rank 5 is not in the list, which would otherwise call for an own row; the empty list takes
    // precedence.
    board.FillRows(std::vector<Entry>{}, Entry{.rank = 5, .name = "Me", .wins = 0, .me = true});
    EXPECT_FALSE(Read(board.MeRow()).isShown) << "no own row under an empty list";
    board.FillRows(top, std::nullopt);
    EXPECT_FALSE(board.MeSeparator().IsActiveSelf());
}

TEST_F(Leaderboard, TheNoticeBoardOpensItByAClickAndByATapWithinItsSlack) {
    MakeAccount("Tapper", 0);
    Join("Tapper");
    const std::vector<game::NoticeBoard*> boards = game::NoticeBoard::All(Client());
    ASSERT_EQ(boards.size(), 1u) << "the tavern's board got its component at start-up";
    const engine::Collider* collider = boards[0]->GetObject().Get<engine::Collider>();
    ASSERT_NE(collider, nullptr);
    EXPECT_TRUE(collider->IsTrigger());
    const engine::Rect box = collider->Bounds();
    // Taps are measured from the right edge of the collider in world units: 0.25 outside misses
    // and 0.15 outside hits, so the slack ends somewhere between the two.
    EXPECT_FALSE(game::NoticeBoard::TryTap(Client(), {box.Max().x + 0.25f, box.Center().y}));
    EXPECT_FALSE(UILeaderboard::IsOpen(Client()));
    EXPECT_TRUE(game::NoticeBoard::TryTap(Client(), {box.Max().x + 0.15f, box.Center().y}));
    EXPECT_TRUE(UILeaderboard::IsOpen(Client()));
    // Closed again so that the click further down is what opens it.
    UILeaderboard::Close(Client());

    // The mouse over the board tints it; a click opens the board.
    const engine::Camera* camera = engine::Camera::Main(Client());
    ASSERT_NE(camera, nullptr);
    // The board stands in the world while the event system takes screen positions, so its centre
    // goes through the main camera first.
    const engine::Vec3 screen = camera->WorldToScreenPoint({box.Center().x, box.Center().y, 0.0f});
    const engine::Vec2 point{screen.x, screen.y};
    auto& events = engine::ui::EventSystem::For(Client());
    events.PointerMove(engine::ui::EventSystem::MouseLeftId, point);
    fixture->Step(2);
    EXPECT_TRUE(boards[0]->IsHovered());
    const auto& renderer = *boards[0]->GetObject().Get<engine::SpriteRenderer>();
    EXPECT_FLOAT_EQ(renderer.color.b, 0.6f);
    EXPECT_FALSE(Save("notice_board_hover_x2").empty());
    screentest::ClickAt(Client(), point);
    fixture->Step();
    EXPECT_TRUE(UILeaderboard::IsOpen(Client()));
}

}  // namespace
