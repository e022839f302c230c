/*
 * Tests the client's login manager from the error texts up to heartbeat, reconnect and logout. The
 * session tests run client Worlds, a server World and a real backend in one process, with a
 * recording view in place of the login screen. A test sets the credentials on the view, calls the
 * manager and steps the game until a message, a log line or the local player appears. Much is
 * proved by counting log lines, and a capture sink counts from where it is created, so its place
 * in a test is part of the check.
 */
#include "engine/log/Log.hpp"
#include "engine/web/WebRequest.hpp"

#include "game/network/BackendConfig.hpp"
#include "game/network/ClientSession.hpp"
#include "game/network/ILoginView.hpp"
#include "game/network/LoginCache.hpp"
#include "game/network/LoginManager.hpp"
#include "game/network/SaveThenLogout.hpp"

#include "tests/game/lobby/LobbyGame.hpp"
#include "tests/game/network/RecordingView.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using game::LoginManager;
using testsupport::RecordingView;

// ---- The error texts ----

struct ErrorCase {
    // Only ConnectionError is told apart from the rest; for the other results the status and the
    // body decide the text.
    engine::web::WebResult result;
    long status;
    std::string body;
    std::string text;
};

class LoginErrorText : public ::testing::TestWithParam<ErrorCase> {};

// Runs once for each row of the table. LoginErrorText takes a flag instead of the result, so the
// row's result is reduced to that first.
TEST_P(LoginErrorText, FirstMatchingRowWins) {
    const ErrorCase& row = GetParam();
    const bool isConnectionError = row.result == engine::web::WebResult::ConnectionError;
    EXPECT_EQ(LoginManager::LoginErrorText(isConnectionError, row.status, row.body), row.text);
}

using engine::web::WebResult;
const std::string NoConnection = "No connection to the server.\nPlease check your internet and try again.";
// Also used by session tests that expect this text zero times. If the wording here drifted from
// the manager's, those checks would pass without testing anything, so the rows below keep it
// honest.
const std::string StillLoggedIn = "This account is still logged in.\nPlease try again in a few minutes.";
const std::string Banned = "This account has been banned\nfor breaking the Terms of Use.";
const std::string Generic = "Login failed. Please try again.";
const std::string Trouble = "The server is having trouble.\nPlease try again later.";

// The rows fix the order of the checks. A connection error or status 0 wins over any body. Next
// comes "already logged in" in the body, whatever the status, so a 401 or 500 with it still gives
// that text. A ban needs both 403 and "banned", and the empty-fields text needs both 400 and
// "required". Matching is case-sensitive: "BANNED" and "Already logged in" fall through to the
// generic text. 499 and 500 mark the edge where the server-trouble text begins.
INSTANTIATE_TEST_SUITE_P(
    Rows, LoginErrorText,
    ::testing::Values(ErrorCase{WebResult::ConnectionError, 0, "", NoConnection},
                      ErrorCase{WebResult::ConnectionError, 503, "already logged in", NoConnection},
                      ErrorCase{WebResult::ProtocolError, 0, "", NoConnection},
                      ErrorCase{WebResult::ProtocolError, 409, "This account is already logged in.", StillLoggedIn},
                      ErrorCase{WebResult::ProtocolError, 500, "already logged in", StillLoggedIn},
                      ErrorCase{WebResult::ProtocolError, 401, "already logged in", StillLoggedIn},
                      ErrorCase{WebResult::ProtocolError, 409, "Already logged in", Generic},
                      ErrorCase{WebResult::ProtocolError, 403, "This account is banned.", Banned},
                      ErrorCase{WebResult::ProtocolError, 403, "Forbidden", Generic},
                      ErrorCase{WebResult::ProtocolError, 403, "BANNED", Generic},
                      ErrorCase{WebResult::ProtocolError, 401, "banned", "Wrong name or password."},
                      ErrorCase{WebResult::ProtocolError, 429, "", "Too many attempts.\nPlease try again later."},
                      ErrorCase{WebResult::ProtocolError, 400, "Name and password required.",
                                "Please enter your name and password."},
                      ErrorCase{WebResult::ProtocolError, 400, "Bad JSON", Generic},
                      ErrorCase{WebResult::ProtocolError, 404, "", Generic},
                      ErrorCase{WebResult::ProtocolError, 499, "required", Generic},
                      ErrorCase{WebResult::ProtocolError, 500, "", Trouble},
                      ErrorCase{WebResult::ProtocolError, 503, "", Trouble}));

