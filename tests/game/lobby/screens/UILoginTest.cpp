/*
 * Tests the login screen in a World of its own, with no server, backend or login behind it.
 * LoginScreenWorld builds the lobby scene's screens for a platform and scale, collects the
 * addresses the screen wants to open, and moves time forward by hand. The tests send clicks, keys
 * and text, step a frame so that the screen reacts, and then compare widgets, focus and layout.
 * Platform and leftover field contents must be in place before the first frame, so they go in
 * through the constructor.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/ContentSizeFitter.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/VerticalLayoutGroup.hpp"
#include "game/lobby/LegalLinks.hpp"
#include "game/lobby/UILogin.hpp"
#include "game/network/BackendConfig.hpp"
#include "game/scenes/LobbyScreens.hpp"

#include "tests/game/lobby/screens/ScreenSupport.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::input::KeyCode;
using game::UILogin;

// Nothing has to listen here: the address serves as the start of the page links, which are
// recorded and not opened.
constexpr const char* BaseUrl = "http://127.0.0.1:18080";

/// The lobby scene's screens on an offscreen 640 × 360 reference screen drawn at `scale`.
class LoginScreenWorld {
public:
    /// `beforeFirstFrame` may change the built screens before their first frame.
    explicit LoginScreenWorld(int scale, engine::Platform platform = engine::Platform::Desktop,
                              const std::function<void(game::LobbyScreenObjects&)>& beforeFirstFrame = {}) {
        // Set before the screens are built, because the platform decides which parts exist, such
        // as the quit button.
        world.app.platform = platform;
        // May be null when no target could be opened; Save copes with that, and the scale test
        // asserts it.
        renderer = screentest::OpenScreen(world, scale);
        game::BackendConfig::Of(world).SetBaseUrl(BaseUrl);
        screens = game::LobbyScreens::Build(world);
        // Runs between building and the first frame, so a test can prepare a state that the
        // screen's own start then has to deal with.
        if (beforeFirstFrame) beforeFirstFrame(screens);
        // Takes the place of opening a browser: the address is stored and reported as opened. The
        // lambda keeps a pointer to this object, so the object must stay where it was created.
        input().SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        Step();
    }

    /// Frames of the hand-driven clock; the frame's key presses end after it.
    void Step(int frames = 1, double deltaSeconds = 0.02) {
        // The World steps first and the input frame moves on afterwards, so a key pressed before
        // the call is seen as newly pressed in one frame only, even when several are run.
        for (int i = 0; i < frames; ++i) {
            world.Step(deltaSeconds);
            input().BeginFrame(static_cast<float>(deltaSeconds));
        }
    }
    void PressTab(bool isShiftHeld = false) {
        // Shift goes down before Tab and both are held during the frame, so the screen sees them
        // together. Both are let go afterwards, ready for the next press.
        if (isShiftHeld) input().PressKey(KeyCode::LeftShift);
        input().PressKey(KeyCode::Tab);
        Step();
        input().ReleaseKey(KeyCode::Tab);
        input().ReleaseKey(KeyCode::LeftShift);
    }
    // The click goes to the middle of the object and is handled within the one step, so the object
    // must be laid out by then.
    void Click(engine::Object& object) {
        screentest::ClickAt(world, screentest::CentreOf(object));
        Step();
    }

    [[nodiscard]] engine::input::Input& input() { return world.Service<engine::input::Input>(); }
    [[nodiscard]] UILogin& Login() { return *screens.login; }
    [[nodiscard]] engine::Object& Panel() { return *Login().loginPanel.Get(); }
    // Gives null for a missing part, which the iOS test uses to show that there is no quit button.
    [[nodiscard]] engine::Object* Part(std::string_view name) { return Panel().FindDescendant(name); }
    [[nodiscard]] engine::Object* Selected() const {
        // The const_cast lets a const method ask the event system; the World is not changed by it.
        return engine::ui::EventSystem::For(const_cast<engine::World&>(world)).CurrentSelectedGameObject();
    }
    [[nodiscard]] std::string Save(std::string_view name) {
        // Without a renderer the path is empty, so the check at the call fails instead of the test
        // crashing.
        return renderer ? screentest::SaveScreen(*renderer, name) : std::string();
    }

    engine::World world;
    // Points to the target opened for the World and is not freed here.
    engine::Renderer* renderer = nullptr;
    game::LobbyScreenObjects screens;
    std::vector<std::string> opened;
};

// The parameter is the scale, so the same layout is checked at more than one pixel size.
class LoginScreenAtScale : public ::testing::TestWithParam<int> {};

TEST_P(LoginScreenAtScale, ShowsTheBoxWithItsNamedPartsVersionQuitButtonAndLegalLinks) {
    const int scale = GetParam();
    LoginScreenWorld screen(scale);
    ASSERT_NE(screen.renderer, nullptr);
    ASSERT_NE(screen.screens.login, nullptr);
    screen.Step(2);
    EXPECT_FALSE(screen.Save("login_640x360_x" + std::to_string(scale)).empty());

    const auto* canvas = screen.Panel().GetInParent<engine::ui::Canvas>();
    ASSERT_NE(canvas, nullptr);
    // The canvas scales by the same factor as the target, so positions and sizes below are in
    // reference units and hold for both scales.
    EXPECT_FLOAT_EQ(canvas->RootCanvas().ScaleFactor(), static_cast<float>(scale));
    for (const char* name : {"UIK_LoginHeader", "orText", "CreateAccButton", "UIK_QuitButton", "UIK_Legal"}) {
        EXPECT_NE(screen.Part(name), nullptr) << name;
    }
    // The box is found once and kept at its own size on a desktop.
    ASSERT_NE(screen.Login().LoginWindow(), nullptr);
    EXPECT_EQ(screen.Login().LoginWindow()->GetObject().Name(), "UIK_LoginBox");
    EXPECT_FLOAT_EQ(screen.Login().AppliedLoginScale(), 1.0f);
    EXPECT_EQ(screen.Login().versionText->text, "Version " + screen.world.app.version);
    // The host button is expected in development builds only, so the check follows the build's own
    // constant.
    EXPECT_EQ(screen.Login().hostButton->GetObject().IsActiveSelf(), engine::AppInfo::IsDevelopmentEnvironment);
    EXPECT_TRUE(screen.Panel().IsActiveSelf());
    EXPECT_FALSE(screen.Login().lobbyPanel->IsActiveSelf());

    engine::Object& quit = *screen.Part("UIK_QuitButton");
    const auto& quitRect = engine::ui::RectOf(quit);
    // Anchor and pivot both sit in the upper right corner, so the offset of -8, -8 is the gap
    // between the button's corner and the panel's.
    EXPECT_EQ(quitRect.AnchorMin(), (engine::Vec2{1.0f, 1.0f}));
    EXPECT_EQ(quitRect.Pivot(), (engine::Vec2{1.0f, 1.0f}));
    EXPECT_EQ(quitRect.AnchoredPosition(), (engine::Vec2{-8.0f, -8.0f}));
    EXPECT_EQ(quitRect.SizeDelta(), (engine::Vec2{26.0f, 26.0f}));
    ASSERT_NE(quit.FindChild("Icon"), nullptr);
    // The icon lies over the button and must not catch the pointer, so that the button itself gets
    // the click.
    EXPECT_FALSE(quit.FindChild("Icon")->Get<engine::ui::Image>()->raycastTarget);
    EXPECT_EQ(quit.Get<engine::ui::Button>()->transition, engine::ui::Selectable::Transition::SpriteSwap);

    engine::Object& legal = *screen.Part("UIK_Legal");
    EXPECT_EQ(engine::ui::RectOf(legal).AnchoredPosition(), (engine::Vec2{8.0f, 6.0f}));
    std::vector<std::string> texts;
    for (engine::Object* child : legal.Children()) texts.push_back(child->Get<engine::ui::Text>()->text);
    // The order matters beyond the wording: the links are children 1 and 3, and the link test
    // clicks them by these numbers.
    EXPECT_EQ(texts, (std::vector<std::string>{"By logging in you agree to the", "<u>TERMS OF USE</u>", "and",
                                               "<u>PRIVACY POLICY</u>"}));
    EXPECT_EQ(legal.Children()[1]->Get<engine::ui::Text>()->color, game::LegalLinks::LinkColor);
    EXPECT_EQ(legal.Children()[2]->Get<engine::ui::Text>()->color, game::LegalLinks::MutedColor);
}

// Runs the test at 1280 × 720 and 1920 × 1080; the scale is part of the screenshot's name, so the
// pictures do not overwrite each other.
INSTANTIATE_TEST_SUITE_P(Scales, LoginScreenAtScale, ::testing::Values(2, 3));

TEST(UILoginScreen, LegalLinksAndTheAccountButtonOpenTheBackendPages) {
    LoginScreenWorld screen(2);
    engine::Object& legal = *screen.Part("UIK_Legal");
    screen.Click(*legal.Children()[1]);
    screen.Click(*legal.Children()[3]);
    // The link's hit area reaches 7 units above its text: 5 units (10 pixels at ×2) still hit it.
    const auto corners = engine::ui::RectOf(*legal.Children()[1]).WorldCorners();
    // Corners 0 and 2 are opposite and give the middle in x, while corner 1 gives the upper edge,
    // with y growing upwards.
    screentest::ClickAt(screen.world, {(corners[0].x + corners[2].x) / 2.0f, corners[1].y + 10.0f});
    screen.Step();
    screen.Click(*screen.Part("CreateAccButton"));
    // Four clicks give four entries in order. The terms page appears twice, the second time from
    // the click above its text.
    EXPECT_EQ(screen.opened, (std::vector<std::string>{std::string(BaseUrl) + "/terms.html",
                                                       std::string(BaseUrl) + "/privacy.html",
                                                       std::string(BaseUrl) + "/terms.html",
                                                       std::string(BaseUrl) + "/register.html"}));
}

TEST(UILoginScreen, TabMovesTheFocusAndActivatesTheFields) {
    LoginScreenWorld screen(2);
    UILogin& login = screen.Login();
    engine::Object& name = login.nameInput->GetObject();
    engine::Object& password = login.passwordInput->GetObject();
    engine::Object& join = login.joinButton->GetObject();
    engine::Object& host = login.hostButton->GetObject();
    // The Tab order is name, password, host, join and then round again, with host left out when it
    // is hidden. The expectations below branch on this.
    const bool isHostShown = engine::AppInfo::IsDevelopmentEnvironment;

    screen.PressTab();  // nothing selected: no change
    EXPECT_EQ(screen.Selected(), nullptr);

    screen.Click(name);
    ASSERT_EQ(screen.Selected(), &name);
    // The text names no field; it goes to whichever one has the focus, here the name that was just
    // clicked.
    engine::ui::EventSystem::For(screen.world).SendText("alice");
    screen.Step();
    screen.PressTab();
    EXPECT_EQ(screen.Selected(), &password);
    // Being selected is not enough: the field must also take typing, which the next text relies
    // on.
    EXPECT_TRUE(login.passwordInput->IsFocused());
    engine::ui::EventSystem::For(screen.world).SendText("pw");
    screen.Step();
    EXPECT_EQ(login.NameText(), "alice");
    EXPECT_EQ(login.PasswordText(), "pw");
    // Two characters typed, two stars shown, while PasswordText still gives the real text.
    EXPECT_EQ(login.passwordInput->DisplayedText(), "**");

    screen.PressTab();
    EXPECT_EQ(screen.Selected(), isHostShown ? &host : &join);
    screen.PressTab(true);
    EXPECT_EQ(screen.Selected(), &password);
    screen.PressTab(true);
    EXPECT_EQ(screen.Selected(), &name);
    EXPECT_TRUE(login.nameInput->IsFocused());
    // Going back from the first field wraps to the last one, the join button.
    screen.PressTab(true);
    EXPECT_EQ(screen.Selected(), &join);
    screen.PressTab(true);
    EXPECT_EQ(screen.Selected(), isHostShown ? &host : &password);
}

TEST(UILoginScreen, ConnectingLineCyclesOverGameTimeUntilAMessageReplacesIt) {
    LoginScreenWorld screen(2);
    UILogin& login = screen.Login();
    engine::ui::Text& line = *login.messageText.Get();
    EXPECT_FALSE(line.GetObject().IsActiveSelf());

    login.ShowConnecting();
    EXPECT_TRUE(line.GetObject().IsActiveSelf());
    std::vector<std::string> seen;
    // Sampled in the middle of each 0.4 s step of the hand-driven clock.
    screen.Step(4, 0.05);
    // The samples fall at 0.2, 0.6, 1.0, 1.4 and 1.8 s. With a new text every 0.4 s they catch
    // zero, one, two and three full stops, and then zero again.
    for (int step = 0; step < 5; ++step) {
        seen.push_back(line.text);
        // The third sample, at 1.0 s, shows two full stops.
        if (step == 2) {
            EXPECT_FALSE(screen.Save("login_connecting_x2").empty());
        }
        screen.Step(8, 0.05);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Connecting to server", "Connecting to server.",
                                              "Connecting to server..", "Connecting to server...",
                                              "Connecting to server"}));

    login.ShowMessage("Wrong name or password.");
    EXPECT_FALSE(login.IsConnecting());
    // Two seconds is longer than a full cycle of 1.6 s, so a cycle still running would have
    // overwritten the message.
    screen.Step(40, 0.05);
    EXPECT_EQ(line.text, "Wrong name or password.");
    EXPECT_TRUE(line.GetObject().IsActiveSelf());
    EXPECT_FALSE(screen.Save("login_message_x2").empty());

    // A second start restarts the cycle from no full stop.
    login.ShowConnecting();
    // Half a second is past the first change at 0.4 s, so a full stop has been added by now and
    // the restart has something to clear.
    screen.Step(10, 0.05);
    login.ShowConnecting();
    EXPECT_EQ(line.text, "Connecting to server");
    // Must both end the cycle and hide the line; checking one alone would miss a cycle running on
    // unseen.
    login.HideMessage();
    EXPECT_FALSE(login.IsConnecting());
    EXPECT_FALSE(line.GetObject().IsActiveSelf());
}

TEST(UILoginScreen, AMessageOfSeveralLinesPushesTheButtonsDownInsteadOfRunningIntoThem) {
    LoginScreenWorld screen(2);
    screen.Login().ShowMessage("No connection to the server.\nPlease check your internet and try again.");
    // Gives the layout two frames to grow the line and move what is below it before anything is
    // measured.
    screen.Step(2);
    EXPECT_FALSE(screen.Save("login_message_long_x2").empty());

    const engine::ui::Text& line = *screen.Login().messageText.Get();
    const auto& lineRect = engine::ui::RectOf(const_cast<engine::Object&>(line.GetObject()));
    const engine::Rect drawn = line.TextBounds();
    const engine::Rect box = lineRect.GetRect();
    // Compares the glyphs with the line's own rect in local units, with half a unit allowed at top
    // and bottom. Only the height is of interest here.
    EXPECT_GE(drawn.y, box.y - 0.5f);
    EXPECT_LE(drawn.Max().y, box.Max().y + 0.5f) << "the text runs out of its line";
    // Brings an object's rect to screen coordinates, since the message and the button each have
    // their own local space and could not be compared otherwise.
    const auto screenOf = [](engine::Object& object) {
        const auto& rect = engine::ui::RectOf(object);
        const engine::Rect local = rect.GetRect();
        return engine::Rect::FromMinMax(rect.LocalToScreen(local.Min()), rect.LocalToScreen(local.Max()));
    };
    const engine::Rect message = screenOf(const_cast<engine::Object&>(line.GetObject()));
    const engine::Rect join = screenOf(screen.Login().joinButton->GetObject());
    EXPECT_FALSE(message.Overlaps(join)) << "the message line reaches the join button";
}

TEST(UILoginScreen, LobbyAndLoginPanelsReplaceEachOther) {
    LoginScreenWorld screen(2);
    UILogin& login = screen.Login();
    // Both panels are checked after each call, so showing both at once or hiding both would fail.
    login.ShowLobby();
    EXPECT_FALSE(login.loginPanel->IsActiveSelf());
    EXPECT_TRUE(login.lobbyPanel->IsActiveSelf());
    login.ShowLogin();
    EXPECT_TRUE(login.loginPanel->IsActiveSelf());
    EXPECT_FALSE(login.lobbyPanel->IsActiveSelf());
}

TEST(UILoginScreen, FieldsStartEmptyAndInactiveWithNothingSelected) {
    // Whatever the scene left in the fields, the login session starts from clean ones.
    LoginScreenWorld screen(2, engine::Platform::Desktop, [](game::LobbyScreenObjects& screens) {
        // These leftovers are written after the screens are built and before the first frame, so
        // the screen has to clear them when it starts.
        engine::ui::InputField& name = *screens.login->nameInput.Get();
        name.SetText("left over");
        screens.login->passwordInput->SetText("left over");
        // Selects the field as well, so the test covers a focus left behind and not just old text.
        engine::ui::EventSystem::For(name.GetWorld()).SetSelectedGameObject(&name.GetObject());
    });
    UILogin& login = screen.Login();
    EXPECT_EQ(login.NameText(), "");
    EXPECT_EQ(login.PasswordText(), "");
    EXPECT_FALSE(login.nameInput->IsFocused());
    EXPECT_FALSE(login.passwordInput->IsFocused());
    EXPECT_EQ(screen.Selected(), nullptr);
}

TEST(UILoginScreen, OnPhonesTheBoxScalesAndCompactsWhileAFieldTypes) {
    LoginScreenWorld screen(3, engine::Platform::Android);
    UILogin& login = screen.Login();
    ASSERT_NE(login.LoginWindow(), nullptr);
    engine::Object& box = login.LoginWindow()->GetObject();
    // Kept to compare with the height of the compact form later.
    const float height = login.LoginWindow()->Size().y;
    // A box up to 255 high reaches at most 340 at the factor of 4/3, which still fits the 360 of
    // the reference screen.
    ASSERT_LE(height, 255.0f);
    EXPECT_FLOAT_EQ(login.AppliedLoginScale(), 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(box.LocalScale().x, 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(box.LocalScale().y, 4.0f / 3.0f);
    auto& layout = *box.Get<engine::ui::VerticalLayoutGroup>();
    // Read before a field has the focus, as this is the value that has to come back at the end.
    const int normalPadding = layout.padding.top;
    ASSERT_GT(normalPadding, 11);
    EXPECT_FALSE(screen.Save("login_phone_x3").empty());

    screen.Click(login.nameInput->GetObject());
    // The click has already run one frame; the second gives the form time to react to the focus
    // and lay itself out again.
    screen.Step();
    EXPECT_TRUE(login.IsCompact());
    for (const char* name : {"UIK_LoginHeader", "orText", "CreateAccButton"}) {
        EXPECT_FALSE(box.FindChild(name)->IsActiveSelf()) << name;
    }
    EXPECT_EQ(layout.padding.top, UILogin::CompactTopPadding);
    // The hidden parts and the smaller padding must really make the box lower, not just change its
    // settings.
    EXPECT_LT(login.LoginWindow()->Size().y, height);
    EXPECT_FALSE(screen.Save("login_compact_x3").empty());

    // Submitting the name moves on to the password field; the form stays compact.
    login.nameInput->SendKey(KeyCode::Return);
    screen.Step();
    EXPECT_EQ(screen.Selected(), &login.passwordInput->GetObject());
    EXPECT_TRUE(login.passwordInput->IsFocused());
    // The focus passes from one field to the other, and the form must not fall back to its full
    // size in between.
    EXPECT_TRUE(login.IsCompact());

    // With nothing selected no field is typing, so the hidden parts must return along with the old
    // padding.
    engine::ui::EventSystem::For(screen.world).SetSelectedGameObject(nullptr);
    screen.Step();
    EXPECT_FALSE(login.IsCompact());
    for (const char* name : {"UIK_LoginHeader", "orText", "CreateAccButton"}) {
        EXPECT_TRUE(box.FindChild(name)->IsActiveSelf()) << name;
    }
    EXPECT_EQ(layout.padding.top, normalPadding);
}

TEST(UILoginScreen, ABoxTooWideIsNoLoginBoxSoItNeitherScalesNorCompacts) {
    engine::Object* box = nullptr;
    LoginScreenWorld screen(3, engine::Platform::Android, [&box](game::LobbyScreenObjects& screens) {
        box = screens.login->loginPanel->FindChild("UIK_LoginBox");
        // The fitter sets the size from the contents, so it has to be off before a fixed size can
        // last.
        box->Get<engine::ui::ContentSizeFitter>()->SetEnabled(false);
        // At 520 units wide the box is no longer accepted as the login box, which the null
        // LoginWindow below confirms.
        engine::ui::RectOf(*box).SetSizeDelta({520.0f, 300.0f});
    });
    ASSERT_NE(box, nullptr);
    UILogin& login = screen.Login();
    EXPECT_EQ(login.LoginWindow(), nullptr);
    screen.Click(login.nameInput->GetObject());
    screen.Step();
    // Shows that the click did reach the field, so the form stays as it is because of the width
    // and not for want of focus.
    EXPECT_TRUE(login.nameInput->IsFocused());
    EXPECT_FALSE(login.IsCompact());
    EXPECT_TRUE(box->FindChild("UIK_LoginHeader")->IsActiveSelf());
    // Stays at 1 on Android, where an accepted box is enlarged to 4/3.
    EXPECT_FLOAT_EQ(box->LocalScale().x, 1.0f);
}

TEST(UILoginScreen, OnIosThereIsNoQuitButton) {
    LoginScreenWorld screen(2, engine::Platform::IOS);
    EXPECT_EQ(screen.Part("UIK_QuitButton"), nullptr);
    // The legal line is still there, so the missing button is not the result of a panel that was
    // not built.
    EXPECT_NE(screen.Part("UIK_Legal"), nullptr);
}

}  // namespace
