/*
 * Feeds an Input object by hand, through its own calls or through SDL events filled in field by
 * field, and reads the resulting state back. BeginFrame starts a new frame and ends what lasts one
 * frame, such as presses, releases, scroll, typed text and lifted fingers, so a frame runs in the
 * order BeginFrame, events, queries. The tests build their own Input, so nothing held in one leaks
 * into the next. The app store test works on a World instead, where the opener is installed.
 */
#include "engine/input/Input.hpp"

#include "engine/core/World.hpp"
#include "engine/input/AppStore.hpp"
#include "engine/log/Log.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine::input {
namespace {

// Seconds per frame. At the axis speed of 3 units a second, one frame moves a smoothed axis by
// 0.3.
constexpr float Frame = 0.1f;

TEST(Input, KeysAreDownForOneFrameHeldUntilReleasedThenUpForOneFrame) {
    Input input;
    input.BeginFrame(Frame);
    input.PressKey(KeyCode::Space);
    EXPECT_TRUE(input.GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(input.GetKey(KeyCode::Space));

    input.BeginFrame(Frame);
    input.PressKey(KeyCode::Space);  // a held key pressed again is not a new press
    EXPECT_FALSE(input.GetKeyDown(KeyCode::Space));
    EXPECT_TRUE(input.GetKey(KeyCode::Space));

    input.BeginFrame(Frame);
    input.ReleaseKey(KeyCode::Space);
    EXPECT_TRUE(input.GetKeyUp(KeyCode::Space));
    EXPECT_FALSE(input.GetKey(KeyCode::Space));

    input.BeginFrame(Frame);
    EXPECT_FALSE(input.GetKeyUp(KeyCode::Space));
}

TEST(Input, SdlKeyEventsMapToKeyCodesAndIgnoreRepeats) {
    Input input;
    struct Case {
        SDL_Keycode sdl;
        KeyCode key;
    };
    for (const Case& c : {Case{SDLK_w, KeyCode::W}, Case{SDLK_3, KeyCode::Alpha3}, Case{SDLK_F3, KeyCode::F3},
                          Case{SDLK_LSHIFT, KeyCode::LeftShift}, Case{SDLK_RETURN, KeyCode::Return},
                          Case{SDLK_LEFT, KeyCode::LeftArrow}}) {
        // The cases share one Input, so the trace gives the key's number to tell which of them
        // failed.
        SCOPED_TRACE(static_cast<int>(c.key));
        input.BeginFrame(Frame);
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = c.sdl;
        input.HandleSdlEvent(event);
        EXPECT_TRUE(input.GetKeyDown(c.key));
        input.BeginFrame(Frame);
        // The flag stays set for the key-up event below as well, so the repeat filter may drop
        // key-downs only; filtering releases too would leave the key stuck.
        event.key.repeat = 1;
        input.HandleSdlEvent(event);
        EXPECT_FALSE(input.GetKeyDown(c.key));
        event.type = SDL_KEYUP;
        input.HandleSdlEvent(event);
        EXPECT_TRUE(input.GetKeyUp(c.key));
    }
}

TEST(Input, LosingFocusReleasesEverythingHeld) {
    Input input;
    input.BeginFrame(Frame);
    input.PressKey(KeyCode::D);
    input.PressMouse(MouseButton::Left);
    // A second frame turns the presses into plain holds, so the releases seen below can only come
    // from the focus loss.
    input.BeginFrame(Frame);
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    input.HandleSdlEvent(event);
    EXPECT_FALSE(input.GetKey(KeyCode::D));
    EXPECT_TRUE(input.GetKeyUp(KeyCode::D));
    EXPECT_TRUE(input.GetMouseButtonUp(MouseButton::Left));
    EXPECT_EQ(input.GetAxisRaw("Horizontal"), 0.0f);
}

TEST(Input, RawAxesFollowWasdAndArrows) {
    struct Case {
        std::vector<KeyCode> held;
        float horizontal;
        float vertical;
    };
    // Opposite keys cancel, A and D giving -1 + 1 = 0, while two keys for the same direction do
    // not add up: RightArrow with D stays at 1.
    const std::vector<Case> cases{
        {{KeyCode::D}, 1.0f, 0.0f},
        {{KeyCode::LeftArrow}, -1.0f, 0.0f},
        {{KeyCode::W, KeyCode::A}, -1.0f, 1.0f},
        {{KeyCode::DownArrow}, 0.0f, -1.0f},
        {{KeyCode::A, KeyCode::D}, 0.0f, 0.0f},
        {{KeyCode::RightArrow, KeyCode::D}, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // A new Input for each case, because the keys are not released at its end.
        Input input;
        input.BeginFrame(Frame);
        for (KeyCode key : c.held) input.PressKey(key);
        EXPECT_EQ(input.GetAxisRaw("Horizontal"), c.horizontal);
        EXPECT_EQ(input.GetAxisRaw("Vertical"), c.vertical);
    }
    EXPECT_EQ(Input().GetAxisRaw("Jump"), 0.0f);
}

TEST(Input, SmoothedAxisRisesAndFallsAtThreeUnitsASecondAndSnapsOnReversal) {
    Input input;
    input.BeginFrame(Frame);
    input.PressKey(KeyCode::D);
    // The press comes after BeginFrame, yet this frame's step already counts: 3 * 0.1 = 0.3.
    EXPECT_NEAR(input.GetAxis("Horizontal"), 0.3f, 1e-5f);
    input.BeginFrame(Frame);
    EXPECT_NEAR(input.GetAxis("Horizontal"), 0.6f, 1e-5f);
    // A long frame would carry the axis to 0.6 + 3 * 0.5 = 2.1, so it has to stop at exactly 1.
    input.BeginFrame(0.5f);
    EXPECT_EQ(input.GetAxis("Horizontal"), 1.0f);

    input.BeginFrame(Frame);
    input.ReleaseKey(KeyCode::D);
    // The release also takes effect in its own frame: 1 - 0.3 = 0.7.
    EXPECT_NEAR(input.GetAxis("Horizontal"), 0.7f, 1e-5f);

    input.BeginFrame(Frame);
    input.PressKey(KeyCode::A);  // reversing drops to 0 before moving the other way
    // The remaining 0.7 is discarded and one step of 0.3 is taken from 0; without the drop the
    // axis would read 0.7 - 0.3 = 0.4.
    EXPECT_NEAR(input.GetAxis("Horizontal"), -0.3f, 1e-5f);
}

TEST(Input, ScrollWheelCountsThisFrameOnly) {
    Input input;
    input.BeginFrame(Frame);
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = 2;
    input.HandleSdlEvent(event);
    // Scroll skips the smoothing: two notches arrive in full in the frame of the event, even
    // through GetAxis.
    EXPECT_NEAR(input.GetAxis("Mouse ScrollWheel"), 2 * Input::ScrollPerNotch, 1e-6f);
    input.BeginFrame(Frame);
    EXPECT_EQ(input.GetAxisRaw("Mouse ScrollWheel"), 0.0f);
}

TEST(Input, MousePositionHasItsOriginAtTheBottomLeft) {
    Input input;
    // SDL reports the mouse in window units, while positions are read in screen pixels; the ratio
    // of the two sizes is the scale, here 2.
    input.SetWindowSize(640, 360);
    input.SetScreenSize(1280, 720);  // a high-density window: twice the pixels
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = SDL_BUTTON_RIGHT;
    event.button.x = 10;
    event.button.y = 60;
    input.BeginFrame(Frame);
    input.HandleSdlEvent(event);
    // x is 10 * 2 = 20. SDL counts y from the top, so 60 * 2 = 120 becomes 720 - 120 = 600. The
    // button event alone sets the position, with no motion event before it.
    EXPECT_EQ(input.MousePosition(), (Vec2{20.0f, 600.0f}));
    EXPECT_TRUE(input.GetMouseButtonDown(MouseButton::Right));
}

TEST(Input, FingersGetTheLowestFreeIdAndGoThroughTheirPhases) {
    Input input;
    input.BeginFrame(Frame);
    // 700 and 701 are the platform's finger numbers; fingerId is a separate small number handed
    // out from 0.
    input.FingerDown(700, {10, 10});
    input.FingerDown(701, {50, 50});
    ASSERT_EQ(input.TouchCount(), 2);
    EXPECT_EQ(input.Touches()[1].fingerId, 1);
    EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Began);

    input.BeginFrame(Frame);
    input.FingerMove(700, {15, 12});
    EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Moved);
    // The delta is the new position minus the old one: (15 - 10, 12 - 10).
    EXPECT_EQ(input.Touches()[0].deltaPosition, (Vec2{5, 2}));
    EXPECT_EQ(input.Touches()[1].phase, TouchPhase::Stationary);
    input.FingerUp(700, {15, 12});
    EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Ended);

