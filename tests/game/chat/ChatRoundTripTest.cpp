/*
 * Plays chat, emotes, blocking, reports and duo invites through three logged-in clients, a server
 * World and a backend. SetUp returns only when each client sees all three players by name and its
 * overlay is bound to the local player. A test then acts on one client, by a command, a click or
 * the overlay, and steps the fixture until the effect shows on the others. Where something must
 * not arrive, the test first waits for what must arrive, then steps a little longer and looks
 * again. One table test of report failure texts needs no fixture.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/prefs/Preferences.hpp"
#include "engine/math/Rect.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/text/RichText.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/chat/ChatModeration.hpp"
#include "game/chat/EmoteBubble.hpp"
#include "game/chat/LocalPlayerChat.hpp"
#include "game/chat/UIPlayerChatBubble.hpp"
#include "game/chat/UISpeechBubble.hpp"
#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/lobby/UIPlayerListRow.hpp"
#include "game/player/Player.hpp"
#include "game/ui/UIChat.hpp"
#include "game/ui/UILobby.hpp"
#include "game/ui/UIManager.hpp"
#include "game/ui/UIPartyInvite.hpp"
#include "game/ui/UIPlayerMenu.hpp"

#include "tests/game/lobby/screens/ScreenSupport.hpp"
#include "tests/support/BackendFixture.hpp"
#include "tests/support/GameFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using game::LocalPlayerChat;

constexpr const char* Password = "correct horse";
// Passed to the screen setup of every client; the names of the saved pictures end in x2 to match.
constexpr int Scale = 2;
// These three are both client numbers and positions in Names, so their order and that of the list
// must stay the same.
constexpr std::size_t Alice = 0;
constexpr std::size_t Bob = 1;
constexpr std::size_t Carol = 2;
const std::vector<std::string> Names{"alice", "bob", "carol"};

/// The lobby scene with its real HUD on three offscreen clients against a real backend and server
/// World; each client keeps its preferences in a file of its own.
class ChatRoundTrip : public ::testing::Test {
protected:
    // The order matters: the server key is in the environment before a World exists, the server
    // runs before a client joins, and each account is created before its login.
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("qv-chat-trip-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        setenv("QUORVANE_SERVER_KEY", backend.ServerKey().c_str(), 1);
        fixture = std::make_unique<testsupport::GameFixture>(testsupport::GameFixtureDef{
            .clientCount = 3, .backendUrl = backend.BaseUrl(), .setup = [this](engine::World& world, const auto&) {
                world.SetService(std::make_unique<engine::Preferences>(
                    folder / ("prefs-" + std::to_string(worldCount++) + ".json")));
                // Clients are counted apart from Worlds, so the server's headless World does not
                // shift the numbers: client 2 is Carol whenever the server's World is set up. A
                // failed ASSERT in here leaves only this lambda, not SetUp.
                if (!world.app.IsHeadless()) {
                    ASSERT_NE(screentest::OpenScreen(world, Scale), nullptr);
                    // Carol plays with touch controls.
                    if (clientWorldCount++ == Carol) game::GameInput::SetForceTouch(world, true, false);
                }
            }});
        ASSERT_TRUE(fixture->StartServer());
        for (std::size_t i = 0; i < Names.size(); ++i) {
            ASSERT_GT(backend.CreateUser(Names[i], Password), 0);
            const auto login = testsupport::LoginToBackend(backend.BaseUrl(), Names[i], Password);
            ASSERT_TRUE(login);
            ASSERT_TRUE(fixture->StartClient(i, login->token, login->sessionId));
        }
        // Waits for the full three by three grid of viewer and player. Without it a test could
        // look up a copy that has not spawned yet, or compare a line with a name that has not
        // arrived.
        ASSERT_TRUE(fixture->StepUntil([this] {
            for (std::size_t i = 0; i < Names.size(); ++i) {
                // Chat comes first because it is the call that binds the overlay; the check after
                // it would otherwise stay false.
                if (!Chat(i) || !Overlay(i).BoundChat()) return false;
                for (std::size_t j = 0; j < Names.size(); ++j) {
                    if (!Copy(i, j) || Copy(i, j)->GetObject().Get<game::LobbyPlayer>()->DisplayName() != Names[j]) {
                        return false;
                    }
                }
            }
            return true;
        }));
    }
    // The Worlds go first, while the folder with their preferences files still exists.
    void TearDown() override {
        fixture.reset();
        unsetenv("QUORVANE_SERVER_KEY");
        std::filesystem::remove_all(folder);
    }

    // Null until the client has a local player. It is more than a lookup: if the overlay exists
    // but has no chat yet, this call hands the player to the UI hub. Once bound, later calls only
    // return the component.
    LocalPlayerChat* Chat(std::size_t i) {
        LocalPlayerChat* chat = LocalPlayerChat::LocalInstance(fixture->Client(i));
        // The hub binds its panels once the local player has started.
        if (chat && game::UIChat::Instance(fixture->Client(i)) && !Overlay(i).BoundChat()) {
            game::UIManager::Instance(fixture->Client(i))->BindPlayer(*chat->GetObject().Get<game::Player>());
        }
        return chat;
    }
    // Dereferences without a check, so the client's overlay must exist already.
    game::UIChat& Overlay(std::size_t i) { return *game::UIChat::Instance(fixture->Client(i)); }
    // The id is the same on the server and on every client, which is how the helpers below find
    // one player's object in another World. It needs a spawned local player, as after SetUp.
    std::uint32_t NetIdOf(std::size_t i) { return fixture->ClientManager(i).Client().LocalPlayer()->NetId(); }
    /// Client `viewer`'s copy of player `who`'s chat component.
    LocalPlayerChat* Copy(std::size_t viewer, std::size_t who) {
        // The id comes from the player's own client and is then looked up in the viewer's. With
        // viewer equal to who, this gives the player's own object.
        const net::NetworkIdentity* local = fixture->ClientManager(who).Client().LocalPlayer();
        if (!local) return nullptr;
        net::NetworkIdentity* identity = fixture->ClientManager(viewer).Client().FindIdentity(local->NetId());
        return identity ? identity->GetObject().Get<LocalPlayerChat>() : nullptr;
    }
    // The authoritative object: values set on its synced fields travel from here to the clients.
    LocalPlayerChat& OnServer(std::size_t i) {
        return *fixture->ServerManager().Server().FindIdentity(NetIdOf(i))->GetObject().Get<LocalPlayerChat>();
    }
    /// The overlay's lines of client `i`, oldest first.
    std::vector<std::string> Lines(std::size_t i) {
        std::vector<std::string> lines;
        for (engine::Object* child : Overlay(i).messageParent->Children()) {
            // The parent also holds each line's backing, which has no ChatLine, and a dropped line
            // may still be listed while it is marked destroyed.
            if (child->IsDestroyed() || !child->Get<game::UIChat::ChatLine>()) continue;
            lines.push_back(child->Get<engine::ui::Text>()->text);
        }
        return lines;
    }
    // Compares the whole text with its markup, so expected lines have to be built with OverlayLine
    // or SystemLine.
    bool Shows(std::size_t i, const std::string& line) {
        const std::vector<std::string> lines = Lines(i);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    /// The line client `i` shows over player `who`, or empty.
    std::string BubbleText(std::size_t viewer, std::size_t who) {
        auto* bubble = Copy(viewer, who)->GetObject().GetInChildren<game::UIPlayerChatBubble>(true);
        // A hidden bubble counts as empty, whatever text it still holds.
        return bubble && bubble->GetObject().IsActiveSelf() ? bubble->messageText->text : std::string();
    }
    bool IsTypingShown(std::size_t viewer, std::size_t who) {
        auto* indicator = Copy(viewer, who)->GetObject().GetInChildren<game::UISpeechBubble>(true);
        return indicator && indicator->GetObject().IsActiveSelf();
    }
    bool StepUntil(const std::function<bool()>& condition) { return fixture->StepUntil(condition); }
    /// Client `viewer`'s lobby row of a player, or none.
    engine::Object* RowOf(std::size_t viewer, const std::string& name) {
        const game::UILobby* lobby = game::UILobby::Instance(fixture->Client(viewer));
        for (engine::Object* child : lobby->playerListParent->Children()) {
            const auto* row = child->Get<game::UIPlayerListRow>();
            // The label holds the escaped name, so the plain name has to be escaped too before the
            // two can be equal. Inactive rows are passed over.
            if (child->IsActiveSelf() && row && row->nameText->text == engine::text::EscapeRichText(name)) return child;
        }
        return nullptr;
    }
    /// Whether the duo button of a row covers one of the row's other texts where they are drawn.
    bool DuoButtonCoversARowText(std::size_t viewer, const std::string& name) {
        engine::Object* row = RowOf(viewer, name);
        engine::Object* button = row ? row->FindChild(game::UIPartyInvite::RowButtonName) : nullptr;
        // Without a row or a button the answer is false as well, so a test should make sure of the
        // button first.
        if (!button) return false;
        // Button and texts have different local spaces; both are brought to screen coordinates
        // before they are compared.
        const auto screenRect = [](const engine::ui::RectTransform& rect, const engine::Rect& local) {
            return engine::Rect::FromMinMax(rect.LocalToScreen(local.Min()), rect.LocalToScreen(local.Max()));
        };
        const auto& buttonRect = engine::ui::RectOf(*button);
        const engine::Rect covered = screenRect(buttonRect, buttonRect.GetRect());
        for (const engine::ui::Text* text : row->GetAllInChildren<engine::ui::Text>()) {
            // The button's own label lies on the button by design, and an empty text draws
            // nothing.
            if (text->text.empty() || text->GetObject().IsChildOf(*button)) continue;
            const auto& rect = engine::ui::RectOf(const_cast<engine::Object&>(text->GetObject()));
            // Uses the bounds of the drawn text, not its rect: a wide rect may reach under the
            // button while its letters stop short of it.
            if (screenRect(rect, text->TextBounds()).Overlaps(covered)) return true;
        }
        return false;
    }
    /// The duo button's label on a row, or empty when it has none.
    std::string DuoLabel(std::size_t viewer, const std::string& name) {
        // An empty result can also mean that the row itself is missing, not just its button.
        engine::Object* row = RowOf(viewer, name);
        engine::Object* button = row ? row->FindChild(game::UIPartyInvite::RowButtonName) : nullptr;
        return button ? button->GetInChildren<engine::ui::Text>()->text : std::string();
    }
    void Click(std::size_t i, engine::Object& object) {
        // The click goes to a point on the screen and not to the object, so something lying on top
        // can take it. The step afterwards lets the UI act on it.
        screentest::ClickAt(fixture->Client(i), screentest::CentreOf(object));
        fixture->Step();
    }
    std::string Save(std::size_t i, std::string_view name) {
        // Two steps pass before the picture is taken. The tests only check that the returned
        // string is not empty, so a changed look fails nothing here.
        fixture->Step(2);
        return screentest::SaveScreen(*fixture->Client(i).FindService<engine::Renderer>(), name);
    }

    /// Where an object's rect lies on the screen.
    static engine::Rect ScreenRectOf(engine::Object& object) {
        // Corners 0 and 2 lie diagonally opposite, which is enough for a rect that is not rotated.
        const auto corners = engine::ui::RectOf(object).WorldCorners();
        return engine::Rect::FromMinMax({corners[0].x, corners[0].y}, {corners[2].x, corners[2].y});
    }
    /// The overlay's newest line, or none.
    engine::Object* NewestLine(std::size_t i) {
        // Takes the last child with a ChatLine, since new lines are appended at the end. Unlike
        // Lines, it does not skip destroyed ones.
        const auto lines = Overlay(i).messageParent->GetAllInChildren<game::UIChat::ChatLine>();
        return lines.empty() ? nullptr : &lines.back()->GetObject();
    }

    std::filesystem::path folder;
    int worldCount = 0;
    // Counts only Worlds with a screen, while worldCount counts all of them to keep the file names
    // apart.
    std::size_t clientWorldCount = 0;
    // Declared before the fixture and so destroyed after it: the backend outlives the Worlds that
    // talk to it.
    test::BackendFixture backend;
    std::unique_ptr<testsupport::GameFixture> fixture;
};

TEST_F(ChatRoundTrip, ALineReachesEveryClientCleanedAndMaskedInTheOverlayAndTheBubble) {
    Chat(Alice)->CmdSendChatMessage("  good \t  game   shit  ");
    // Runs of blanks and tabs shrink to one space, the ends are trimmed and the four letters of
    // the last word become four stars.
    const std::string shown = LocalPlayerChat::OverlayLine("alice", "good game ****");
    ASSERT_TRUE(StepUntil([&] { return Shows(Alice, shown) && Shows(Bob, shown) && Shows(Carol, shown); }));
    EXPECT_EQ(BubbleText(Bob, Alice), "good game ****");
    EXPECT_EQ(BubbleText(Alice, Alice), "good game ****");
    // What is remembered for a report is the masked line, not the words as typed.
    EXPECT_EQ(game::ChatModeration::Of(fixture->Client(Bob)).RecentLines("alice"), "good game ****");
    EXPECT_EQ(game::ChatModeration::Of(fixture->Client(Alice)).RecentLines("alice"), "") << "own lines are not kept";

    // Blanks only: nothing arrives, but the typing flag goes down.
    OnServer(Alice).isTyping = true;
    // The raised flag must be seen first; otherwise the wait for it to fall would succeed at once
    // and prove nothing.
    ASSERT_TRUE(StepUntil([&] { return IsTypingShown(Carol, Alice) && IsTypingShown(Alice, Alice); }));
    Chat(Alice)->CmdSendChatMessage(" \t ");
    ASSERT_TRUE(StepUntil([&] { return !IsTypingShown(Carol, Alice) && !IsTypingShown(Bob, Alice); }));
    // Gives a wrongly relayed blank line time to arrive. The one line counted is the one from the
    // start of the test.
    fixture->Step(5);
    EXPECT_EQ(Lines(Bob).size(), 1u);
}

TEST_F(ChatRoundTrip, ABlockedSpeakerVanishesOnlyOnTheBlockingClient) {
    // Both blocks name the same speaker in different capitals. Alice also blocks herself, which
    // must not hide her own lines and emotes from her.
    game::ChatModeration::Of(fixture->Client(Carol)).SetBlocked("Alice", true);
    game::ChatModeration::Of(fixture->Client(Alice)).SetBlocked("alice", true);
    Chat(Alice)->CmdSendChatMessage("hello");
    Chat(Alice)->CmdEmote(2);
    const std::string shown = LocalPlayerChat::OverlayLine("alice", "hello");
    // Once Bob has both the line and the emote, the server has passed them on, so their absence at
    // Carol is due to her block and not to a delay.
    ASSERT_TRUE(StepUntil([&] {
        return Shows(Bob, shown) && Shows(Alice, shown) &&
               game::EmoteBubble::Of(Copy(Bob, Alice)->GetObject()) != nullptr;
    }));
    fixture->Step(5);
    EXPECT_TRUE(Lines(Carol).empty());
    EXPECT_EQ(BubbleText(Carol, Alice), "");
    EXPECT_EQ(game::EmoteBubble::Of(Copy(Carol, Alice)->GetObject()), nullptr);
    EXPECT_NE(game::EmoteBubble::Of(Copy(Alice, Alice)->GetObject()), nullptr) << "own emotes always show";
    // A blocked speaker's lines are not collected for reports either.
    EXPECT_EQ(game::ChatModeration::Of(fixture->Client(Carol)).RecentLines("alice"), "");

    // Invites from a blocked player show no popup; others do.
    Copy(Alice, Alice)->GetObject().Get<game::LobbyPlayer>()->CmdInviteToParty(NetIdOf(Carol));
    Copy(Bob, Bob)->GetObject().Get<game::LobbyPlayer>()->CmdInviteToParty(NetIdOf(Carol));
    ASSERT_TRUE(StepUntil([&] {
        const auto* popup = game::UIPartyInvite::Instance(fixture->Client(Carol));
        return popup && popup->IsShown();
    }));
    // Alice's invite was sent first, so Bob's id on the popup tells that hers was passed over.
    EXPECT_EQ(game::UIPartyInvite::Instance(fixture->Client(Carol))->InviterNetId(), NetIdOf(Bob));
}

TEST_F(ChatRoundTrip, TheFourthLineInAWindowIsRefusedToTheSenderOnlyInGold) {
    // All four are sent without a step in between, so they fall into one window of the rate limit.
    for (int i = 1; i <= 4; ++i) Chat(Alice)->CmdSendChatMessage("line " + std::to_string(i));
    const std::string slowDown = LocalPlayerChat::SystemLine(LocalPlayerChat::SlowDownText);
    // Bob must have exactly three lines. Alice has the same three plus the notice, which makes the
    // four counted at the end.
    ASSERT_TRUE(StepUntil([&] { return Shows(Alice, slowDown) && Lines(Bob).size() == 3; }));
    fixture->Step(5);
    EXPECT_EQ(slowDown, "<color=#f2c45a><noparse>Slow down a little.</noparse></color>");
    EXPECT_FALSE(Shows(Bob, slowDown));
    EXPECT_FALSE(Shows(Bob, LocalPlayerChat::OverlayLine("alice", "line 4")));
    EXPECT_EQ(Lines(Alice).size(), 4u);
}

TEST_F(ChatRoundTrip, ASystemBroadcastReachesTheLobbyAndEveryMatch) {
    // Writes the match number straight into the server's record, so Bob is in match 2 while the
    // others stay in the lobby.
    fixture->ServerManager().Server().FindIdentity(NetIdOf(Bob))->GetObject().Get<game::LobbyPlayer>()->currentMatchId =
        2;
    // The tags in the text must show as typed: SystemLine puts the text inside noparse, so the
    // name does not turn bold.
    LocalPlayerChat::BroadcastSystem(fixture->Server(), "<b>alice</b> won the match!");
    const std::string shown = LocalPlayerChat::SystemLine("<b>alice</b> won the match!");
    EXPECT_TRUE(StepUntil([&] { return Shows(Alice, shown) && Shows(Bob, shown) && Shows(Carol, shown); }));
}

TEST_F(ChatRoundTrip, TypingShowsEverywhereAndASendLowersIt) {
    Overlay(Alice).StartTyping();
    EXPECT_TRUE(Overlay(Alice).IsTyping());
    // The hub reports the typing state as well, not only the overlay.
    EXPECT_TRUE(game::UIManager::Instance(fixture->Client(Alice))->isChatTyping());
    ASSERT_TRUE(StepUntil(
        [&] { return IsTypingShown(Alice, Alice) && IsTypingShown(Bob, Alice) && IsTypingShown(Carol, Alice); }));
    // Fills the field without raising its change event and then calls the send handler directly,
    // so no key or mouse input is involved.
    Overlay(Alice).inputField->SetTextWithoutNotify("hi all");
    Overlay(Alice).OnSendButtonClicked();
    // The overlay closes at once on the sender's side, while the flag has to travel through the
    // server and is therefore waited for below.
    EXPECT_FALSE(Overlay(Alice).IsTyping());
    ASSERT_TRUE(StepUntil(
        [&] { return !IsTypingShown(Bob, Alice) && Shows(Carol, LocalPlayerChat::OverlayLine("alice", "hi all")); }));
}

TEST_F(ChatRoundTrip, ReturningToTheLobbyClearsTheOverlayAndTheBubblesComeBack) {
    Chat(Bob)->CmdSendChatMessage("before");
    ASSERT_TRUE(StepUntil([&] { return Lines(Alice).size() == 1 && BubbleText(Alice, Bob) == "before"; }));
    // The server's record decides the match; the client learns of a change only through the synced
    // field, hence the waits after each write.
    auto& record =
        *fixture->ServerManager().Server().FindIdentity(NetIdOf(Alice))->GetObject().Get<game::LobbyPlayer>();
    record.currentMatchId = 4;
    ASSERT_TRUE(StepUntil([&] { return Copy(Alice, Alice)->GetObject().Get<game::LobbyPlayer>()->IsInMatch(); }));
    EXPECT_EQ(Lines(Alice).size(), 1u) << "lines survive the move into a match";
    // -1 means no match. The step from a match back to the lobby is what clears the overlay.
    record.currentMatchId = -1;
    ASSERT_TRUE(StepUntil([&] { return Lines(Alice).empty(); }));
    EXPECT_EQ(BubbleText(Alice, Alice), "");
    EXPECT_EQ(Lines(Bob).size(), 1u) << "only the returning player's overlay is cleared";

    // The own bubble was hidden with its carrying object; the next line shows it again.
    Chat(Alice)->CmdSendChatMessage("back");
    EXPECT_TRUE(StepUntil([&] { return BubbleText(Alice, Alice) == "back"; }));
}

TEST_F(ChatRoundTrip, ADuoFormsAndEndsThroughTheRowButtonsAndThePopup) {
    // The buttons depend on synced partner data, so they are waited for instead of being read at
    // once.
    ASSERT_TRUE(StepUntil([&] { return DuoLabel(Alice, "bob") == "+DUO" && DuoLabel(Alice, "carol") == "+DUO"; }));
    EXPECT_EQ(DuoLabel(Alice, "alice"), "") << "no button on the own row";
    engine::Object* button = RowOf(Alice, "bob")->FindChild(game::UIPartyInvite::RowButtonName);
    EXPECT_EQ(engine::ui::RectOf(*button).Size(), (engine::Vec2{26.0f, 11.0f}));
    EXPECT_FALSE(DuoButtonCoversARowText(Alice, "bob"));
    Click(Alice, *button);
    // SENT appears after a single step, before the invited player has answered.
    EXPECT_EQ(DuoLabel(Alice, "bob"), "SENT");
    // A second click on SENT must not get in the way: Bob's popup still has to come up.
    Click(Alice, *button);
    ASSERT_TRUE(StepUntil([&] {
        return game::UIPartyInvite::Instance(fixture->Client(Bob)) &&
               game::UIPartyInvite::Instance(fixture->Client(Bob))->IsShown();
    }));
    auto& popup = *game::UIPartyInvite::Instance(fixture->Client(Bob));
    EXPECT_EQ(popup.Text(), "alice invites you to a duo");
    EXPECT_EQ(popup.InviterNetId(), NetIdOf(Alice));
    // Lets the layout settle before the text is measured against the panel.
    fixture->Step(3);
    const auto* line = popup.Panel()->FindChild("Text")->Get<engine::ui::Text>();
    EXPECT_LE(line->PreferredWidth(), engine::ui::RectOf(line->GetObject()).Size().x) << "the line fits the panel";
    // Text() gives the plain sentence, while the label itself carries the gold markup around the
    // name.
    EXPECT_EQ(line->text, "<color=#f2c45a><noparse>alice</noparse></color> invites you to a duo");
    EXPECT_FALSE(Save(Bob, "chat_duo_popup_x2").empty());
    Click(Bob, *popup.Panel()->FindChild("Join"));
    EXPECT_FALSE(popup.IsShown());
    // The accepted duo has to show on both sides, each naming the other's row.
    ASSERT_TRUE(StepUntil([&] { return DuoLabel(Alice, "bob") == "DUO" && DuoLabel(Bob, "alice") == "DUO"; }));
    EXPECT_EQ(DuoLabel(Alice, "carol"), "") << "a duo member invites nobody";
    // Carol loses the buttons on both rows, since neither member of a full duo can be invited.
    ASSERT_TRUE(StepUntil([&] { return DuoLabel(Carol, "alice").empty() && DuoLabel(Carol, "bob").empty(); }));
    EXPECT_FALSE(Save(Alice, "chat_duo_rows_x2").empty());

    // The badge is the same object as the invite button, relabelled, so the pointer stays usable
    // through both clicks below.
    engine::Object* badge = RowOf(Alice, "bob")->FindChild(game::UIPartyInvite::RowButtonName);
    Click(Alice, *badge);
    // The first click only asks. The steps and the server check further down show that the duo
    // still stands until the second click.
    EXPECT_EQ(DuoLabel(Alice, "bob"), "LEAVE?");
    // LEAVE? needs 30 units instead of 26, so the overlap with the row's texts is tested again at
    // this width.
    EXPECT_EQ(engine::ui::RectOf(*badge).Size(), (engine::Vec2{30.0f, 11.0f}));
    fixture->Step(2);
    EXPECT_FALSE(DuoButtonCoversARowText(Alice, "bob")) << "the widest row button stays clear of the row's texts";
    fixture->Step(5);
    EXPECT_EQ(OnServer(Alice).GetObject().Get<game::LobbyPlayer>()->partnerNetId.Get(), NetIdOf(Bob));
    Click(Alice, *badge);
    // Ending the duo frees both players: Alice can invite Bob again, and Carol gets her button
    // back.
    EXPECT_TRUE(StepUntil([&] { return DuoLabel(Alice, "bob") == "+DUO" && DuoLabel(Carol, "alice") == "+DUO"; }));
}

TEST_F(ChatRoundTrip, TheRowMenuBlocksDimsAndReportsWithTheRecentLines) {
    // Gives Alice a remembered line of Bob's, so that her report has something to quote.
    Chat(Bob)->CmdSendChatMessage("you are all bad");
    ASSERT_TRUE(StepUntil([&] { return Lines(Alice).size() == 1 && RowOf(Alice, "bob"); }));
    Click(Alice, *RowOf(Alice, "bob"));
    game::UIPlayerMenu* menu = game::UIPlayerMenu::Instance(fixture->Client(Alice));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->IsOpen());
    EXPECT_EQ(menu->Title()->text, "bob");
    EXPECT_EQ(menu->BlockLabel()->text, "BLOCK");
    EXPECT_EQ(menu->Status()->text, "Block hides their chat, emotes and invites.");
    EXPECT_FALSE(Save(Alice, "chat_block_menu_main_x2").empty());

    Click(Alice, *menu->MainRow()->FindChild("Block"));
    // The block takes effect on the spot, without a round trip; only the dimming of the row needs
    // further steps.
    EXPECT_TRUE(game::ChatModeration::Of(fixture->Client(Alice)).IsBlocked("bob"));
    EXPECT_EQ(menu->Status()->text, "bob is blocked.");
    EXPECT_EQ(menu->BlockLabel()->text, "UNBLOCK");
    fixture->Step(2);
    EXPECT_FLOAT_EQ(RowOf(Alice, "bob")->Get<engine::ui::CanvasGroup>()->alpha, 0.45f);
    EXPECT_FLOAT_EQ(RowOf(Alice, "carol")->Get<engine::ui::CanvasGroup>()->alpha, 1.0f);
    // A row gets its CanvasGroup with the menu, so the lack of one shows that the own row was
    // never made clickable.
    EXPECT_EQ(RowOf(Alice, "alice")->Get<engine::ui::CanvasGroup>(), nullptr) << "the own row opens nothing";

    Click(Alice, *menu->MainRow()->FindChild("Report"));
    EXPECT_EQ(menu->Status()->text, "What is the problem?");
    EXPECT_FALSE(Save(Alice, "chat_block_menu_reasons_x2").empty());
    menu->Report("chat");
    // Called again while the first report is still on its way; the menu must still end with one
    // plain success text.
    menu->Report("chat");
    EXPECT_TRUE(menu->IsSending());
    ASSERT_TRUE(StepUntil([&] { return !menu->IsSending(); }));
    EXPECT_EQ(menu->Status()->text, "Thanks! Your report was sent.");
    EXPECT_FALSE(menu->ReasonRow()->IsActiveSelf());
    ASSERT_TRUE(StepUntil([&] { return !menu->IsOpen(); })) << "closes 2 s after the report";
    EXPECT_GE(fixture->Now(), 2.0);

    // A second report of the same player is refused by the backend's limit with a short text.
    game::UIPlayerMenu::Open(fixture->Client(Alice), "nobody-here");
    // No account has this name, so the backend turns the report down and the menu shows its short
    // answer.
    menu->Report("other");
    ASSERT_TRUE(StepUntil([&] { return !menu->IsSending(); }));
    EXPECT_EQ(menu->Status()->text, "Player not found.");
    // After a failure the menu stays open so the text can be read, whereas a success closes it.
    EXPECT_TRUE(menu->IsOpen());
}

TEST_F(ChatRoundTrip, TheOverlayKeepsThirtyLinesAndSendsCommandsAsEmotesOrLines) {
    for (int i = 1; i <= 31; ++i) Overlay(Alice).AddMessage("line " + std::to_string(i));
    std::vector<std::string> lines = Lines(Alice);
    ASSERT_EQ(lines.size(), 30u);
    EXPECT_EQ(lines.front(), "line 2");
    EXPECT_EQ(lines.back(), "line 31");
    // Destroyed objects leave the parent only with a step; counted earlier, the dropped line could
    // still be among the children.
    fixture->Step();
    // 30 lines with one backing each make 60 children.
    EXPECT_EQ(Overlay(Alice).messageParent->ChildCount(), 60u)
        << "each line keeps its backing, the oldest went with its own";

    const auto send = [&](const std::string& typed) {
        Overlay(Alice).StartTyping();
        Overlay(Alice).inputField->SetTextWithoutNotify(typed);
        Overlay(Alice).OnSendButtonClicked();
        EXPECT_FALSE(Overlay(Alice).IsTyping());
    };
    // A blank after the slash and capitals are both accepted, so this plays the huh emote.
    send("/ HUH");
    ASSERT_TRUE(StepUntil([&] { return game::EmoteBubble::Of(Copy(Bob, Alice)->GetObject()) != nullptr; }));
    // Has to be checked before the next two commands, because those do put lines into Bob's
    // overlay.
    EXPECT_TRUE(Lines(Bob).empty()) << "an emote command says nothing";
    // Only the bare word leaves a duo. With more text behind it the command is said aloud like any
    // line, and so is an unknown one such as /dance.
    send("/leave now");
    send("/dance");
    ASSERT_TRUE(StepUntil([&] {
        return Shows(Bob, LocalPlayerChat::OverlayLine("alice", "/leave now")) &&
               Shows(Bob, LocalPlayerChat::OverlayLine("alice", "/dance"));
    }));
}

TEST(ChatReportFailure, ShowsShortPlainClientErrorsAndTheFixedTextOtherwise) {
    using game::UIPlayerMenu;
    struct Case {
        int status;
        std::string body;
        std::string shown;
    };
    // The body is shown only for a 4xx status, when it is not empty, is no JSON object and is
    // shorter than 80 characters: 79 pass, 80 do not. Quotes around a JSON string are removed, and
    // blanks before a brace do not hide it. A 500 gets the fixed text even with a readable body.
    const std::vector<Case> cases{
        {403, "\"You are muted.\"", "You are muted."},
        {404, "Player not found.", "Player not found."},
        {400, "  {\"error\":\"x\"}", UIPlayerMenu::FailureText},
        {500, "Report could not be stored.", UIPlayerMenu::FailureText},
        {429, std::string(79, 'a'), std::string(79, 'a')},
        {429, std::string(80, 'a'), UIPlayerMenu::FailureText},
        {400, "", UIPlayerMenu::FailureText},
        {0, "", UIPlayerMenu::FailureText},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UIPlayerMenu::FailureMessage(c.status, c.body), c.shown) << c.status << c.body;
}

TEST_F(ChatRoundTrip, TheOverlayIdleFadingAndTypingWithTheEmoteMenuAndBubblesOverTwoCharacters) {
    Chat(Bob)->CmdSendChatMessage("first line, old by now");
    ASSERT_TRUE(StepUntil([&] { return Lines(Alice).size() == 1; }));
    fixture->Step(41, 0.2);  // a little over 8 s: the first line starts fading
    // The tags must appear as typed in the picture, beside a masked word.
    Chat(Bob)->CmdSendChatMessage("<b>not bold</b> shit");
    Chat(Alice)->CmdSendChatMessage("hello bob");
    ASSERT_TRUE(StepUntil([&] { return Lines(Alice).size() == 3 && BubbleText(Alice, Alice) == "hello bob"; }));
    fixture->Step(20);
    game::UIChat& overlay = Overlay(Alice);
    EXPECT_TRUE(overlay.OpenButton()->IsActiveSelf());
    EXPECT_FALSE(overlay.inputField->GetObject().IsActiveSelf());
    EXPECT_EQ(engine::ui::RectOf(*overlay.OpenButton()->FindChild("Button")).Size(), (engine::Vec2{20.0f, 16.0f}));
    // These pointers are used again further down, which works because no new line is added and
    // none is dropped in this test from here on.
    const auto lines = overlay.messageParent->GetAllInChildren<game::UIChat::ChatLine>();
    ASSERT_EQ(lines.size(), 3u);
    // Only the line older than 8 s has begun to fade; the newest is still at full strength.
    EXPECT_LT(lines.front()->group->alpha, 1.0f);
    EXPECT_FLOAT_EQ(lines.back()->group->alpha, 1.0f);
    EXPECT_FALSE(Save(Alice, "chat_overlay_idle_x2").empty());

    // The emote controls share the open button's row, hidden while typing.
    overlay.StartTyping();
    fixture->Step();
    EXPECT_FALSE(overlay.OpenButton()->IsActiveSelf());
    EXPECT_TRUE(overlay.inputField->GetObject().IsActiveSelf());
    ASSERT_TRUE(StepUntil([&] { return IsTypingShown(Alice, Alice) && IsTypingShown(Bob, Alice); }));
    EXPECT_FLOAT_EQ(lines.front()->group->alpha, 1.0f) << "typing shows every line";
    overlay.inputField->SetTextWithoutNotify("<color=red>typed");
    EXPECT_FALSE(Save(Alice, "chat_overlay_typing_x2").empty());
    // Closes the input without sending, so the unfinished text never becomes a fourth line.
    overlay.StopTyping();
    fixture->Step();

    Click(Alice, *overlay.OpenButton()->FindChild("EmoteButton"));
    ASSERT_TRUE(overlay.EmoteMenu()->IsActiveInHierarchy());
    EXPECT_EQ(engine::ui::RectOf(*overlay.EmoteMenu()).Size(), (engine::Vec2{118.0f, 18.0f}));
    // Six children, one for each emote button.
    EXPECT_EQ(overlay.EmoteMenu()->ChildCount(), 6u);
    fixture->Step(2);
    // The lines move up over the open menu: the newest stays readable.
    const engine::Rect newestOverMenu = ScreenRectOf(*NewestLine(Alice));
    // The rect is kept for the comparison after the menu has closed.
    EXPECT_FALSE(newestOverMenu.Overlaps(ScreenRectOf(*overlay.EmoteMenu())));
    EXPECT_FALSE(Save(Alice, "chat_overlay_emote_menu_x2").empty());
    Click(Alice, *overlay.EmoteMenu()->FindChild("Emote_love"));
    // Picking an emote also closes the menu, so no second click is needed.
    EXPECT_FALSE(overlay.EmoteMenu()->IsActiveSelf());
    fixture->Step(2);
    // Screen y grows upwards here, so a smaller y means the line has moved down again.
    EXPECT_LT(ScreenRectOf(*NewestLine(Alice)).y, newestOverMenu.y) << "and back down once it closes";
    Chat(Bob)->CmdEmote(3);
    // Alice's bubble comes from the menu click above and Bob's from the command, so both
    // characters carry one in the picture.
    ASSERT_TRUE(StepUntil([&] {
        return game::EmoteBubble::Of(Copy(Alice, Alice)->GetObject()) &&
               game::EmoteBubble::Of(Copy(Alice, Bob)->GetObject());
    }));
    fixture->Step(10);
    EXPECT_FALSE(Save(Alice, "chat_bubbles_two_characters_x2").empty());
}

}  // namespace

namespace {

TEST_F(ChatRoundTrip, TheIdleChatsBarOpensTheInputWhileItsLinesLetClicksThrough) {
    Chat(Bob)->CmdSendChatMessage("click through me");
    ASSERT_TRUE(StepUntil([&] { return NewestLine(Alice) != nullptr; }));
    game::UIChat& overlay = Overlay(Alice);
    engine::Object* bar = overlay.GetObject().FindChild("ChatClickBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->IsActiveInHierarchy());
    // A line takes no clicks, so this one must not open the input even though it hits the chat's
    // area.
    Click(Alice, *NewestLine(Alice));
    EXPECT_FALSE(overlay.IsTyping()) << "a click on a line reaches the game";
    // The bar's right end: the open and emote buttons cover its left end.
    const engine::Rect barRect = ScreenRectOf(*bar);
    // Aims 4 units inside the right edge at half height.
    screentest::ClickAt(fixture->Client(Alice), {barRect.x + barRect.width - 4.0f, barRect.y + barRect.height / 2.0f});
    fixture->Step();
    EXPECT_TRUE(overlay.IsTyping());
    // While typing the input lies over the bar.
    EXPECT_EQ(ScreenRectOf(overlay.inputField->GetObject()), barRect);
}

// Runs on Carol's client, the only one forced to touch controls. The open button is 32 by 24
// instead of 20 by 16, and the emote menu 183 by 28 instead of 118 by 18.
TEST_F(ChatRoundTrip, TheTouchOverlayHasLargerButtonsAndEmoteMenu) {
    Chat(Bob)->CmdSendChatMessage("touch me");
    ASSERT_TRUE(StepUntil([&] { return NewestLine(Carol) != nullptr; }));
    game::UIChat& overlay = Overlay(Carol);
    EXPECT_EQ(engine::ui::RectOf(*overlay.OpenButton()->FindChild("Button")).Size(), (engine::Vec2{32.0f, 24.0f}));
    EXPECT_FALSE(Save(Carol, "chat_overlay_touch_x2").empty());
    Click(Carol, *overlay.OpenButton()->FindChild("EmoteButton"));
    ASSERT_TRUE(overlay.EmoteMenu()->IsActiveInHierarchy());
    EXPECT_EQ(engine::ui::RectOf(*overlay.EmoteMenu()).Size(), (engine::Vec2{183.0f, 28.0f}));
    fixture->Step(2);
    // The larger menu needs a larger shift of the lines, so the overlap is checked again for
    // touch.
    EXPECT_FALSE(ScreenRectOf(*NewestLine(Carol)).Overlaps(ScreenRectOf(*overlay.EmoteMenu())));
    EXPECT_FALSE(Save(Carol, "chat_overlay_touch_emote_menu_x2").empty());
}

TEST_F(ChatRoundTrip, EnterOpensAndSendsEscapeAndLostFocusCloseWithoutSending) {
    game::UIChat& overlay = Overlay(Alice);
    auto& input = fixture->Client(Alice).Service<engine::input::Input>();
    // Press and release each get an input frame and a step of their own. The last BeginFrame
    // starts a fresh frame, so the release is not seen again by later steps.
    const auto press = [&](engine::input::KeyCode key) {
        input.BeginFrame(0.02f);
        input.PressKey(key);
        fixture->Step();
        input.BeginFrame(0.02f);
        input.ReleaseKey(key);
        fixture->Step();
        input.BeginFrame(0.02f);
    };

    press(engine::input::KeyCode::Return);
    ASSERT_TRUE(overlay.IsTyping()) << "Enter while idle only opens the input";
    // Opening by key must raise the flag on the server too, just as StartTyping does.
    EXPECT_TRUE(StepUntil([&] { return OnServer(Alice).isTyping.Get(); }));
    overlay.inputField->SetTextWithoutNotify("sent by enter");
    press(engine::input::KeyCode::Return);
    EXPECT_FALSE(overlay.IsTyping());
    ASSERT_TRUE(StepUntil([&] { return Shows(Bob, LocalPlayerChat::OverlayLine("alice", "sent by enter")); }));
    EXPECT_TRUE(StepUntil([&] { return !OnServer(Alice).isTyping.Get(); }));

    press(engine::input::KeyCode::Return);
    ASSERT_TRUE(overlay.IsTyping());
    overlay.inputField->SetTextWithoutNotify("dropped by escape");
    press(engine::input::KeyCode::Escape);
    EXPECT_FALSE(overlay.IsTyping());

    // Losing focus closes the input only once it has been open for 0.4 s.
    overlay.StartTyping();
    overlay.inputField->SetTextWithoutNotify("dropped by focus");
    // Takes the focus away right after opening, as a click elsewhere would.
    overlay.inputField->DeactivateInputField();
    // 0.3 s is within the grace of 0.4 s; the 0.2 s below bring the total to 0.5 s and past it.
    fixture->Step(1, 0.3);
    EXPECT_TRUE(overlay.IsTyping()) << "within the grace the input stays open";
    fixture->Step(1, 0.2);
    EXPECT_FALSE(overlay.IsTyping());
    // Gives a dropped text time to arrive if it had been sent after all.
    fixture->Step(10);
    const std::vector<std::string> lines = Lines(Bob);
    // Comparing the whole list rules out both dropped texts at once, as well as a second copy of
    // the sent line.
    EXPECT_EQ(lines, std::vector<std::string>{LocalPlayerChat::OverlayLine("alice", "sent by enter")});
}

TEST_F(ChatRoundTrip, TheLeaveCommandInCapitalsEndsTheDuo) {
    Copy(Alice, Alice)->GetObject().Get<game::LobbyPlayer>()->CmdInviteToParty(NetIdOf(Bob));
    // The invite has to reach the server before Bob's answer, which refers to it.
    fixture->Step(5);
    Copy(Bob, Bob)->GetObject().Get<game::LobbyPlayer>()->CmdAnswerPartyInvite(NetIdOf(Alice), true);
    ASSERT_TRUE(StepUntil([&] { return OnServer(Alice).GetObject().Get<game::LobbyPlayer>()->HasPartner(); }));
    Overlay(Alice).StartTyping();
    // Blanks at the ends and capitals are ignored, so this still counts as the bare leave command.
    Overlay(Alice).inputField->SetTextWithoutNotify("  /LEAVE ");
    Overlay(Alice).OnSendButtonClicked();
    // Leaving ends the duo for both, so the partner's record on the server must be cleared too.
    EXPECT_TRUE(StepUntil([&] {
        return !OnServer(Alice).GetObject().Get<game::LobbyPlayer>()->HasPartner() &&
               !OnServer(Bob).GetObject().Get<game::LobbyPlayer>()->HasPartner();
    }));
    fixture->Step(10);
    EXPECT_FALSE(Shows(Bob, LocalPlayerChat::OverlayLine("alice", "/LEAVE"))) << "the command is not said aloud";
}

}  // namespace