// ---- The session against the real backend and server ----

constexpr const char* ServerKey = "test-server-key";

// Sets nothing but the server key; everything else keeps the fixture's defaults.
test::BackendFixtureDef MakeBackendDef() {
    test::BackendFixtureDef def;
    def.serverKey = ServerKey;
    return def;
}

/// Client Worlds, each with a login manager driving its view (the first: `view`), a server
/// World, and the backend.
class LoginSession : public ::testing::Test {
protected:
    // Needs at least one client, since the first view is taken without a check. View and manager
    // go on the same object, and the manager gets its view inside the build callback. The vector
    // is already constructed when the callback fills it, because members are initialised before
    // the constructor body runs.
    explicit LoginSession(std::size_t clientCount = 1) : game{{}, MakeBackendDef(), clientCount} {
        for (std::size_t i = 0; i < clientCount; ++i) {
            game.ClientWorld(i).Build("LoginManager", [this](engine::Object& object) {
                views.push_back(&object.Add<RecordingView>());
                object.Add<LoginManager>().uiLogin = views.back();
            });
        }
        view = views.front();
    }

    // Each test starts with one account and a running server. Tests that want the server offline
    // stop it themselves.
    void SetUp() override {
        ASSERT_GT(game.Backend().CreateUser("mia", lobbytest::LobbyGame::Password), 0);
        ASSERT_TRUE(game.Fixture().StartServer());
        game.Step();
    }

    // Dereferences the search result unchecked, which holds because the constructor put a manager
    // into each client World.
    LoginManager& Login(std::size_t i = 0) { return *game.ClientWorld(i).FindFirst<LoginManager>(); }
    game::LoginCache& Cache() { return game::LoginCache::Of(game.ClientWorld(0)); }
    net::NetworkClient& Client() { return game.Manager(0).Client(); }

    // Only starts the login. Nothing has been answered when it returns, so the caller has to step
    // the game and wait for an outcome.
    void LogIn(const std::string& name, const std::string& password) {
        view->SetCredentials(name, password);
        Login().LoginAsClient();
    }

    // Waits for the local player, the last stage: by then the backend has let the login through
    // and the server has accepted the connection. Returns false if that does not happen within the
    // default number of frames.
    bool LogInAndJoin() {
        LogIn("mia", lobbytest::LobbyGame::Password);
        return game.StepUntil([&] { return Client().LocalPlayer() != nullptr; });
    }

    /// Steps the shared hand clock by `seconds`, in frames of 0.1 s.
    void Wait(double seconds) { game.Fixture().Step(static_cast<int>(seconds * 10.0 + 0.5), 0.1); }

    /// How many logins the backend let through so far.
    static int Logins(const engine::log::CaptureSink& log) { return log.Count("POST /auth/login 200"); }
    // Compares whole texts, so a message that merely contains the text does not count.
    static int Count(const std::vector<std::string>& texts, const std::string& text) {
        return static_cast<int>(std::count(texts.begin(), texts.end(), text));
    }

    lobbytest::LobbyGame game;
    // Not owned: the views live in the Worlds inside `game`. The index is that of the client
    // World.
    std::vector<RecordingView*> views;
    RecordingView* view = nullptr;
};