    // The ended finger 700 leaves the list here, so finger 701 moves to index 0 but keeps id 1.
    // From now on index and fingerId differ, and code that follows a finger must go by fingerId.
    input.BeginFrame(Frame);
    ASSERT_EQ(input.TouchCount(), 1);
    input.FingerDown(702, {0, 0});
    EXPECT_EQ(input.Touches()[1].fingerId, 0);  // the id of the lifted finger is free again
    input.FingerCancel(701);
    EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Canceled);
}

TEST(Input, ATapWithinOneFrameShowsItsTouchDownBeforeItsEnd) {
    Input input;
    input.BeginFrame(Frame);
    input.FingerDown(1, {30, 40});
    // The finger is already up, but the end is held back until the next frame; otherwise code that
    // polls once a frame would never see Began.
    input.FingerUp(1, {30, 40});
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Began);
    input.BeginFrame(Frame);
    EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Ended);
    input.BeginFrame(Frame);
    EXPECT_EQ(input.TouchCount(), 0);
}

TEST(Input, MouseActsAsAFingerOnlyInForcedTouchMode) {
    Input input;
    input.BeginFrame(Frame);
    input.PressMouse(MouseButton::Left);
    EXPECT_EQ(input.TouchCount(), 0);
    // Released before touch mode is switched on, so the emulated finger below starts from a new
    // press.
    input.ReleaseMouse(MouseButton::Left);

    input.SetMouseEmulatesTouch(true);
    input.BeginFrame(Frame);
    input.MoveMouse({100, 80});
    input.PressMouse(MouseButton::Left);
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.Touches()[0].position, (Vec2{100, 80}));
    EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Began);

    input.BeginFrame(Frame);
    input.MoveMouse({120, 80});
    EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Moved);
    input.ReleaseMouse(MouseButton::Left);
    EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Ended);
    EXPECT_TRUE(input.GetMouseButtonUp(MouseButton::Left));  // the mouse itself still reports

    input.BeginFrame(Frame);
    input.PressMouse(MouseButton::Left);
    input.BeginFrame(Frame);
    input.SetMouseEmulatesTouch(false);  // leaving touch mode cancels the held emulated finger
    // The cancel shows at once, without waiting for another BeginFrame.
    EXPECT_EQ(input.Touches()[0].phase, TouchPhase::Canceled);
}

