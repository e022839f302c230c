/*
 * Checks the lobby screen as alice sees it, with bob on a second client and a bot on the server
 * filling the other rows. An action leaves a client as a click or command, changes a record on the
 * server, and comes back as state from which alice's screen builds its rows, mode tabs and queue
 * line. For that reason a StepUntil usually stands between an action and its check. The tests
 * start from the same state: three listed players, none of them ready.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/text/RichText.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Toggle.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/lobby/UILogin.hpp"
#include "game/lobby/UIPlayerListRow.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerTemplate.hpp"
#include "game/ui/UILobby.hpp"
#include "game/ui/UIManager.hpp"
#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"
#include "tests/support/BackendFixture.hpp"
#include "tests/support/GameFixture.hpp"

#include "tests/game/lobby/screens/ScreenSupport.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using game::GameMode;
using game::LobbyPlayer;

constexpr const char* Password = "correct horse";
// The markup in the name makes escaping testable: shown unescaped in a rich text it would colour
// the word instead of appearing as typed.
constexpr const char* BotName = "<color=red>Grim</color>";
// Gives a target of 1280 × 720 pixels; the screenshot names end in x2 to match.
constexpr int Scale = 2;
// Alice and Bob are client numbers in the fixture and must keep the order of the names in SetUp.
constexpr std::size_t Alice = 0;
constexpr std::size_t Bob = 1;

/// The lobby scene with its real screens on two offscreen clients (alice and bob) against a real
/// backend and server World, and a bot on the server.
class LobbyHud : public ::testing::Test {
protected:
    // Each user must exist before the login, and each login must succeed before its client starts,
    // as the client is given the token and session id. The bot comes last and needs neither.
    void SetUp() override {
        setenv("QUORVANE_SERVER_KEY", backend.ServerKey().c_str(), 1);
        fixture = std::make_unique<testsupport::GameFixture>(testsupport::GameFixtureDef{
            .clientCount = 2, .backendUrl = backend.BaseUrl(), .setup = [](engine::World& world, const auto&) {
                // A World without a screen is left alone; the others open one offscreen target
                // each.
                if (!world.app.IsHeadless()) {
                    ASSERT_NE(screentest::OpenScreen(world, Scale), nullptr);
                }
            }});
        ASSERT_TRUE(fixture->StartServer());
        const std::vector<std::string> names{"alice", "bob"};
        // The loop index is also the client number, which is what makes Alice 0 and Bob 1.
        for (std::size_t i = 0; i < names.size(); ++i) {
            ASSERT_GT(backend.CreateUser(names[i], Password), 0);
            const auto login = testsupport::LoginToBackend(backend.BaseUrl(), names[i], Password);
            ASSERT_TRUE(login);
            ASSERT_TRUE(fixture->StartClient(i, login->token, login->sessionId));
        }
        // The bot is made and spawned on the server itself, so it has a lobby record but no client
        // behind it.
        bot = fixture->Server().Instantiate(game::PlayerTemplate::Name, {});
        ASSERT_NE(bot, nullptr);
        fixture->ServerManager().Server().Spawn(*bot);
        bot->Get<LobbyPlayer>()->isBot = true;
        bot->Get<game::PlayerAccount>()->playerName = std::string(BotName);
        // Waits for both local players before looking at the lists, then for three rows on both
        // clients. The account name is waited for as well, and is shown in capitals.
        ASSERT_TRUE(fixture->StepUntil([this] {
            return Local(Alice) && Local(Bob) && Lobby(Alice).Rows().size() == 3 && Lobby(Bob).Rows().size() == 3 &&
                   Lobby(Alice).AccountName() == "ALICE";
        }));
    }
    void TearDown() override { unsetenv("QUORVANE_SERVER_KEY"); }

    game::UILobby& Lobby(std::size_t i) { return *game::UILobby::Instance(fixture->Client(i)); }
    // Null until the client has its player, so it can be polled while the connection is still
    // being made.
    LobbyPlayer* Local(std::size_t i) {
        const net::NetworkIdentity* local = fixture->ClientManager(i).Client().LocalPlayer();
        return local ? local->GetObject().Get<LobbyPlayer>() : nullptr;
    }
    // Finds the server's record by the network id of the client's player. Unlike Local it checks
    // nothing for null, so it is for use after SetUp's wait.
    LobbyPlayer& OnServer(std::size_t i) {
        const std::uint32_t id = fixture->ClientManager(i).Client().LocalPlayer()->NetId();
        return *fixture->ServerManager().Server().FindIdentity(id)->GetObject().Get<LobbyPlayer>();
    }
    /// The shown rows of alice's list, by the name they show.
    std::vector<game::UIPlayerListRow*> ShownRows() {
        std::vector<game::UIPlayerListRow*> shown;
        for (engine::Object* child : Lobby(Alice).playerListParent->Children()) {
            // Hidden children are passed over, so the result counts what is seen and not what the
            // list holds. The component is stored unchecked, and the caller has to test an entry
            // for null.
            if (child->IsActiveSelf()) shown.push_back(child->Get<game::UIPlayerListRow>());
        }
        return shown;
    }
    /// Alice's row of a player, by name; a default row when there is none.
    game::UILobby::Row RowOf(const std::string& name) {
        // Takes the first row with the name and returns a copy, which stays valid when the list is
        // rebuilt.
        for (const game::UILobby::Row& row : Lobby(Alice).Rows()) {
            if (row.name == name) return row;
        }
        // The default row lets a StepUntil condition ask for a player who is not listed yet.
        return {};
    }
    // Gives an empty string both when there is no line yet and when its panel is hidden. The text
    // is tested first, so the panel is not touched before the line has been created.
    std::string QueueLine() {
        const engine::ui::Text* text = Lobby(Alice).QueueStatusText();
        const engine::Object* panel = Lobby(Alice).QueuePanel();
        return text && panel->IsActiveSelf() ? text->text : std::string();
    }
    // Queues the click without stepping, so the caller has to run a frame before it takes effect.
    void ClickReady() {
        engine::World& world = fixture->Client(Alice);
        screentest::ClickAt(world, screentest::CentreOf(Lobby(Alice).readyButton->GetObject()));
    }
    // Runs no frame of its own; the picture is of whatever was drawn last.
    std::string Save(std::string_view name) {
        return screentest::SaveScreen(*fixture->Client(Alice).FindService<engine::Renderer>(), name);
    }
    bool StepUntil(const std::function<bool()>& condition) { return fixture->StepUntil(condition); }

    // Members are destroyed in reverse order, so the fixture with its server and clients goes
    // before the backend.
    test::BackendFixture backend;
    std::unique_ptr<testsupport::GameFixture> fixture;
    // Points to an object in the server World and is not owned here; it is usable while the
    // fixture lives.
    engine::Object* bot = nullptr;
};

TEST_F(LobbyHud, ListsThePlayersInTheLobbyWithTheirStateTheLocalRowAndEscapedNames) {
    // Bob acts through his own client, so what alice's row shows has passed through the server.
    Local(Bob)->CmdSetGameMode(GameMode::TeamDeathmatch);
    Local(Bob)->ToggleReady();
    ASSERT_TRUE(StepUntil([this] {
        return RowOf("bob").isReady && RowOf("bob").mode == GameMode::TeamDeathmatch;
    }));
    // The row data is right by now; two more frames come before the widgets are read and the
    // picture is saved.
    fixture->Step(2);
    EXPECT_FALSE(Save("lobby_three_players_x2").empty());

    game::UILobby& lobby = Lobby(Alice);
    auto* login = fixture->Client(Alice).FindFirst<game::UILogin>();
    ASSERT_NE(login, nullptr);
    EXPECT_TRUE(login->lobbyPanel->IsActiveSelf());
    EXPECT_FALSE(login->loginPanel->IsActiveSelf());
    EXPECT_EQ(lobby.PlayerCountText()->text, "3");
    EXPECT_EQ(lobby.playerNameText->text, "ALICE");
    EXPECT_EQ(lobby.wonMatchesText->text, "Wins: 0");
    const std::vector<game::UIPlayerListRow*> rows = ShownRows();
    ASSERT_EQ(rows.size(), 3u);
    struct Expected {
        std::string mode;
        std::string status;
        bool isLocal;
    };
    // The local player's screens are bound once the hub exists, which sends the shown mode tab.
    const std::map<std::string, Expected> expected{{"alice", {"DM", "Not Ready", true}},
                                                   {"bob", {"TDM", "Ready", false}},
                                                   {BotName, {"-", "Not Ready", false}}};
    // Rows follow the order in which the records started on this client.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Data row i and shown row i are taken as a pair. The expected values are looked up by
        // name, so the test does not depend on who was listed first.
        const std::string name = lobby.Rows()[i].name;
        SCOPED_TRACE(name);
        ASSERT_NE(rows[i], nullptr);
        ASSERT_EQ(expected.count(name), 1u);
        const Expected& row = expected.at(name);
        // The data keeps the raw name and the widget shows the escaped one, which makes a
        // difference for the bot.
        EXPECT_EQ(rows[i]->nameText->text, engine::text::EscapeRichText(name));
        EXPECT_EQ(rows[i]->subText->text, row.mode);
        EXPECT_EQ(rows[i]->statusText->text, row.status);
        // The colour is compared with the row's own fields, so restyling the row does not break
        // the test.
        EXPECT_EQ(rows[i]->statusText->color, row.status == "Ready" ? rows[i]->readyColor : rows[i]->notReadyColor);
        EXPECT_EQ(rows[i]->localBadge->IsActiveSelf(), row.isLocal);
        EXPECT_EQ(rows[i]->background->sprite, row.isLocal ? rows[i]->localPlayerSprite : rows[i]->normalSprite);
    }

    // A player in a match has no row and is not counted.
    bot->Get<LobbyPlayer>()->currentMatchId = 3;
    // Waits until alice's copy of the bot knows about the match. A client without any bot record
    // gives false, so the wait cannot end too early.
    ASSERT_TRUE(StepUntil([this] {
        for (const LobbyPlayer* player : LobbyPlayer::AllPlayers(fixture->Client(Alice))) {
            if (player->isBot.Get()) return player->IsInMatch();
        }
        return false;
    }));
    // Rebuilds the list by hand, so the result does not hang on when the screen would refresh by
    // itself.
    lobby.UpdatePlayerList();
    fixture->Step();
    // Three players less the one in a match. The data, the visible rows and the counter are
    // checked apart, since a stale row could remain in one of them.
    EXPECT_EQ(lobby.Rows().size(), 2u);
    EXPECT_EQ(ShownRows().size(), 2u);
    EXPECT_EQ(Lobby(Alice).PlayerCountText()->text, "2");
}

TEST_F(LobbyHud, TheModeTabsSendTheModeThatTurnsOn) {
    game::UILobby& lobby = Lobby(Alice);
    engine::World& world = fixture->Client(Alice);
    // Binding the local player sends the mode of the tab that is on.
    auto* player = Local(Alice)->GetObject().Get<game::Player>();
    ASSERT_NE(player, nullptr);
    game::UIManager::Instance(world)->BindPlayer(*player);
    // Deathmatch is the tab that is on at this point, so this is the mode the server must receive
    // without any click.
    ASSERT_TRUE(StepUntil([this] { return OnServer(Alice).SelectedMode.Get() == GameMode::Deathmatch; }));

    screentest::ClickAt(world, screentest::CentreOf(lobby.TeamDeathmatchToggle()->GetObject()));
    ASSERT_TRUE(StepUntil([this] { return OnServer(Alice).SelectedMode.Get() == GameMode::TeamDeathmatch; }));
    // The two tabs exclude each other: turning one on has turned the other off.
    EXPECT_FALSE(lobby.DeathmatchToggle()->IsOn());
    EXPECT_TRUE(lobby.TeamDeathmatchToggle()->IsOn());

    // A tab turning off sends nothing: with the server's mode changed behind it, it stays.
    OnServer(Alice).SelectedMode = GameMode::Deathmatch;
    // If turning off also sent a mode, the server would go back to TeamDeathmatch, which can be
    // told apart from the value just set there.
    lobby.TeamDeathmatchToggle()->SetIsOn(false);
    // Nothing can be waited for when nothing should happen, so twenty frames give an unwanted
    // command time to arrive.
    fixture->Step(20);
    EXPECT_EQ(OnServer(Alice).SelectedMode.Get(), GameMode::Deathmatch);
}

TEST_F(LobbyHud, TheQueueLineCountsDownToBotsAndStartsAtOnceWithTwoReady) {
    Local(Bob)->CmdSetGameMode(GameMode::TeamDeathmatch);
    Local(Bob)->ToggleReady();
    Local(Alice)->CmdSetGameMode(GameMode::Deathmatch);
    // Both conditions must hold before alice is ready, or the queue could start from an older
    // mode.
    ASSERT_TRUE(StepUntil([this] {
        return Local(Alice)->SelectedMode.Get() == GameMode::Deathmatch && RowOf("bob").isReady;
    }));
    // The panel does not exist before the first queue, which is why QueueLine copes with its
    // absence.
    EXPECT_EQ(Lobby(Alice).QueuePanel(), nullptr);

    ClickReady();
    ASSERT_TRUE(StepUntil([this] { return !QueueLine().empty(); }));
    EXPECT_EQ(Lobby(Alice).readyButton->GetObject().FindChild("Text")->Get<engine::ui::Text>()->text, "CANCEL");
    // Bob is ready for the other mode: alice waits alone.
    std::vector<std::string> lines{QueueLine()};
    // The clock starts once the first line is visible, so the delay of the click is not counted.
    const double started = fixture->Now();
    double botsAt = -1.0;
    // Ends at the line about bots or after 20 seconds of fixture time, so a countdown that stalls
    // fails the test instead of hanging it.
    while (fixture->Now() - started < 20.0 && botsAt < 0.0) {
        // At 0.1 s a step, a line that stands for a second is sampled about ten times, so no
        // number is skipped.
        fixture->Step(1, 0.1);
        // Stores a line only when it differs from the last one, which turns the samples into the
        // list of changes.
        if (QueueLine() != lines.back()) lines.push_back(QueueLine());
        // The sixth entry is the one with 10 seconds left (15, 14, 13, 12, 11, 10). While it
        // stands, the same picture is saved again at each step.
        if (lines.size() == 6 && Lobby(Alice).QueuePanel()) {
            EXPECT_FALSE(Save("lobby_queue_x2").empty());
        }
        if (QueueLine() == "<color=#7bd85a>Starting with bots...</color>") botsAt = fixture->Now();
    }
    std::vector<std::string> expected;
    // Fifteen lines from 15 down to 1; there is none for 0, as the line about bots follows
    // directly.
    for (int left = 15; left >= 1; --left) expected.push_back(fmt::format("DM: players 1/2 - bots in {}s", left));
    expected.push_back("<color=#7bd85a>Starting with bots...</color>");
    EXPECT_EQ(lines, expected);
    // Anything from 14.4 to 15.6 seconds passes, which leaves room for the sampling step.
    EXPECT_NEAR(botsAt - started, 15.0, 0.6);
    const auto& panel = engine::ui::RectOf(*Lobby(Alice).QueuePanel());
    EXPECT_EQ(panel.AnchoredPosition(), (engine::Vec2{0.0f, 4.0f}));
    EXPECT_EQ(panel.Pivot(), (engine::Vec2{0.5f, 0.0f}));

    // Cancelling hides the line; with bob in the same mode, readying again starts at once.
    ClickReady();
    ASSERT_TRUE(StepUntil([this] { return QueueLine().empty(); }));
    EXPECT_EQ(Lobby(Alice).readyButton->GetObject().FindChild("Text")->Get<engine::ui::Text>()->text, "READY UP");
    // Bob is still ready from before and just changes his mode, so alice's next click makes two
    // ready players in one mode.
    Local(Bob)->CmdSetGameMode(GameMode::Deathmatch);
    ASSERT_TRUE(StepUntil([this] { return RowOf("bob").mode == GameMode::Deathmatch; }));
    ClickReady();
    ASSERT_TRUE(StepUntil([this] { return !QueueLine().empty(); }));
    // This is the first line seen after the click, so there was no countdown before it.
    EXPECT_EQ(QueueLine(), "<color=#7bd85a>Starting match...</color>");
    fixture->Step(2);
    EXPECT_FALSE(Save("lobby_starting_x2").empty());
}

TEST_F(LobbyHud, TheReadyButtonTakesNoClicksWhileAMatchIsBeingPrepared) {
    game::UILobby& lobby = Lobby(Alice);
    lobby.SetReadyButtonInteractable(false);
    EXPECT_FALSE(lobby.readyButton->interactable);
    // The click lands on the button as usual; twenty frames later the server must still know
    // nothing of it.
    ClickReady();
    fixture->Step(20);
    EXPECT_FALSE(OnServer(Alice).isReady.Get());
    lobby.SetReadyButtonInteractable(true);
    // The same click now gets through, which shows that the first one failed because of the flag
    // and not because it missed.
    ClickReady();
    ASSERT_TRUE(StepUntil([this] { return OnServer(Alice).isReady.Get(); }));
    lobby.ShowLobbyMenu(false);
    EXPECT_FALSE(lobby.LobbyMenu()->IsActiveSelf());
}

TEST_F(LobbyHud, ARowTemplateWithoutARowComponentGetsOnePlainLineAndOneWithoutTextStopsThePass) {
    engine::World& world = fixture->Client(Alice);
    // A template with a Text in a child but no row component, so the list has to fall back to one
    // line of text.
    world.RegisterTemplate("PlainRow", [](engine::Object& object) {
        object.GetWorld().CreateObject("Line", &object).Add<engine::ui::Text>();
    });
    world.RegisterTemplate("EmptyRow", [](engine::Object&) {});
    game::UILobby& lobby = Lobby(Alice);
    // The field names the template for the next pass, so the list must be rebuilt before the
    // change shows.
    lobby.playerListItemPrefab = "PlainRow";
    lobby.UpdatePlayerList();
    fixture->Step();
    std::vector<std::string> lines;
    for (engine::Object* child : lobby.playerListParent->Children()) {
        // Objects from the earlier template may still be children of the list; they count only if
        // visible.
        if (!child->IsActiveSelf()) continue;
        const auto* text = child->GetInChildren<engine::ui::Text>();
        lines.push_back(text->text);
        // With rich text off the markup is shown as typed, so the names expected below are not
        // escaped.
        EXPECT_FALSE(text->richText);
    }
    std::vector<std::string> expected;
    for (const game::UILobby::Row& row : lobby.Rows()) {
        // The bot has no mode and gives "<color=red>Grim</color> - None - Not Ready". A row still
        // named "Player" is expected with an empty name before the first dash.
        expected.push_back((row.name == "Player" ? std::string() : row.name) + " - " +
                           (row.mode == game::GameMode::Deathmatch ? "DM" : "None") + " - Not Ready");
    }
    EXPECT_EQ(lines, expected);

    // Created after the first pass, so the count below covers the pass with the empty template.
    engine::log::CaptureSink log;
    lobby.playerListItemPrefab = "EmptyRow";
    lobby.UpdatePlayerList();
    fixture->Step();
    // Three players are listed but the message comes once, because the pass ends at the first row
    // without a text. The wording must match the logged one exactly.
    EXPECT_EQ(log.Count("Kein Text Component im PlayerListItemPrefab!"), 1);
    int shown = 0;
    for (engine::Object* child : lobby.playerListParent->Children()) shown += child->IsActiveSelf() ? 1 : 0;
    EXPECT_EQ(shown, 1);  // the first copy was made; the pass ended there
}

}  // namespace