TEST_F(LoginSession, SuccessKeepsTheSessionStartsTheClientAndTheAccountArrives) {
    engine::log::CaptureSink log;
    ASSERT_TRUE(LogInAndJoin());
    EXPECT_EQ(Cache().cachedLogin.playerName, "mia");
    EXPECT_EQ(Cache().loggedInUsername, "mia");
    // The typed name and password are kept next to the backend's answer. Resuming or repeating a
    // login after a lost connection depends on them.
    EXPECT_EQ(Cache().sessionUser, "mia");
    EXPECT_EQ(Cache().sessionPass, lobbytest::LobbyGame::Password);
    // The cache and the client session hold the token and session id separately, and both copies
    // must agree after a login.
    EXPECT_EQ(game::ClientSession::Of(game.ClientWorld(0)).Token(), Cache().cachedLogin.token);
    EXPECT_FALSE(Cache().cachedLogin.sessionId.empty());
    EXPECT_EQ(game::ClientSession::Of(game.ClientWorld(0)).Session(), Cache().cachedLogin.sessionId);
    EXPECT_EQ(view->connectingShown, 1);
    EXPECT_TRUE(Login().IsHeartbeatRunning());
    EXPECT_TRUE(log.Contains("Successful login from player mia"));
    // The password is held in memory for a reconnect but must not turn up in any log line.
    EXPECT_FALSE(log.Contains(lobbytest::LobbyGame::Password));
    // The account start-up refreshes the figures and redraws the lobby's account line.
    ASSERT_TRUE(game.StepUntil([&] { return game.Lobby(0).AccountName() == "MIA"; }));
}

TEST_F(LoginSession, FailuresShowTheirTextAndLogTheErrorBlock) {
    // This account's password is right, so its refusal below can only come from the ban.
    ASSERT_TRUE(game.Backend().CreateUser("rex", "whatever pass"));
    ASSERT_TRUE(game.Backend().Ban("rex"));
    struct Attempt {
        std::string name;
        std::string password;
        std::string text;
    };
    const std::vector<Attempt> attempts{
        {"mia", "wrong", "Wrong name or password."},
        {"", "", "Please enter your name and password."},
        {"rex", "whatever pass", "This account has been banned\nfor breaking the Terms of Use."},
    };
    for (const Attempt& attempt : attempts) {
        SCOPED_TRACE(attempt.text);
        engine::log::CaptureSink log;
        // Without this the wait below would end at once on the previous attempt's message.
        view->messages.clear();
        LogIn(attempt.name, attempt.password);
        ASSERT_TRUE(game.StepUntil([&] { return !view->messages.empty(); }, 50));
        EXPECT_EQ(view->LastMessage(), attempt.text);
        EXPECT_TRUE(log.Contains(engine::log::Level::Error, "========== LOGIN FEHLER =========="));
        EXPECT_TRUE(log.Contains(engine::log::Level::Error, "URL: " + game.Backend().BaseUrl() + "/auth/login"));
        EXPECT_TRUE(log.Contains(engine::log::Level::Error, "Result: ProtocolError"));
        EXPECT_TRUE(log.Contains(engine::log::Level::Error, "Response Body: "));
        // Counts the closing line of the block. The runs of ten signs around the heading are too
        // short to match it, so one block gives exactly 1.
        EXPECT_EQ(log.Count("================================="), 1);
        // A failed login must neither show the connecting screen nor leave a heartbeat running.
        EXPECT_EQ(view->connectingShown, 0);
        EXPECT_FALSE(Login().IsHeartbeatRunning());
    }
}