TEST(Input, SdlFingerEventsUseScreenPixelsFromTheBottomLeft) {
    Input input;
    input.SetScreenSize(2400, 1080);
    input.BeginFrame(Frame);
    SDL_Event event{};
    event.type = SDL_FINGERDOWN;
    event.tfinger.fingerId = 42;
    event.tfinger.x = 0.25f;
    event.tfinger.y = 0.25f;
    input.HandleSdlEvent(event);
    ASSERT_EQ(input.TouchCount(), 1);
    // SDL gives finger positions as fractions of the window, measured from the top left: 0.25 *
    // 2400 = 600 and (1 - 0.25) * 1080 = 810.
    EXPECT_EQ(input.Touches()[0].position, (Vec2{600.0f, 810.0f}));
}

TEST(Input, SafeAreaIsTheWholeScreenUntilSet) {
    Input input;
    input.SetScreenSize(2400, 1080);
    EXPECT_EQ(input.SafeArea(), (ScreenRect{0, 0, 2400, 1080}));
    input.SetSafeArea({88, 0, 2224, 1080});
    EXPECT_EQ(input.SafeArea(), (ScreenRect{88, 0, 2224, 1080}));
    EXPECT_EQ(input.Dpi(), 0.0f);
    // A negative density is stored as 0, the same value Dpi has before it is set.
    input.SetDpi(-3.0f);
    EXPECT_EQ(input.Dpi(), 0.0f);
}

