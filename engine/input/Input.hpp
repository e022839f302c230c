#pragma once

#include "engine/core/AppInfo.hpp"
#include "engine/input/KeyCode.hpp"
#include "engine/input/Touch.hpp"
#include "engine/math/Vector.hpp"

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

union SDL_Event;
struct SDL_Window;

namespace engine::input {

using engine::Platform;

/// Pixels, origin bottom-left, like every screen position the game reads.
struct ScreenRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    bool operator==(const ScreenRect&) const = default;
};

struct Resolution {
    int width = 0;
    int height = 0;
    int refreshRate = 0;  // Hz, 0 = unknown
};

enum class Axis { Horizontal, Vertical, MouseScrollWheel };

/// The devices as the game sees them during one frame. One per World: its input phase calls
/// BeginFrame, then feeds SDL events (HandleSdlEvent) or synthetic ones, which is all tests and
/// headless runs need. Everything here is settable so no window is ever required.
class Input {
public:
    /// Smoothed axes move toward a held direction at AxisSensitivity units a second and back to
    /// 0 at AxisGravity units a second, and jump to 0 first when the direction reverses.
    static constexpr float AxisSensitivity = 3.0f;
    static constexpr float AxisGravity = 3.0f;
    /// "Mouse ScrollWheel" per wheel notch, positive away from the user.
    static constexpr float ScrollPerNotch = 0.1f;
    static constexpr std::size_t MaxUrlLength = 2048;

    Input();

    // Frame and events
    /// Ends the previous frame's down/up events, scroll, typed text and finished touches.
    void BeginFrame(float unscaledDeltaSeconds);
    void HandleSdlEvent(const SDL_Event& event);
    /// Reads screen, window, resolution and DPI from a window and its display.
    void RefreshDisplay(SDL_Window* window);

    // Synthetic events (what HandleSdlEvent turns SDL events into)
    void PressKey(KeyCode key);
    void ReleaseKey(KeyCode key);
    /// Lets go of every key and button, as when the window loses focus.
    void ReleaseAll();
    /// The window gained or lost focus, or was minimised or restored (a pause of the application).
    void NoteFocusChange() { ++focusChanges; }
    [[nodiscard]] std::uint64_t FocusChanges() const { return focusChanges; }
    void MoveMouse(Vec2 position);
    void PressMouse(MouseButton button);
    void ReleaseMouse(MouseButton button);
    void ScrollWheel(float notches);
    void TypeText(std::string_view utf8);
    /// `finger` is the device's id for the finger; the game sees small ids (Touch::fingerId).
    void FingerDown(std::int64_t finger, Vec2 position);
    void FingerMove(std::int64_t finger, Vec2 position);
    void FingerUp(std::int64_t finger, Vec2 position);
    void FingerCancel(std::int64_t finger);

    // Keyboard
    [[nodiscard]] bool GetKey(KeyCode key) const;
    [[nodiscard]] bool GetKeyDown(KeyCode key) const;
    [[nodiscard]] bool GetKeyUp(KeyCode key) const;
    /// "Horizontal", "Vertical" (WASD and arrows), "Mouse ScrollWheel"; 0 for other names.
    [[nodiscard]] float GetAxis(std::string_view name) const;
    [[nodiscard]] float GetAxisRaw(std::string_view name) const;
    [[nodiscard]] float GetAxis(Axis axis) const;
    [[nodiscard]] float GetAxisRaw(Axis axis) const;
    /// Text typed this frame, UTF-8.
    [[nodiscard]] const std::string& TypedText() const { return typedText; }

    // Mouse
    [[nodiscard]] Vec2 MousePosition() const { return mousePosition; }
    [[nodiscard]] bool GetMouseButton(MouseButton button) const;
    [[nodiscard]] bool GetMouseButtonDown(MouseButton button) const;
    [[nodiscard]] bool GetMouseButtonUp(MouseButton button) const;

    // Touch
    /// Forced touch mode on a desktop: the left button and the mouse act as one more finger.
    void SetMouseEmulatesTouch(bool isEmulating);
    [[nodiscard]] bool MouseEmulatesTouch() const { return isMouseTouch; }
    [[nodiscard]] std::vector<Touch> Touches() const;
    [[nodiscard]] int TouchCount() const { return static_cast<int>(fingers.size()); }