// Four calls in all: the first logs in, and the other three come during the request, during the
// connecting and in the game. Each of those is logged and dropped, which gives one login and three
// notes.
TEST_F(LoginSession, PressesWhileALoginIsUnderWayMakeOneLogin) {
    engine::log::CaptureSink log;
    LogIn("mia", lobbytest::LobbyGame::Password);
    Login().LoginAsClient();  // the double click
    game.Step(2);
    // Makes sure the next press really falls into the connecting phase and not into the web
    // request again.
    ASSERT_TRUE(Client().IsActive());
    Login().LoginAsClient();  // while connecting
    ASSERT_TRUE(game.StepUntil([&] { return Client().LocalPlayer() != nullptr; }));
    Login().LoginAsHost();  // in the game
    game.Step(10);
    EXPECT_EQ(Logins(log), 1);
    EXPECT_EQ(log.Count("[Login] Anmeldung läuft bereits."), 3);
    // The extra presses are only logged; the player sees no error for them.
    EXPECT_TRUE(view->messages.empty());
    EXPECT_TRUE(Client().IsConnected());
}

/// Two client Worlds: two devices of one player.
class TwoDevices : public LoginSession {
protected:
    TwoDevices() : LoginSession(2) {}
};

// The first device stays in the game, so its backend session is alive and the second login is
// refused there. The second device must not even start its network client.
TEST_F(TwoDevices, SecondLoginOfALiveSessionIsToldTheAccountIsStillLoggedIn) {
    ASSERT_TRUE(LogInAndJoin());
    views[1]->SetCredentials("mia", lobbytest::LobbyGame::Password);
    Login(1).LoginAsClient();
    ASSERT_TRUE(game.StepUntil([&] { return !views[1]->messages.empty(); }, 50));
    EXPECT_EQ(views[1]->LastMessage(), "This account is still logged in.\nPlease try again in a few minutes.");
    EXPECT_FALSE(game.Manager(1).Client().IsActive());
}

TEST_F(LoginSession, HeartbeatEveryThirtySecondsOfGameTimeUntilStopped) {
    ASSERT_TRUE(LogInAndJoin());
    engine::log::CaptureSink log;
    // The waits stay clear of the beats, since the heartbeat already ran for a moment while the
    // client joined. After 29 s there is none, after 30.5 s one, after 60.5 s two.
    Wait(29.0);
    EXPECT_EQ(log.Count("POST /auth/heartbeat 200"), 0);
    Wait(1.5);
    EXPECT_EQ(log.Count("POST /auth/heartbeat 200"), 1);
    Wait(30.0);
    EXPECT_EQ(log.Count("POST /auth/heartbeat 200"), 2);

    // A failed beat only warns, and the next one follows.
    game::ClientSession::Of(game.ClientWorld(0)).jwtToken = "not-a-token";
    // The session's token, not the cached one, goes out with the beat. This wait covers the beat
    // near 90 s, which fails and so leaves the count of successes at 2.
    Wait(30.0);
    EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "Heartbeat fehlgeschlagen: "));
    // The cache still holds the good token, so the beat near 120 s succeeds and becomes the third.
    game::ClientSession::Of(game.ClientWorld(0)).jwtToken = Cache().cachedLogin.token;
    Wait(30.0);
    EXPECT_EQ(log.Count("POST /auth/heartbeat 200"), 3);

    Login().StopHeartbeat();
    EXPECT_FALSE(Login().IsHeartbeatRunning());
    // Long enough for two more beats if the loop were still running.
    Wait(61.0);
    EXPECT_EQ(log.Count("POST /auth/heartbeat 200"), 3);
}

TEST_F(LoginSession, StatsRefreshOverwritesTheClientsCopy) {
    engine::log::CaptureSink log;
    // There is no player before the join. The error is expected without a frame in between, so the
    // coroutine has to run up to that check as soon as it is started.
    Login().StartCoroutine(Login().RefreshStatsCoroutine());
    EXPECT_TRUE(log.Contains(engine::log::Level::Error, "localPlayer missing"));
    ASSERT_TRUE(LogInAndJoin());
    ASSERT_TRUE(game.StepUntil([&] { return game.Lobby(0).AccountName() == "MIA"; }));
    auto* account = Client().LocalPlayer()->GetObject().Get<game::PlayerAccount>();
    const int gold = account->gold.Get();
    // Changes only the client's copy; server and backend keep the old figures. If the account had
    // 100 gold, the copy now says 600 and the refresh must bring back 100.
    account->gold.Set(gold + 500);
    account->playerName.Set("someone");
    Login().StartCoroutine(Login().RefreshStatsCoroutine());
    // The name is the signal that the refresh has arrived, because it was set to something the
    // backend does not know.
    ASSERT_TRUE(game.StepUntil([&] { return account->playerName.Get() == "mia"; }, 50));
    EXPECT_EQ(account->gold.Get(), gold);
    EXPECT_EQ(game.Lobby(0).AccountGold(), gold);
}

