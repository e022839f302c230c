/*
 * Drives the settings panel, the help, the music button and the match corner buttons by clicks and
 * key presses, then checks texts, screen rectangles and server values. SetUp brings up the server,
 * then a user, then a logged-in client, and the tests act on that client's World and step the
 * fixture so that the input is handled. What has to cross the network is polled with StepUntil,
 * and ServerRecord reads the server's own copy of the player. Layout is judged on screen
 * rectangles, taken from object rects or from the glyphs as drawn.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/math/Rect.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/audio/TavernAmbience.hpp"
#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/Player.hpp"
#include "game/ui/LobbyLayout.hpp"
#include "game/ui/UIManager.hpp"
#include "game/ui/UIAccountWindow.hpp"
#include "game/ui/UIChat.hpp"
#include "game/ui/UILobby.hpp"
#include "game/ui/UIMessage.hpp"
#include "game/ui/UIMusicSelector.hpp"
#include "game/ui/UISettingsHelp.hpp"

#include "tests/game/lobby/screens/ScreenSupport.hpp"
#include "tests/support/BackendFixture.hpp"
#include "tests/support/GameFixture.hpp"
#include "tests/support/MatchSetup.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::Rect;
using game::UISettingsHelp;
namespace ui = engine::ui;

// SetUp creates the user and logs in with this same constant, so the two calls cannot drift apart.
constexpr const char* Password = "correct horse";
constexpr const char* Name = "tamsin";

// Maps two opposite corners of the local rect to the screen and spans a new rect between them,
// which is exact as long as the object is not rotated. The const_cast serves the RectOf call; the
// object is read, not changed.
Rect ScreenRectOf(const engine::Object& object) {
    const auto& rect = ui::RectOf(const_cast<engine::Object&>(object));
    const Rect local = rect.GetRect();
    return Rect::FromMinMax(rect.LocalToScreen(local.Min()), rect.LocalToScreen(local.Max()));
}

/// Where a text's glyphs are, on the screen.
Rect DrawnRectOf(const ui::Text& text) {
    // TextBounds is in the text's local space, so it takes the same mapping as a rect. The result
    // follows the glyphs, which can be smaller than the object's rect or run out of it.
    const auto& rect = ui::RectOf(text.GetObject());
    const Rect bounds = text.TextBounds();
    return Rect::FromMinMax(rect.LocalToScreen(bounds.Min()), rect.LocalToScreen(bounds.Max()));
}

// Allows half a pixel on each side for rounding: with an outer left edge at 100, an inner edge at
// 99.6 passes and one at 99.4 fails.
bool IsInside(const Rect& inner, const Rect& outer) {
    constexpr float Slack = 0.5f;
    return inner.x >= outer.x - Slack && inner.y >= outer.y - Slack && inner.Max().x <= outer.Max().x + Slack &&
           inner.Max().y <= outer.Max().y + Slack;
}

// The comparisons are strict, so rects that merely touch do not overlap: with a from x 0 to 10 and
// b from 10 to 20, 10 < 10 is false.
bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.Max().x && b.x < a.Max().x && a.y < b.Max().y && b.y < a.Max().y;
}

/// The lobby scene's screens on one offscreen client at 640 × 360 × 2, logged in as "tamsin"
/// against a real backend and server World.
class SettingsLobby : public ::testing::Test {
protected:
    // The order matters: the login needs the created user, and StartClient needs the token and
    // session id of the login. A failed ASSERT leaves SetUp, and GoogleTest then skips the test
    // body but still runs TearDown.
    void SetUp() override {
        setenv("QUORVANE_SERVER_KEY", backend.ServerKey().c_str(), 1);
        fixture = std::make_unique<testsupport::GameFixture>(testsupport::GameFixtureDef{
            .clientCount = 1,
            .backendUrl = backend.BaseUrl(),
            .setup =
                [](engine::World& world, const auto&) {
                    // A headless World gets no renderer. A failed ASSERT in here leaves the
                    // lambda, not SetUp, though the test is still marked as failed.
                    if (!world.app.IsHeadless()) {
                        ASSERT_NE(screentest::OpenScreen(world, 2), nullptr);
                    }
                },
            .hasSeenTouchHelp = false});
        ASSERT_TRUE(fixture->StartServer());
        ASSERT_GT(backend.CreateUser(Name, Password), 0);
        const auto login = testsupport::LoginToBackend(backend.BaseUrl(), Name, Password);
        ASSERT_TRUE(login);
        ASSERT_TRUE(fixture->StartClient(0, login->token, login->sessionId));
        // The helpers below dereference the local player and the screens without a null check, so
        // no test may start before this wait has succeeded.
        ASSERT_TRUE(fixture->StepUntil([this] { return game::Player::LocalPlayer(Client()) != nullptr; }));
        fixture->Step(5);
    }
    // Destroys the server and client first, while the key is still in the environment and the
    // backend member still exists.
    void TearDown() override {
        fixture.reset();
        unsetenv("QUORVANE_SERVER_KEY");
    }

    engine::World& Client() { return fixture->Client(0); }
    // Dereferences the instance directly, so it may be called only while the client has its lobby
    // screens.
    UISettingsHelp& Settings() { return *UISettingsHelp::Instance(Client()); }
    engine::Object& Panel() { return *Settings().settingsPanel.Get(); }
    engine::Object& TopBar() { return *game::UILobby::Instance(Client())->lobbyMenu->FindChild("UIK_TopBar"); }
    // Aims at the point in the middle of the object, not at the object itself, so it must already
    // be in its final place with nothing lying over its centre. The one step delivers the click.
    void Click(engine::Object& object) {
        screentest::ClickAt(Client(), screentest::CentreOf(object));
        fixture->Step();
    }
    // The screenshot shows the last drawn frame, so two frames are run first to bring in changes
    // made just before the call.
    std::string Save(const std::string& name) {
        fixture->Step(2);
        return screentest::SaveScreen(*Client().FindService<engine::Renderer>(), name);
    }
    // Takes the network id of the client's local player and looks up the identity with that id on
    // the server, so a check on the result proves that a change has arrived there.
    game::LobbyPlayer& ServerRecord() {
        const auto netId = fixture->ClientManager(0).Client().LocalPlayer()->NetId();
        return *fixture->ServerManager().Server().FindIdentity(netId)->GetObject().Get<game::LobbyPlayer>();
    }
    // Gives an empty string when there is no message or it is hidden, so comparing it with a text
    // also proves that the message is showing.
    std::string Toast() {
        const game::UIMessage* toast = game::UIMessage::Instance(Client());
        return toast && toast->IsShown() ? toast->ShownText() : "";
    }

    /// Every shown text of the panel draws inside the panel, and the shown rows do not overlap.
    void ExpectTidy(engine::Object& panel) {
        // The frame is taken once, before the loop, so the panel must not move during the check.
        const Rect frame = ScreenRectOf(panel);
        std::vector<Rect> drawn;
        for (const ui::Text* text : panel.GetAllInChildren<ui::Text>()) {
            // An empty text draws no glyphs, so it has no place to check.
            if (text->text.empty()) continue;
            const Rect glyphs = DrawnRectOf(*text);
            EXPECT_TRUE(IsInside(glyphs, frame)) << text->GetObject().Name() << " '" << text->text << "'";
            // Compares with the texts gathered so far, and the text joins them afterwards. Each
            // pair is thus tested once, the third text against the first and second, and no text
            // is tested against itself.
            for (const Rect& other : drawn) EXPECT_FALSE(Overlap(glyphs, other)) << "'" << text->text << "' overlaps";
            drawn.push_back(glyphs);
        }
    }

    // Declared before the fixture so that it is destroyed after it, even if TearDown did not reset
    // the fixture.
    test::BackendFixture backend;
    std::unique_ptr<testsupport::GameFixture> fixture;
};

// Follows one path from the lobby button through the open panel to a changed value on the server,
// and ends with the account window taking the panel's place.
TEST_F(SettingsLobby, TheTopBarsSettingsButtonOpensTheExtendedPanelWhoseRowsReachTheServerAndTheAccountWindow) {
    engine::Object* button = game::UILobby::Instance(Client())->lobbyMenu->FindChild("UIK_SettingsButton");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(Overlap(ScreenRectOf(*button), ScreenRectOf(TopBar()))) << "beside the bar, not on it";
    Click(*button);
    ASSERT_TRUE(Settings().IsOpen());
    for (const char* name : {"UIK_LookLabel", "UIK_FaceLabel", "UIK_AuraLabel", "Fps", "AccountButton"}) {
        ASSERT_NE(Panel().FindChild(name), nullptr) << name;
    }
    // These are the values of a newly created user; the single step to the next look below counts
    // from them.
    EXPECT_EQ(Settings().lookText->text, "ORIGINAL");
    EXPECT_EQ(Settings().faceText->text, "DEFAULT");
    EXPECT_EQ(Settings().auraText->text, "NONE");
    EXPECT_EQ(Settings().fpsText->text, "OFF");
    ExpectTidy(Panel());
    EXPECT_FALSE(Save("settings_panel_x2").empty());

    // One step from ORIGINAL leads to BROWN HAIR, which the server stores as appearance 1. The
    // label has changed by the click's own frame, while the server's value is polled because it
    // has to travel.
    Click(*Panel().FindChild("UIK_LookNext"));
    EXPECT_EQ(Settings().lookText->text, "BROWN HAIR");
    EXPECT_TRUE(fixture->StepUntil([this] { return ServerRecord().appearance.Get() == 1; })) << "the free second look";

    // The account button does two things in the same click: it closes the settings and opens the
    // other window.
    Click(*Panel().FindChild("AccountButton"));
    EXPECT_FALSE(Settings().IsOpen());
    EXPECT_TRUE(game::UIAccountWindow::IsOpen(Client()));
}

TEST_F(SettingsLobby, F1OpensTheHelpButNotWhileTypingInChat) {
    auto& input = Client().Service<engine::input::Input>();
    // The press and the release get an input frame each. Without the release the second call would
    // find the key still held down, not newly pressed.
    const auto pressF1 = [&] {
        input.BeginFrame(0.02f);
        input.PressKey(engine::input::KeyCode::F1);
        fixture->Step();
        input.BeginFrame(0.02f);
        input.ReleaseKey(engine::input::KeyCode::F1);
    };
    game::UIChat* chat = game::UIChat::Instance(Client());
    ASSERT_NE(chat, nullptr);
    chat->StartTyping();
    ASSERT_TRUE(chat->IsTyping());
    pressF1();
    EXPECT_FALSE(Settings().IsOpen());
    chat->StopTyping();
    // The control for the first press: the same simulated key does reach the help once typing has
    // ended.
    pressF1();
    EXPECT_TRUE(Settings().helpPanel->IsActiveSelf());
}

TEST_F(SettingsLobby, UnderTouchControlsThePanelNamesNoKey) {
    game::GameInput::SetForceTouch(Client(), true, false);
    fixture->Step(2);
    // The fixture is set up with hasSeenTouchHelp false, so switching to touch brings up the help
    // without a click. The settings are then opened from that state.
    ASSERT_TRUE(Settings().helpPanel->IsActiveSelf()) << "the one-time touch help on a fresh install";
    Settings().ToggleSettings();
    ASSERT_TRUE(Settings().IsOpen());
    EXPECT_EQ(Panel().FindChild("HelpButton")->GetInChildren<ui::Text>(true)->text, "CONTROLS");
    // The touch texts differ from those with a keyboard, so the layout is checked again with them.
    ExpectTidy(Panel());
    EXPECT_FALSE(Save("settings_panel_touch_x2").empty());
}

TEST_F(SettingsLobby, TheMusicButtonCopiesTheSettingsButtonAndStepsThroughTheTracksWithAToast) {
    // The button and its label are looked up under the top bar below, so the layout must have
    // moved them there first.
    ASSERT_TRUE(fixture->StepUntil([this] { return game::LobbyLayout::Instance(Client())->IsMusicMoved(); }));
    game::UIMusicSelector* selector = game::UIMusicSelector::Instance(Client());
    ASSERT_NE(selector, nullptr);
    engine::Object* music = TopBar().FindChild("MusicButton");
    engine::Object* track = TopBar().FindChild("TrackLabel");
    ASSERT_NE(music, nullptr);
    ASSERT_NE(track, nullptr);
    // The lone child called Note shows that no child of the settings button was left in the copy.
    ASSERT_EQ(music->ChildCount(), 1u);
    EXPECT_EQ(music->Child(0)->Name(), "Note");
    EXPECT_EQ(music->Get<ui::Button>()->onClick.ListenerCount(), 1u) << "none of the settings button's actions";
    const engine::Object& settingsButton = *game::UILobby::Instance(Client())->lobbyMenu->FindChild("UIK_SettingsButton");
    EXPECT_EQ(music->Get<ui::Image>()->sprite, settingsButton.Get<ui::Image>()->sprite) << "the same look";
    EXPECT_EQ(ui::RectOf(*music).SizeDelta(), (engine::Vec2{24.0f, 24.0f}));
    // Measured from the button's own position, so the pair may move together without breaking the
    // check.
    EXPECT_FLOAT_EQ(ui::RectOf(*track).AnchoredPosition().x, ui::RectOf(*music).AnchoredPosition().x + 27.0f);
    // The label counts from one, the track index from zero: index 0 reads 1/3, index 1 reads 2/3
    // and index 2 reads 3/3.
    EXPECT_EQ(selector->Label()->text, "1/3");
    EXPECT_FALSE(Save("lobby_top_bar_music_x2").empty());

    Click(*music);
    EXPECT_EQ(game::TavernAmbience::Track(Client()), 1);
    EXPECT_EQ(Toast(), "Now playing: The Hooded Stranger");
    // The track and the toast are checked right after the click; the label is given one more frame
    // to follow.
    fixture->Step();
    EXPECT_EQ(selector->Label()->text, "2/3");

    game::TavernAmbience::SetTrack(Client(), 2);
    fixture->Step();
    EXPECT_EQ(selector->Label()->text, "3/3") << "a change by other means shows on the next frame";

    auto& input = Client().Service<engine::input::Input>();
    input.BeginFrame(0.02f);
    // M switches the music off, which changes the wording of the next toast but does not stop the
    // button from stepping on.
    input.PressKey(engine::input::KeyCode::M);
    fixture->Step();
    input.BeginFrame(0.02f);
    input.ReleaseKey(engine::input::KeyCode::M);
    ASSERT_FALSE(game::TavernAmbience::MusicOn(Client()));
    // The index is 2 here, the last of three, so this click has to wrap to 0.
    Click(*music);
    EXPECT_EQ(game::TavernAmbience::Track(Client()), 0) << "after the last the first";
    EXPECT_EQ(Toast(), "Tavern Tune (music is off - press M)");
    fixture->Step();
    EXPECT_EQ(selector->Label()->text, "1/3");
}

TEST_F(SettingsLobby, InAMatchTheCornerButtonsOpenSettingsAndHelpClearOfTheMinimapAndCounter) {
    // Seats the player on the server, so the client learns of it some frames later and the test
    // waits for its copy.
    testsupport::SeatInMatch(fixture->Server(), 0, {&ServerRecord().GetObject()});
    ASSERT_TRUE(fixture->StepUntil([this] {
        return game::Player::LocalPlayer(Client())->GetObject().Get<game::LobbyPlayer>()->IsInMatch();
    }));
    // The menus switch as the match transition switches them.
    game::UIManager::Instance(Client())->ShowMatchMenu(true);
    game::UILobby::Instance(Client())->ShowLobbyMenu(false);
    fixture->Step();
    engine::Object& corner = *Settings().matchButtons.Get();
    ASSERT_TRUE(corner.IsActiveInHierarchy());
    const Rect buttons = ScreenRectOf(corner);
    for (const char* name : {"MatchMenu", "Visual"}) {
        // Goes through all rects and compares names, so several objects with the same name are
        // each checked.
        for (ui::RectTransform* rect : Client().FindAll<ui::RectTransform>()) {
            if (rect->GetObject().Name() != name) continue;
            EXPECT_FALSE(Overlap(buttons, ScreenRectOf(rect->GetObject()))) << name;
        }
    }
    EXPECT_FALSE(Save("settings_match_corner_x2").empty());

    // Opening one of the two panels must close the other, so the help button is clicked while the
    // settings are still open.
    Click(*corner.FindChild("MatchSettingsButton"));
    EXPECT_TRUE(Panel().IsActiveSelf());
    Click(*corner.FindChild("MatchHelpButton"));
    EXPECT_FALSE(Panel().IsActiveSelf());
    EXPECT_TRUE(Settings().helpPanel->IsActiveSelf());

    testsupport::SeatInLobby(ServerRecord().GetObject());
    ASSERT_TRUE(fixture->StepUntil([this] {
        return game::Player::LocalPlayer(Client())->GetObject().Get<game::LobbyPlayer>()->IsInLobby();
    }));
    // Looks at the object's own flag, not at the hierarchy, so a hidden parent would not be
    // enough. The test itself switches no menu on the way back.
    EXPECT_FALSE(corner.IsActiveSelf());
}

}  // namespace