TEST(Input, TheSystemPlatformOfThisDesktopBuildIsTheDesktop) {
    EXPECT_EQ(Input::SystemPlatform(), engine::Platform::Desktop);
}

TEST(Input, OpenUrlPassesOnlyWebAddressesToTheBrowser) {
    Input input;
    std::vector<std::string> opened;
    // The opener stands in for the browser and records what gets through, so a refused address
    // must leave the list empty.
    input.SetUrlOpener([&opened](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    // The entries break different rules: another scheme, text in front of the scheme, no host, a
    // space or line break inside. The long one has MaxUrlLength + 8 characters.
    const std::vector<std::string> refused{
        "file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/x", "-o https://example.com",
        "https://", "http:///path", "https://example.com/a b", "https://example.com/\n--x", "mailto:a@b.c",
        "https://" + std::string(Input::MaxUrlLength, 'a'), ""};
    for (const std::string& url : refused) {
        // A new sink for each address, so the count of 1 covers this refusal alone.
        log::CaptureSink sink;
        EXPECT_FALSE(input.OpenUrl(url)) << url;
        EXPECT_EQ(sink.Count("refused"), 1) << url;
    }
    EXPECT_TRUE(opened.empty());

    EXPECT_TRUE(input.OpenUrl("https://example.com/store?item=3"));
    // The scheme is matched without regard to case, and the address is passed on as written, not
    // lowercased.
    EXPECT_TRUE(input.OpenUrl("HTTP://example.com"));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.com/store?item=3", "HTTP://example.com"}));
}

TEST(AppStore, OpensOnlyWhereThePlatformInstalledAStoreThatStarts) {
    World world;
    {
        log::CaptureSink sink;
        EXPECT_FALSE(AppStore::Open(world)) << "a desktop has no store";
        EXPECT_TRUE(sink.Contains(log::Level::Warning, "no app store"));
    }
    int openings = 0;
    bool starts = false;
    // The lambda captures by reference, so changing starts later changes what the installed opener
    // answers.
    AppStore::SetOpener(world, [&] {
        ++openings;
        return starts;
    });
    {
        log::CaptureSink sink;
        EXPECT_FALSE(AppStore::Open(world));
        EXPECT_TRUE(sink.Contains(log::Level::Warning, "could not be started"));
    }
    starts = true;
    EXPECT_TRUE(AppStore::Open(world));
    // The opener ran for the failed and the successful start; the first Open came before it was
    // installed and does not count.
    EXPECT_EQ(openings, 2);
}

TEST(Input, ScreenKeyboardAndClipboardWorkWithoutAWindow) {
    Input input;
    input.OpenScreenKeyboard("name");
    EXPECT_TRUE(input.IsScreenKeyboardVisible());
    // The new text replaces the opening text "name" rather than being added to it.
    input.SetScreenKeyboardText("name2");
    EXPECT_EQ(input.ScreenKeyboardText(), "name2");
    input.CloseScreenKeyboard();
    EXPECT_FALSE(input.IsScreenKeyboardVisible());

    input.SetClipboard("room 42");
    EXPECT_EQ(input.Clipboard(), "room 42");
}

TEST(Input, TypedTextLastsOneFrame) {
    Input input;
    input.BeginFrame(Frame);
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, "é!", sizeof(event.text.text));
    input.HandleSdlEvent(event);
    input.TypeText("x");
    // Text from SDL events and from TypeText collects in one string in order of arrival, with the
    // two-byte é kept whole.
    EXPECT_EQ(input.TypedText(), "é!x");
    input.BeginFrame(Frame);
    EXPECT_TRUE(input.TypedText().empty());
}

}  // namespace
}  // namespace engine::input