TEST_F(LoginSession, LossBeforeAnyGameSessionSaysServerIsOfflineAndDoesNotReconnect) {
    // Only the game server goes down. The backend still accepts the login, so the failure comes
    // from the connection that follows.
    game.Fixture().ServerManager().StopServer();
    engine::log::CaptureSink log;
    LogIn("mia", lobbytest::LobbyGame::Password);
    ASSERT_TRUE(game.StepUntil([&] { return view->LastMessage() == "Server is offline."; }));
    // Well beyond the 2 s after which a first reconnect try would start, so a wrongly started
    // reconnect would show in the log.
    Wait(20.0);
    EXPECT_EQ(std::count(view->messages.begin(), view->messages.end(), "Server is offline."), 1);
    EXPECT_FALSE(log.Contains("[Reconnect]"));
    EXPECT_FALSE(Login().IsReconnecting());
}

TEST_F(LoginSession, TransportErrorThenDisconnectIsHandledOnce) {
    ASSERT_TRUE(LogInAndJoin());
    engine::log::CaptureSink log;
    // Raises the error by hand. Together with the real disconnect that follows, one loss is
    // reported twice, and only one of the two may start a reconnect.
    game.Fixture().ClientManager(0).OnClientError("Timeout", "test");
    game.Fixture().ServerManager().StopServer();
    ASSERT_TRUE(game.StepUntil([&] { return !Client().IsConnected(); }));
    // Leaves a few frames for a second handling to show up before the lines are counted.
    game.Step(5);
    EXPECT_EQ(log.Count("[Reconnect] Verbindung verloren"), 1);
    EXPECT_EQ(std::count(view->messages.begin(), view->messages.end(), "Connection lost. Reconnecting... (1/6)"), 1);
}

/// How the server went away: stopped with its leaving chain, which logs the user out of the
/// backend, or gone as in a crash, which leaves the backend session alive.
class ServerComesBack : public LoginSession, public ::testing::WithParamInterface<bool> {
public:
    // Gives the bool parameter a readable name: true is the crash, false the orderly stop.
    static constexpr bool Crashed = true;

protected:
    void TakeServerDown() {
        engine::World& server = game.ServerWorld();
        // Has to happen before the server stops, since stopping is what sets off the leaving
        // chain. Once the component is gone, the backend never hears that the user left.
        if (GetParam() == Crashed) server.Destroy(*server.FindFirst<game::SaveThenLogout>());
        game.Fixture().ServerManager().StopServer();
        game.Step();
    }
};

