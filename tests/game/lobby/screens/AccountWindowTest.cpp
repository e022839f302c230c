/*
 * Tests the account window on a client World, from opening it to changing the password and
 * deleting the account, with a real backend giving the answers. The fixture creates the account,
 * fills the login cache, joins the server and opens the window; a test then sets field texts and
 * calls a handler or clicks a button. Handlers check input at once and either show an error or
 * send one request, during which IsBusy holds. Tests therefore read the status directly after a
 * refused call and step until the answer after a sent one.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/log/Log.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/strings/Utf8.hpp"
#include "engine/text/RichText.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/lobby/LobbyPlayer.hpp"
#include "game/lobby/UILogin.hpp"
#include "game/network/LoginCache.hpp"
#include "game/player/Player.hpp"
#include "game/ui/KeyboardAvoider.hpp"
#include "game/ui/UIAccountWindow.hpp"

#include "tests/game/lobby/screens/LobbyScreenTest.hpp"
#include "tests/game/lobby/screens/ScreenSupport.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using game::UIAccountWindow;

constexpr const char* Password = "correct horse";
constexpr const char* Name = "mira";

/// The characters a text draws, its markup read.
std::string Shown(const engine::ui::Text& text) {
    // Code points are gathered first and encoded once, so characters outside ASCII come back
    // whole. Tags that the parser reads are gone from the result, while markup shown as plain text
    // stays in it.
    std::u32string drawn;
    for (const engine::text::StyledChar& styled : engine::text::ParseRichText(text.text, {})) {
        drawn.push_back(styled.codePoint);
    }
    return engine::strings::EncodeUtf8(drawn);
}

TEST(AccountWindowErrorText, NoAnswerShortPlainBodiesAndTheFallback) {
    struct Case {
        long status;
        std::string body;
        std::string shown;
    };
    const std::string fallback = "Password could not be changed.";
    // Status 0 means that no answer came, so the body is ignored. Otherwise the body is trimmed
    // and freed from its quotes, and shown if something is left, it does not look like JSON or
    // HTML, and it is short: 89 characters pass and 90 give the fallback.
    const std::vector<Case> cases{
        {0, "Wrong name or password.", "No connection. Please try again."},
        {403, "Current password is wrong.", "Current password is wrong."},
        {400, "  \"Both passwords required.\"\n", "Both passwords required."},
        {400, "", fallback},
        {400, " \t\n", fallback},
        {400, "\"\"", fallback},
        {500, "  {\"error\":\"x\"}", fallback},
        {502, "<html>Bad gateway</html>", fallback},
        {429, std::string(89, 'a'), std::string(89, 'a')},
        {429, std::string(90, 'a'), fallback},
        {401, "<b>bold</b> said the backend", fallback},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UIAccountWindow::ErrorText(c.status, c.body, fallback), c.shown) << c.status << " " << c.body;
    }
}

TEST(AccountWindowCreate, WithoutALoginScreenNothingIsBuiltAndTheFaultIsLogged) {
    engine::log::CaptureSink log;
    // An empty World has no login field to copy, and the window needs one as its template. Open
    // must leave no canvas behind, so that no half-built window is found later.
    engine::World world;
    UIAccountWindow::Open(world);
    EXPECT_EQ(UIAccountWindow::Instance(world), nullptr);
    EXPECT_FALSE(UIAccountWindow::IsOpen(world));
    EXPECT_TRUE(log.Contains(engine::log::Level::Error, "[Account] Login-Feld als Vorlage nicht gefunden."));
    EXPECT_EQ(world.Find("AccountCanvas"), nullptr);
}

/// The lobby scene's screens on one offscreen client at 640 × 360 × 2, logged in as "mira" against
/// a real backend and server World; the account window open.
class AccountWindow : public screentest::LobbyScreenTest {
protected:
    void SetUp() override {
        LobbyScreenTest::SetUp();
        // An ASSERT that fails inside a called function ends just that function. SetUp therefore
        // asks after each helper whether one failed, and stops before it uses a login or a client
        // that is not there.
        if (HasFatalFailure()) return;
        game::dto::TokenResponse login;
        CreateAccount(Name, Password, login);
        if (HasFatalFailure()) return;
        game::LoginCache& cache = game::LoginCache::Of(Client());
        cache.cachedLogin = login;
        cache.loggedInUsername = Name;
        Join(login);
        if (HasFatalFailure()) return;
        UIAccountWindow::Open(Client());
        ASSERT_NE(UIAccountWindow::Instance(Client()), nullptr);
        fixture->Step();
    }
    UIAccountWindow& Window() { return *UIAccountWindow::Instance(Client()); }
    std::string StatusText() { return Window().Status().text; }
    void Type(engine::ui::InputField& field, const std::string& text) { field.SetTextWithoutNotify(text); }
    void Click(engine::Object& object) {
        screentest::ClickAt(Client(), screentest::CentreOf(object));
        fixture->Step();
    }
    engine::Object& Button(const char* name) { return *Window().Window().FindChild(name); }
    /// Until the window's request is answered.
    bool Settled() {
        return fixture->StepUntil([this] { return !Window().IsBusy(); });
    }
    game::LobbyPlayer& ServerRecord() {
        // The client and the server hold separate objects for one player. The net id they share
        // leads from the client's local player to the server's record, which is the one to write
        // to, as changes travel from there to the client.
        const auto netId = fixture->ClientManager(0).Client().LocalPlayer()->NetId();
        return *fixture->ServerManager().Server().FindIdentity(netId)->GetObject().Get<game::LobbyPlayer>();
    }
};

TEST_F(AccountWindow, ThePasswordChecksComeInOrderBeforeAnythingIsSent) {
    struct Case {
        const char* current;
        const char* wanted;
        const char* repeated;
        const char* shown;
    };
    // The first row breaks several rules at once, which pins the order: empty current or new
    // password, then length, then equality. With nothing current, "1234567" of 7 characters and a
    // different repeat, the message is still the one about empty fields. Texts are compared with
    // their spaces, so "12345678 " differs from "12345678".
    const Case cases[] = {
        {"", "1234567", "x", "Please fill in all password fields."},  // empty current before the length
        {"old", "", "", "Please fill in all password fields."},
        {"old", "1234567", "1234567", "New password: 8 to 64 characters."},
        {"old", "12345678", "12345679", "The new passwords do not match."},
        {"old", "12345678", "", "The new passwords do not match."},  // an empty repeat is a mismatch
        {"old", "12345678 ", "12345678", "The new passwords do not match."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        Type(Window().OldPassword(), c.current);
        Type(Window().NewPassword(), c.wanted);
        Type(Window().NewPassword2(), c.repeated);
        Window().OnSavePassword();
        EXPECT_FALSE(Window().IsBusy());
        EXPECT_EQ(StatusText(), c.shown);
        EXPECT_EQ(Window().Status().color, UIAccountWindow::RedColor);
    }
    // 65 characters go in and 64 stay: the limit applies to text set from code as well.
    Type(Window().NewPassword(), std::string(65, 'p'));
    EXPECT_EQ(Window().NewPassword().GetText().size(), 64u) << "the field holds no more than the backend takes";
}

TEST_F(AccountWindow, AWrongCurrentPasswordShowsTheBackendsTextAndKeepsWhatWasTyped) {
    Type(Window().OldPassword(), "not my password");
    Type(Window().NewPassword(), "brand new one");
    Type(Window().NewPassword2(), "brand new one");
    Window().OnSavePassword();
    EXPECT_TRUE(Window().IsBusy());
    EXPECT_EQ(StatusText(), "Saving...");
    Window().OnSavePassword();  // one request in flight at most
    ASSERT_TRUE(Settled());
    EXPECT_EQ(StatusText(), "Current password is wrong.");
    EXPECT_EQ(Window().Status().color, UIAccountWindow::RedColor);
    EXPECT_EQ(Window().OldPassword().GetText(), "not my password");
    EXPECT_EQ(Window().NewPassword2().GetText(), "brand new one");
    EXPECT_EQ(Window().OldPassword().DisplayedText(), std::string(15, '*')) << "the fields mask their input";
    EXPECT_FALSE(Save("account_window_error_x2").empty());
}

TEST_F(AccountWindow, AChangedPasswordWithSpacesAroundItIsTheOneTheDeletionThenNeeds) {
    // With its spaces this has 14 characters, within the 8 to 64 allowed. If just the change or
    // just the deletion trimmed it, the two would no longer match.
    const std::string wanted = "  spaced out  ";
    Type(Window().DeletePassword(), "kept");
    Type(Window().OldPassword(), Password);
    Type(Window().NewPassword(), wanted);
    Type(Window().NewPassword2(), wanted);
    Click(Button("SavePassword"));
    ASSERT_TRUE(Window().IsBusy());
    ASSERT_TRUE(Settled());
    EXPECT_EQ(StatusText(), "Password changed.");
    EXPECT_EQ(Window().Status().color, UIAccountWindow::GreenColor);
    for (engine::ui::InputField* field :
         {&Window().OldPassword(), &Window().NewPassword(), &Window().NewPassword2()}) {
        EXPECT_TRUE(field->GetText().empty());
    }
    EXPECT_EQ(Window().DeletePassword().GetText(), "kept");

    // The old password no longer deletes the account; the new one, spaces and all, does.
    Type(Window().DeletePassword(), Password);
    // The first call arms the deletion and the second sends it. No time is stepped between them,
    // so the arming cannot run out.
    Window().OnDelete();
    Window().OnDelete();
    ASSERT_TRUE(Settled());
    EXPECT_EQ(StatusText(), "Wrong name or password.");
    EXPECT_FALSE(Window().IsConfirmArmed()) << "a new deletion takes two taps again";
    Type(Window().DeletePassword(), wanted);
    Window().OnDelete();
    Window().OnDelete();
    ASSERT_TRUE(fixture->StepUntil([this] { return StatusText() == UIAccountWindow::DeletedText; }));
}

TEST_F(AccountWindow, OneTapArmsTheDeletionForFourSecondsAndTwoTapsDeleteAndLogOut) {
    Window().OnDelete();
    EXPECT_EQ(StatusText(), "Enter your password to delete the account.");
    EXPECT_FALSE(Window().IsConfirmArmed());

    Type(Window().DeletePassword(), Password);
    Click(Button("DeleteAccount"));
    EXPECT_EQ(Window().DeleteLabel().text, "TAP AGAIN TO DELETE");
    EXPECT_EQ(StatusText(), "This cannot be undone!");
    EXPECT_EQ(Window().Status().color, UIAccountWindow::RedColor);
    EXPECT_FALSE(Save("account_window_armed_x2").empty());
    // Longer than the 4 s that an armed deletion lasts. It has to run out by itself and put the
    // label back.
    fixture->Step(50, 0.1);  // 5 s
    EXPECT_FALSE(Window().IsConfirmArmed());
    EXPECT_EQ(Window().DeleteLabel().text, "DELETE ACCOUNT");
    EXPECT_FALSE(Window().IsBusy()) << "nothing was sent";

    Click(Button("DeleteAccount"));
    // 1 s between the taps keeps the second within the 4 s, so it confirms, where the tap after
    // the long pause armed anew.
    fixture->Step(10, 0.1);
    Click(Button("DeleteAccount"));
    EXPECT_TRUE(Window().IsBusy());
    ASSERT_TRUE(fixture->StepUntil([this] { return StatusText() == UIAccountWindow::DeletedText; }));
    EXPECT_EQ(Window().Status().color, UIAccountWindow::GreenColor);
    // Times are taken from the fixture's clock when a change is first seen, so they can be late by
    // a frame; the tolerances allow for that.
    const double answered = fixture->Now();
    ASSERT_TRUE(fixture->StepUntil([this] { return !UIAccountWindow::IsOpen(Client()); }));
    EXPECT_NEAR(fixture->Now() - answered, UIAccountWindow::DeletedCloseSeconds, 0.05);
    const double closed = fixture->Now();
    game::UILogin* login = Client().FindFirst<game::UILogin>(true);
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(fixture->StepUntil([&] { return login->messageText->text == UIAccountWindow::DeletedText; }, 400));
    EXPECT_NEAR(fixture->Now() - closed, UIAccountWindow::DeletedMessageSeconds, 0.1);
    EXPECT_TRUE(fixture->StepUntil([this] { return game::Player::LocalPlayer(Client()) == nullptr; }))
        << "the deletion logs the player out";
    EXPECT_FALSE(testsupport::LoginToBackend(backend.BaseUrl(), Name, Password)) << "the account is gone";
}

TEST_F(AccountWindow, InAMatchTheDeletionIsRefusedBeforeThePasswordIsAskedFor) {
    // Match id 0 is a real match, not the absence of one. It is set on the server and the test
    // waits for the client's copy, because the window decides on the client.
    ServerRecord().currentMatchId = 0;
    auto* local = game::Player::LocalPlayer(Client());
    ASSERT_TRUE(fixture->StepUntil([&] { return local->GetObject().Get<game::LobbyPlayer>()->IsInMatch(); }));
    Window().OnDelete();
    EXPECT_EQ(StatusText(), "Please leave the match first.");
    EXPECT_FALSE(Window().IsConfirmArmed());
}

TEST_F(AccountWindow, TheNameShownIsTheCachedLoginsThenTheTypedOneAndItsMarkupStaysText) {
    struct Case {
        const char* cachedName;
        bool hasCachedLogin;
        const char* typedName;
        const char* shownName;
    };
    // A non-empty token is what makes the cached login count. Then its player name is used even if
    // empty, giving "?"; without a token the typed name is used, and "?" again if that is empty
    // too. Tags in a name are to appear as typed.
    const Case cases[] = {
        {"Mira", true, "mira", "Mira"},
        {"", true, "mira", "?"},  // a cached login wins even without a name
        {"", false, "mira", "mira"},
        {"", false, "", "?"},
        {"<b>Rook</b>", true, "", "<b>Rook</b>"},
    };
    game::LoginCache& cache = game::LoginCache::Of(Client());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shownName);
        cache.cachedLogin.playerName = c.cachedName;
        cache.cachedLogin.token = c.hasCachedLogin ? "token" : "";
        cache.loggedInUsername = c.typedName;
        Window().Hide();
        UIAccountWindow::Open(Client());
        EXPECT_EQ(Shown(Window().Who()), std::string("Logged in as ") + c.shownName);
        // The last drawn character belongs to the name, so its colour is the name's colour. Both
        // sides are turned into Color32, which avoids comparing floats that went through markup.
        EXPECT_EQ(engine::Color32::FromColor(engine::text::ParseRichText(Window().Who().text, {}).back().style.color),
                  engine::Color32::FromColor(UIAccountWindow::GoldColor));
    }
}

TEST_F(AccountWindow, EscapeClosesEvenWhileTypingAndReopeningEmptiesTheFields) {
    Type(Window().DeletePassword(), "secret");
    Window().OldPassword().ActivateInputField();
    auto& input = Client().Service<engine::input::Input>();
    // The key press belongs to the frame it is reported in, so it comes after BeginFrame and
    // before the step. The release goes into a new frame, to leave no key held for what follows.
    input.BeginFrame(0.02f);
    input.PressKey(engine::input::KeyCode::Escape);
    fixture->Step();
    input.BeginFrame(0.02f);
    input.ReleaseKey(engine::input::KeyCode::Escape);
    EXPECT_FALSE(UIAccountWindow::IsOpen(Client()));
    EXPECT_FALSE(Window().Backdrop().IsActiveSelf());

    UIAccountWindow::Open(Client());
    EXPECT_TRUE(Window().DeletePassword().GetText().empty());
    screentest::ClickAt(Client(), {4.0f, 4.0f});
    fixture->Step();
    EXPECT_FALSE(UIAccountWindow::IsOpen(Client())) << "a click beside the window closes it";
}

TEST_F(AccountWindow, ThePasswordFieldsLiftTheWindowAndKeepTheirButtonInView) {
    const auto* save = &engine::ui::RectOf(Button("SavePassword"));
    const auto* remove = &engine::ui::RectOf(Button("DeleteAccount"));
    for (engine::ui::InputField* field : {&Window().OldPassword(), &Window().NewPassword(), &Window().NewPassword2(),
                                          &Window().DeletePassword()}) {
        const game::KeyboardAvoider::Rule* rule = game::KeyboardAvoider::RuleOf(*field);
        ASSERT_NE(rule, nullptr);
        // For each field the whole window is what moves, and the button that belongs to the field
        // is what must stay in view: the delete button for the deletion password, the save button
        // for the other three.
        EXPECT_EQ(rule->move.Get(), &engine::ui::RectOf(Window().Window()));
        EXPECT_EQ(rule->keepVisible.Get(), field == &Window().DeletePassword() ? remove : save);
        EXPECT_EQ(field->characterLimit, 64);
    }
}

}  // namespace