    // On-screen keyboard (phones)
    void OpenScreenKeyboard(std::string_view text);
    void CloseScreenKeyboard();
    [[nodiscard]] bool IsScreenKeyboardVisible() const { return isKeyboardVisible; }
    void SetScreenKeyboardText(std::string_view text) { keyboardText = text; }
    [[nodiscard]] const std::string& ScreenKeyboardText() const { return keyboardText; }
    /// The part of the screen the keyboard covers; empty when the platform does not say.
    void SetScreenKeyboardArea(ScreenRect area) { keyboardArea = area; }
    [[nodiscard]] ScreenRect ScreenKeyboardArea() const { return keyboardArea; }

    // Screen and window
    void SetScreenSize(int width, int height);
    [[nodiscard]] int ScreenWidth() const { return screenWidth; }
    [[nodiscard]] int ScreenHeight() const { return screenHeight; }
    /// The whole screen until a platform reports a smaller safe area.
    [[nodiscard]] ScreenRect SafeArea() const;
    void SetSafeArea(ScreenRect area);
    [[nodiscard]] float Dpi() const { return dpi; }  // 0 = unknown
    void SetDpi(float dotsPerInch) { dpi = dotsPerInch > 0.0f ? dotsPerInch : 0.0f; }
    void SetWindowSize(int width, int height);
    [[nodiscard]] int WindowWidth() const { return windowWidth; }
    [[nodiscard]] int WindowHeight() const { return windowHeight; }
    void SetResolution(Resolution resolution) { currentResolution = resolution; }
    [[nodiscard]] Resolution CurrentResolution() const { return currentResolution; }

    /// The platform this process runs on, for the World's AppInfo (which holds it for the game).
    [[nodiscard]] static Platform SystemPlatform();

    // System
    /// Opens an http or https address in the system browser; anything else is refused (false).
    [[nodiscard]] bool OpenUrl(std::string_view url);
    /// Replaces the system browser, for tests.
    void SetUrlOpener(std::function<bool(const std::string&)> opener) { urlOpener = std::move(opener); }
    /// The system clipboard while SDL video runs, otherwise one kept here.
    [[nodiscard]] std::string Clipboard() const;
    void SetClipboard(std::string_view text);

private:
    struct Finger {
        std::int64_t source = 0;
        Touch touch;
        Vec2 frameStart;
        bool isEndPending = false;  // lifted in the frame it began: reported as ended next frame
        TouchPhase pendingPhase = TouchPhase::Ended;
    };

    using KeySet = std::bitset<static_cast<std::size_t>(KeyCode::Count)>;
    using ButtonSet = std::bitset<static_cast<std::size_t>(MouseButton::Count)>;

    [[nodiscard]] Finger* FindFinger(std::int64_t source);
    [[nodiscard]] int LowestFreeFingerId() const;
    void EndFinger(std::int64_t finger, TouchPhase phase);
    void AdvanceFingers();
    [[nodiscard]] Vec2 FromWindow(float x, float y) const;

    KeySet keysHeld;
    KeySet keysDown;
    KeySet keysUp;
    ButtonSet buttonsHeld;
    ButtonSet buttonsDown;
    ButtonSet buttonsUp;
    std::array<float, 2> settledAxes{};  // smoothed Horizontal, Vertical at the start of this frame
    float frameDeltaSeconds = 0.0f;
    float scroll = 0.0f;
    std::string typedText;
    Vec2 mousePosition;
    bool isMouseTouch = false;
    std::vector<Finger> fingers;

    bool isKeyboardVisible = false;
    std::string keyboardText;
    ScreenRect keyboardArea;

    int screenWidth = 0;
    int screenHeight = 0;
    ScreenRect safeArea;
    bool hasSafeArea = false;
    float dpi = 0.0f;
    int windowWidth = 0;
    int windowHeight = 0;
    Resolution currentResolution;

    std::function<bool(const std::string&)> urlOpener;
    std::string localClipboard;
    std::uint64_t focusChanges = 0;
};

}  // namespace engine::input