// The two runs need different ways back. After an orderly stop the old backend session is gone and
// a new login is needed; after a crash it is still alive, and a fresh login would be refused with
// 409. The player must get in either way without seeing that refusal.
TEST_P(ServerComesBack, WithinTheReconnectWindowThePlayerIsBackWithoutARefusedLogin) {
    ASSERT_TRUE(LogInAndJoin());
    engine::log::CaptureSink log;
    TakeServerDown();
    ASSERT_TRUE(game.StepUntil([&] { return view->LastMessage() == "Connection lost. Reconnecting... (1/6)"; }));
    EXPECT_TRUE(log.Contains("[Reconnect] Verbindung verloren – verbinde neu."));
    // The session's token is cleared as soon as the connection is lost, and the heartbeat stops
    // with it.
    EXPECT_EQ(game::ClientSession::Of(game.ClientWorld(0)).Token(), "");
    EXPECT_FALSE(Login().IsHeartbeatRunning());
    // Taken in the frame the first message appeared, as the starting point for the 2 s wait.
    const double lostAt = game.Fixture().Now();
    // The first try starts after 2 s, with the held session or a login.
    ASSERT_TRUE(game.StepUntil(
        [&] { return log.Contains("POST /auth/heartbeat") || log.Contains("POST /auth/login"); }, 200));
    EXPECT_NEAR(game.Fixture().Now() - lostAt, 2.0, 0.1);
    // The server is still down: the first try does not get in and the count goes on.
    ASSERT_TRUE(game.StepUntil([&] { return view->LastMessage() == "Connection lost. Reconnecting... (2/6)"; }, 1000));

    // Back, with the backend's clock left alone: the session of the first try is taken up again.
    ASSERT_TRUE(game.Fixture().StartServer());
    ASSERT_TRUE(game.StepUntil([&] { return Client().LocalPlayer() != nullptr; }, 2000));
    EXPECT_FALSE(Login().IsReconnecting());
    EXPECT_TRUE(Login().IsHeartbeatRunning());
    EXPECT_FALSE(log.Contains("[Reconnect] Aufgegeben."));
    // No login may have been refused, and at most one may have been let through. More than one
    // would mean that a later try logged in again although a session was already held.
    EXPECT_EQ(log.Count("POST /auth/login 409"), 0);
    EXPECT_EQ(Count(view->messages, StillLoggedIn), 0);
    EXPECT_LE(Logins(log), 1);
    EXPECT_EQ(view->name, "mia");
    // Still the text of the second try: a "(3/6)" here would mean that the server's return was
    // missed once.
    EXPECT_EQ(view->LastMessage(), "Connection lost. Reconnecting... (2/6)");
    // The player is in with a live backend session.
    ASSERT_TRUE(game.StepUntil([&] { return game.Lobby(0).AccountName() == "MIA"; }));
}

INSTANTIATE_TEST_SUITE_P(Ways, ServerComesBack, ::testing::Values(false, ServerComesBack::Crashed),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Becomes the suffix of the test name, so it must be unique for each
                             // value and contain no spaces.
                             return info.param ? "Crashed" : "Stopped";
                         });

TEST_F(LoginSession, ServerOfflineThenJoinLogsIn) {
    game.Fixture().ServerManager().StopServer();
    // Opened before the first press, so the single login counted at the end covers both. The
    // second press has to take up the session that the first one got.
    engine::log::CaptureSink log;
    LogIn("mia", lobbytest::LobbyGame::Password);
    ASSERT_TRUE(game.StepUntil([&] { return view->LastMessage() == "Server is offline."; }));
    ASSERT_TRUE(game.Fixture().StartServer());
    // JOIN again with the fields as they are.
    Login().LoginAsClient();
    ASSERT_TRUE(game.StepUntil([&] { return Client().LocalPlayer() != nullptr; }));
    EXPECT_EQ(Count(view->messages, StillLoggedIn), 0);
    EXPECT_EQ(Logins(log), 1);
    EXPECT_TRUE(Login().IsHeartbeatRunning());
    ASSERT_TRUE(game.StepUntil([&] { return game.Lobby(0).AccountName() == "MIA"; }));
}

// The first login leaves a live session behind while the game server is down. A different password
// must not profit from it: the manager has to ask the backend for a login, which refuses.
TEST_F(LoginSession, HeldSessionIsTakenUpOnlyWithTheSameNameAndPassword) {
    game.Fixture().ServerManager().StopServer();
    LogIn("mia", lobbytest::LobbyGame::Password);
    ASSERT_TRUE(game.StepUntil([&] { return view->LastMessage() == "Server is offline."; }));
    ASSERT_TRUE(game.Fixture().StartServer());
    engine::log::CaptureSink log;
    LogIn("mia", "not the password");
    ASSERT_TRUE(game.StepUntil([&] { return view->LastMessage() == "Wrong name or password."; }, 50));
    EXPECT_FALSE(Client().IsActive());
    // A held session is tried with a heartbeat request, so none of these means that it was not
    // touched.
    EXPECT_FALSE(log.Contains("POST /auth/heartbeat"));
}

TEST_F(LoginSession, RefusalByTheServerIsShownInPlaceOfServerIsOffline) {
    // The server cannot reach the backend to verify the login: it answers, and refuses.
    game::BackendConfig::Of(game.ServerWorld()).SetBaseUrl("http://127.0.0.1:1");
    LogIn("mia", lobbytest::LobbyGame::Password);
    // Waits for both, because the refusal text may be there before the connection has ended, and
    // the end is where a wrong "Server is offline." would be added.
    ASSERT_TRUE(game.StepUntil([&] { return !Client().IsActive() && !view->messages.empty(); }));
    EXPECT_EQ(view->LastMessage(), "Login could not be verified.");
    EXPECT_EQ(Count(view->messages, "Server is offline."), 0);
}

TEST_F(LoginSession, SixFailedTriesGiveUpAndWipeThePassword) {
    ASSERT_TRUE(LogInAndJoin());
    engine::log::CaptureSink log;
    game.Fixture().ServerManager().StopServer();
    // The predicate runs again and again while the same text stands, so a text is stored only when
    // it differs from the last one stored. Six tries then leave exactly six entries.
    std::vector<std::string> counts;
    ASSERT_TRUE(game.StepUntil(
        [&] {
            const std::string last = view->LastMessage();
            // rfind with position 0 can only match at the start, which makes it a prefix test.
            if (last.rfind("Connection lost. Reconnecting...", 0) == 0 && (counts.empty() || counts.back() != last)) {
                counts.push_back(last);
            }
            return last == "Connection lost. Please log in again.";
        },
        20000));
    ASSERT_EQ(counts.size(), 6u);
    EXPECT_EQ(counts.front(), "Connection lost. Reconnecting... (1/6)");
    EXPECT_EQ(counts.back(), "Connection lost. Reconnecting... (6/6)");
    EXPECT_TRUE(log.Contains("[Reconnect] Aufgegeben."));
    // The password is needed as long as tries go on. After giving up it must be gone from the
    // cache and from the input field.
    EXPECT_TRUE(Cache().sessionPass.empty());
    EXPECT_TRUE(view->password.empty());
    EXPECT_FALSE(Login().IsReconnecting());
}

TEST_F(LoginSession, ChosenLogoutEmptiesTheSessionAndNeverReconnects) {
    ASSERT_TRUE(LogInAndJoin());
    ASSERT_TRUE(game.StepUntil([&] { return game.Lobby(0).AccountName() == "MIA"; }));
    engine::log::CaptureSink log;
    Login().OnLogoutButtonClicked();
    // A second click before the connection has closed. Both clicks are logged, and the logout
    // still has to end normally.
    Login().OnLogoutButtonClicked();
    // Checked without a frame in between: the password goes at the click, not when the server
    // closes the connection. The name stays for the next login.
    EXPECT_TRUE(Cache().sessionPass.empty());
    EXPECT_TRUE(view->password.empty());
    EXPECT_EQ(view->name, "mia");
    ASSERT_TRUE(game.StepUntil([&] { return !Client().IsActive(); }));
    // Time enough for a reconnect to begin if the drop were taken for a lost connection.
    Wait(30.0);
    EXPECT_EQ(log.Count("[Logout] Logout-Button geklickt."), 2);
    EXPECT_TRUE(log.Contains("[Logout] Bewusster Disconnect."));
    EXPECT_TRUE(log.Contains("forced logout userId="));
    EXPECT_FALSE(log.Contains("[Reconnect]"));
    EXPECT_FALSE(Login().IsHeartbeatRunning());
    // Must be back to false, or the next real loss would pass for a chosen logout and no reconnect
    // would start.
    EXPECT_FALSE(Login().intentionalDisconnect);
    EXPECT_EQ(game::ClientSession::Of(game.ClientWorld(0)).Token(), "");
    // The backend let the session go: logging in again works at once.
    LogIn("mia", lobbytest::LobbyGame::Password);
    ASSERT_TRUE(game.StepUntil([&] { return Client().LocalPlayer() != nullptr; }));
}

TEST_F(LoginSession, LogoutTheServerNeverCompletesIsEndedByTheClient) {
    // A server that takes the request and never closes the connection.
    game.ServerWorld().Destroy(*game.ServerWorld().FindFirst<game::SaveThenLogout>());
    ASSERT_TRUE(LogInAndJoin());
    ASSERT_TRUE(game.StepUntil([&] { return game.Lobby(0).AccountName() == "MIA"; }));
    engine::log::CaptureSink log;
    Login().OnLogoutButtonClicked();
    // Checks both sides of the limit: one second before it the client still waits for the server,
    // and one second after it the client has ended the connection itself.
    Wait(LoginManager::LogoutWaitLimit - 1.0);
    EXPECT_TRUE(Client().IsConnected());
    Wait(2.0);
    EXPECT_FALSE(Client().IsActive());
    EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "[Logout] Server hat die Verbindung nicht beendet"));
    EXPECT_TRUE(log.Contains("[Logout] Bewusster Disconnect."));
    EXPECT_FALSE(Login().IntentionalDisconnect());
    EXPECT_EQ(game::ClientSession::Of(game.ClientWorld(0)).Token(), "");
    Wait(10.0);
    EXPECT_FALSE(log.Contains("[Reconnect]"));

    // The next session's loss is a loss again, not the old logout. The server never logged the
    // user out at the backend: the session has to run out first.
    game.Backend().AdvanceClock(120);
    ASSERT_TRUE(LogInAndJoin());
    game.Fixture().ServerManager().StopServer();
    // Proves that the old logout left no mark: this loss starts the reconnect count at one.
    ASSERT_TRUE(game.StepUntil([&] { return view->LastMessage() == "Connection lost. Reconnecting... (1/6)"; }));
}

TEST_F(LoginSession, HostsOwnLogoutStopsTheHost) {
    // Client World 0 is to host the game itself, so the separate server is stopped first.
    game.Fixture().ServerManager().StopServer();
    view->SetCredentials("mia", lobbytest::LobbyGame::Password);
    Login().LoginAsHost();
    net::NetworkManager& host = game.Manager(0);
    // A host runs server and client in one manager, so both have to be up before the logout is
    // tried.
    ASSERT_TRUE(game.StepUntil([&] { return host.Server().IsActive() && host.Client().LocalPlayer() != nullptr; }));
    ASSERT_TRUE(game.StepUntil([&] { return game.Lobby(0).AccountName() == "MIA"; }));
    engine::log::CaptureSink log;
    Login().OnLogoutButtonClicked();
    // A host cannot wait for a remote server to drop it; its own logout has to bring down the
    // server and the client.
    ASSERT_TRUE(game.StepUntil([&] { return !host.Server().IsActive(); }));
    EXPECT_TRUE(log.Contains("[Logout] Host-Logout -> StopHost()."));
    EXPECT_FALSE(host.Client().IsActive());
    EXPECT_TRUE(log.Contains("[Logout] Bewusster Disconnect."));
    Wait(10.0);
    EXPECT_FALSE(log.Contains("[Reconnect]"));
    EXPECT_GT(view->loginShown, 0);
    // Saved and logged out at the backend: the next login is let in.
    EXPECT_TRUE(testsupport::LoginToBackend(game.Backend().BaseUrl(), "mia", lobbytest::LobbyGame::Password));
}

}  // namespace
