/*
 * Turns SDL events, or direct calls such as PressKey and FingerDown, into keyboard, mouse, touch
 * and axis state that callers poll. BeginFrame has to run before a frame's events are fed in,
 * because it clears the down and up edges, the scroll and the typed text, while held keys and
 * buttons carry over. Mouse and finger positions are kept in screen pixels with y growing upward
 * from the bottom. In touch emulation the left mouse button drives a finger through the same path
 * as real ones. Display data, the clipboard and web addresses go through SDL.
 */
#include "engine/input/Input.hpp"

#include "engine/log/Log.hpp"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>

namespace engine::input {
namespace {

constexpr std::string_view Tag = "input";
// Device id of the finger the mouse plays in forced touch mode; real devices use other values.
constexpr std::int64_t MouseFinger = std::numeric_limits<std::int64_t>::min();

std::size_t Index(KeyCode key) { return static_cast<std::size_t>(key); }
std::size_t Index(MouseButton button) { return static_cast<std::size_t>(button); }

// Needs the letters, digits and function keys to be consecutive in KeyCode, as they are in SDL:
// SDLK_d - SDLK_a is 3, which gives A + 3. Reordering the enum would break the mapping without a
// compile error.
KeyCode Offset(KeyCode first, int offset) {
    return static_cast<KeyCode>(static_cast<int>(first) + offset);
}

KeyCode KeyFromSdl(SDL_Keycode code) {
    if (code >= SDLK_a && code <= SDLK_z) return Offset(KeyCode::A, code - SDLK_a);
    if (code >= SDLK_0 && code <= SDLK_9) return Offset(KeyCode::Alpha0, code - SDLK_0);
    if (code >= SDLK_F1 && code <= SDLK_F12) return Offset(KeyCode::F1, code - SDLK_F1);
    switch (code) {
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_SPACE: return KeyCode::Space;
        // Both Enter keys share one code, so releasing either one ends the hold.
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return KeyCode::Return;
        case SDLK_ESCAPE: return KeyCode::Escape;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_LSHIFT: return KeyCode::LeftShift;
        case SDLK_RSHIFT: return KeyCode::RightShift;
        case SDLK_LCTRL: return KeyCode::LeftControl;
        case SDLK_RCTRL: return KeyCode::RightControl;
        case SDLK_LALT: return KeyCode::LeftAlt;
        case SDLK_RALT: return KeyCode::RightAlt;
        // PressKey and ReleaseKey ignore None, so unmapped keys have no effect.
        default: return KeyCode::None;
    }
}

std::optional<MouseButton> ButtonFromSdl(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return MouseButton::Left;
        case SDL_BUTTON_RIGHT: return MouseButton::Right;
        case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
        default: return std::nullopt;
    }
}

std::optional<Axis> AxisFromName(std::string_view name) {
    if (name == "Horizontal") return Axis::Horizontal;
    if (name == "Vertical") return Axis::Vertical;
    if (name == "Mouse ScrollWheel") return Axis::MouseScrollWheel;
    return std::nullopt;
}

float MoveTowards(float value, float target, float maxStep) {
    // Landing exactly on the target avoids overshoot and jitter around it: with a step of 0.25
    // toward 1, 0.2 becomes 0.45 but 0.9 becomes 1.
    if (std::abs(target - value) <= maxStep) return target;
    return value + (target > value ? maxStep : -maxStep);
}

/// One frame of axis smoothing: toward a held direction, back to rest without one, snapping to
/// 0 first when the direction reverses.
float Smooth(float value, float target, float deltaSeconds) {
    if (target == 0.0f) return MoveTowards(value, 0.0f, Input::AxisGravity * deltaSeconds);
    // Going from 0.6 toward -1 restarts at 0, so the value takes the new sign within the same step
    // instead of first running down through the old one.
    if (value != 0.0f && (value > 0.0f) != (target > 0.0f)) value = 0.0f;
    return MoveTowards(value, target, Input::AxisSensitivity * deltaSeconds);
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               // tolower is undefined for negative values, which a plain char can hold for
               // non-ASCII bytes.
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

/// Only web addresses leave the program: a scheme of http or https, a host, and no spaces or
/// control characters that the browser launcher could read as something else.
bool IsWebAddress(std::string_view url) {
    if (url.size() > Input::MaxUrlLength) return false;
    const bool isHttps = StartsWithNoCase(url, "https://");
    if (!isHttps && !StartsWithNoCase(url, "http://")) return false;
    const std::string_view rest = url.substr(isHttps ? 8 : 7);
    if (rest.empty() || rest.front() == '/') return false;
    return std::none_of(url.begin(), url.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // Up to 0x20 covers the control characters and the space, and 0x7F is delete. This also
        // refuses an embedded null byte, which would cut the address short in c_str(). Bytes from
        // 0x80 up pass, so UTF-8 text is accepted.
        return byte <= 0x20 || byte == 0x7F;
    });
}

bool OpenWithSystem(const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; }

}  // namespace

Input::Input() : urlOpener(&OpenWithSystem) {}

Platform Input::SystemPlatform() {
    const std::string_view name = SDL_GetPlatform();
    if (name == "Android") return Platform::Android;
    // Any other platform name SDL reports counts as a desktop.
    if (name == "iOS") return Platform::IOS;
    return Platform::Desktop;
}

void Input::BeginFrame(float unscaledDeltaSeconds) {
    // The smoothed axes of the frame that ends become the start of the next one.
    settledAxes[0] = GetAxis(Axis::Horizontal);
    settledAxes[1] = GetAxis(Axis::Vertical);
    // Replaced only after both axes are settled, since GetAxis above still needs the delta of the
    // frame that ends. Negative, infinite and NaN deltas become 0, which leaves the smoothing
    // where it was.
    frameDeltaSeconds = std::isfinite(unscaledDeltaSeconds) ? std::max(0.0f, unscaledDeltaSeconds) : 0.0f;
    keysDown.reset();
    keysUp.reset();
    buttonsDown.reset();
    buttonsUp.reset();
    scroll = 0.0f;
    typedText.clear();
    AdvanceFingers();
}

void Input::HandleSdlEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_KEYDOWN:
            // Auto-repeat is dropped so that a key still down after ReleaseAll does not press
            // itself again.
            if (event.key.repeat == 0) PressKey(KeyFromSdl(event.key.keysym.sym));
            break;
        case SDL_KEYUP: ReleaseKey(KeyFromSdl(event.key.keysym.sym)); break;
        case SDL_TEXTINPUT: TypeText(event.text.text); break;
        case SDL_MOUSEMOTION:
            // SDL also reports touches as a mouse; a finger must not move the emulated one too.
            if (event.motion.which != SDL_TOUCH_MOUSEID || !isMouseTouch) {
                MoveMouse(FromWindow(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const auto button = ButtonFromSdl(event.button.button);
            // In touch mode the finger events already cover a touch, so its mouse copy is dropped
            // here; otherwise one touch would make two fingers.
            if (!button || (event.button.which == SDL_TOUCH_MOUSEID && isMouseTouch)) break;
            // The position goes first because PressMouse and ReleaseMouse start and end the
            // emulated finger at mousePosition.
            MoveMouse(FromWindow(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
            event.type == SDL_MOUSEBUTTONDOWN ? PressMouse(*button) : ReleaseMouse(*button);
            break;
        }
        case SDL_MOUSEWHEEL: {
            const float notches = static_cast<float>(event.wheel.y);
            // SDL marks reversed scrolling as flipped; negating it keeps one sign for one
            // direction.
            ScrollWheel(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -notches : notches);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // SDL gives finger positions as fractions of the window measured from the top. At a
            // height of 1000, y = 0.25 becomes 750 from the bottom.
            const Vec2 position{event.tfinger.x * static_cast<float>(screenWidth),
                                (1.0f - event.tfinger.y) * static_cast<float>(screenHeight)};
            const auto finger = static_cast<std::int64_t>(event.tfinger.fingerId);
            if (event.type == SDL_FINGERDOWN) FingerDown(finger, position);
            else if (event.type == SDL_FINGERMOTION) FingerMove(finger, position);
            else FingerUp(finger, position);
            break;
        }
        case SDL_WINDOWEVENT:
            // Key releases that happen while another window has the focus may not arrive here,
            // which would leave keys stuck as held.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseAll();
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST || event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                event.window.event == SDL_WINDOWEVENT_MINIMIZED || event.window.event == SDL_WINDOWEVENT_RESTORED) {
                NoteFocusChange();
            }
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                RefreshDisplay(SDL_GetWindowFromID(event.window.windowID));
            }
            break;
        default: break;
    }
}

// Reads both sizes because they differ on high-density displays: mouse events come in window
// units, while positions are kept in pixels, and FromWindow scales by the ratio.
void Input::RefreshDisplay(SDL_Window* window) {
    if (window == nullptr) return;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    SetWindowSize(width, height);
    SDL_GetWindowSizeInPixels(window, &width, &height);
    SetScreenSize(width, height);
    const int display = SDL_GetWindowDisplayIndex(window);
    SDL_DisplayMode mode{};
    // If the display or its mode cannot be read, the previous resolution stays.
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) {
        currentResolution = Resolution{mode.w, mode.h, mode.refresh_rate};
    }
    float diagonal = 0.0f;
    // SetDpi receives 0 when the display or its density cannot be read.
    SetDpi(display >= 0 && SDL_GetDisplayDPI(display, &diagonal, nullptr, nullptr) == 0 ? diagonal : 0.0f);
}

void Input::PressKey(KeyCode key) {
    // A key already held is ignored, so the down edge marks only a real change from up to down.
    if (key == KeyCode::None || key == KeyCode::Count || keysHeld.test(Index(key))) return;
    keysHeld.set(Index(key));
    keysDown.set(Index(key));
}

void Input::ReleaseKey(KeyCode key) {
    if (key == KeyCode::None || key == KeyCode::Count || !keysHeld.test(Index(key))) return;
    // A tap within one frame leaves both edges set although the key is no longer held, so code
    // polling GetKeyDown still sees it.
    keysHeld.reset(Index(key));
    keysUp.set(Index(key));
}

void Input::ReleaseAll() {
    // Merged rather than assigned, to keep the releases already recorded this frame.
    keysUp |= keysHeld;
    keysHeld.reset();
    for (std::size_t i = 0; i < buttonsHeld.size(); ++i) {
        // Goes through ReleaseMouse so that an emulated finger ends together with the left button.
        if (buttonsHeld.test(i)) ReleaseMouse(static_cast<MouseButton>(i));
    }
}

void Input::MoveMouse(Vec2 position) {
    mousePosition = position;
    // Without the left button there is no finger to drag, and hovering makes no touch.
    if (isMouseTouch && buttonsHeld.test(Index(MouseButton::Left))) FingerMove(MouseFinger, position);
}

void Input::PressMouse(MouseButton button) {
    if (button == MouseButton::Count || buttonsHeld.test(Index(button))) return;
    buttonsHeld.set(Index(button));
    buttonsDown.set(Index(button));
    if (isMouseTouch && button == MouseButton::Left) FingerDown(MouseFinger, mousePosition);
}

void Input::ReleaseMouse(MouseButton button) {
    if (button == MouseButton::Count || !buttonsHeld.test(Index(button))) return;
    buttonsHeld.reset(Index(button));
    buttonsUp.set(Index(button));
    if (isMouseTouch && button == MouseButton::Left) FingerUp(MouseFinger, mousePosition);
}

void Input::ScrollWheel(float notches) {
    // Several wheel events in a frame add up. A NaN or infinite value would spoil the sum until
    // the next BeginFrame, so it is skipped.
    if (std::isfinite(notches)) scroll += notches * ScrollPerNotch;
}

void Input::TypeText(std::string_view utf8) { typedText += utf8; }

void Input::FingerDown(std::int64_t finger, Vec2 position) {
    // A repeated down for a known finger counts as a move, so each source has one record at a
    // time.
    if (FindFinger(finger) != nullptr) {
        FingerMove(finger, position);
        return;
    }
    Finger record;
    record.source = finger;
    record.touch.fingerId = LowestFreeFingerId();
    record.touch.position = position;
    // Deltas are measured from here, so moves later in this frame count from the touch-down point.
    record.frameStart = position;
    fingers.push_back(record);
}

void Input::FingerMove(std::int64_t finger, Vec2 position) {
    Finger* record = FindFinger(finger);
    // Once an end is recorded or waiting, the position is final.
    if (record == nullptr || record->isEndPending) return;
    Touch& touch = record->touch;
    if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled) return;
    touch.position = position;
    // Measured from the start of the frame, not from the last event: starting at 100, moves to 110
    // and then 130 give 30, not 20.
    touch.deltaPosition = position - record->frameStart;
    // Began outlasts moves in the same frame, so a touch-down is not hidden by a quick drag.
    if (touch.phase != TouchPhase::Began) touch.phase = TouchPhase::Moved;
}

void Input::FingerUp(std::int64_t finger, Vec2 position) {
    // Moves first, because EndFinger closes the record to further positions.
    FingerMove(finger, position);
    EndFinger(finger, TouchPhase::Ended);
}

void Input::FingerCancel(std::int64_t finger) { EndFinger(finger, TouchPhase::Canceled); }

// Count and anything above it reads as not pressed; the range check comes first because test()
// throws on an index out of range.
bool Input::GetKey(KeyCode key) const { return key < KeyCode::Count && keysHeld.test(Index(key)); }
bool Input::GetKeyDown(KeyCode key) const { return key < KeyCode::Count && keysDown.test(Index(key)); }
bool Input::GetKeyUp(KeyCode key) const { return key < KeyCode::Count && keysUp.test(Index(key)); }

float Input::GetAxis(std::string_view name) const {
    const auto axis = AxisFromName(name);
    return axis ? GetAxis(*axis) : 0.0f;
}

float Input::GetAxisRaw(std::string_view name) const {
    const auto axis = AxisFromName(name);
    return axis ? GetAxisRaw(*axis) : 0.0f;
}

// Computes the smoothed value on demand from the settled one and stores nothing, so repeated calls
// in a frame do not advance it twice. A key pressed during the frame takes effect at once. Scroll
// is returned unsmoothed.
float Input::GetAxis(Axis axis) const {
    if (axis == Axis::MouseScrollWheel) return scroll;
    const float settled = settledAxes[axis == Axis::Horizontal ? 0 : 1];
    return Smooth(settled, GetAxisRaw(axis), frameDeltaSeconds);
}

float Input::GetAxisRaw(Axis axis) const {
    // Two keys for the same direction count once and opposite ones cancel: D with RightArrow gives
    // 1, D with A gives 0.
    const auto held = [this](KeyCode a, KeyCode b) { return GetKey(a) || GetKey(b) ? 1.0f : 0.0f; };
    switch (axis) {
        case Axis::Horizontal:
            return held(KeyCode::D, KeyCode::RightArrow) - held(KeyCode::A, KeyCode::LeftArrow);
        case Axis::Vertical: return held(KeyCode::W, KeyCode::UpArrow) - held(KeyCode::S, KeyCode::DownArrow);
        case Axis::MouseScrollWheel: return scroll;
    }
    return 0.0f;
}

bool Input::GetMouseButton(MouseButton button) const {
    return button < MouseButton::Count && buttonsHeld.test(Index(button));
}
bool Input::GetMouseButtonDown(MouseButton button) const {
    return button < MouseButton::Count && buttonsDown.test(Index(button));
}
bool Input::GetMouseButtonUp(MouseButton button) const {
    return button < MouseButton::Count && buttonsUp.test(Index(button));
}

void Input::SetMouseEmulatesTouch(bool isEmulating) {
    if (isEmulating == isMouseTouch) return;
    // Canceled rather than Ended, since the button itself was not released.
    if (!isEmulating) FingerCancel(MouseFinger);
    isMouseTouch = isEmulating;
    // With the button already down, a finger starts at once, so that later moves and the release
    // have one to act on.
    if (isEmulating && buttonsHeld.test(Index(MouseButton::Left))) FingerDown(MouseFinger, mousePosition);
}

// Returns copies in touch-down order; later events do not change a list already taken.
std::vector<Touch> Input::Touches() const {
    std::vector<Touch> touches;
    touches.reserve(fingers.size());
    for (const Finger& finger : fingers) touches.push_back(finger.touch);
    return touches;
}

void Input::OpenScreenKeyboard(std::string_view text) {
    isKeyboardVisible = true;
    keyboardText = text;
}

// The text stays readable after closing.
void Input::CloseScreenKeyboard() { isKeyboardVisible = false; }

void Input::SetScreenSize(int width, int height) {
    screenWidth = std::max(0, width);
    screenHeight = std::max(0, height);
}

ScreenRect Input::SafeArea() const {
    // Until SetSafeArea is called, the whole screen counts and follows its size. After that the
    // given rectangle holds, and SetScreenSize does not adjust it.
    return hasSafeArea ? safeArea
                       : ScreenRect{0.0f, 0.0f, static_cast<float>(screenWidth), static_cast<float>(screenHeight)};
}

void Input::SetSafeArea(ScreenRect area) {
    safeArea = area;
    hasSafeArea = true;
}

void Input::SetWindowSize(int width, int height) {
    windowWidth = std::max(0, width);
    windowHeight = std::max(0, height);
}

bool Input::OpenUrl(std::string_view url) {
    if (!IsWebAddress(url)) {
        // Logs only the length, which keeps the address itself out of the log.
        log::Warn(Tag, "refused to open an address that is not http or https length={}", url.size());
        return false;
    }
    // The check above also applies to a replaced opener, so it receives only addresses that
    // passed.
    if (!urlOpener || !urlOpener(std::string(url))) {
        log::Warn(Tag, "the system browser could not be started: {}", SDL_GetError());
        return false;
    }
    return true;
}

std::string Input::Clipboard() const {
    // Without SDL video there is no system clipboard to use, so text is kept in memory;
    // SetClipboard makes the same choice, and the two must agree.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return localClipboard;
    char* text = SDL_GetClipboardText();
    std::string result = text != nullptr ? text : "";
    // SDL allocates the text and the caller must release it, after the copy is made.
    SDL_free(text);
    return result;
}

void Input::SetClipboard(std::string_view text) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
        localClipboard = text;
        return;
    }
    // SDL needs a null-terminated string, which a string_view does not promise.
    const std::string copy(text);
    if (SDL_SetClipboardText(copy.c_str()) != 0) log::Warn(Tag, "clipboard not written: {}", SDL_GetError());
}

Input::Finger* Input::FindFinger(std::int64_t source) {
    const auto found = std::find_if(fingers.begin(), fingers.end(), [source](const Finger& f) { return f.source == source; });
    // The pointer goes into the vector, so it is valid only until a finger is added or erased.
    return found != fingers.end() ? &*found : nullptr;
}

// Reuses freed ids: with 0 and 2 in use it returns 1. The loop ends because n fingers occupy at
// most n ids. A finger that has ended keeps its id until AdvanceFingers erases it.
int Input::LowestFreeFingerId() const {
    for (int id = 0;; ++id) {
        const bool isTaken = std::any_of(fingers.begin(), fingers.end(), [id](const Finger& f) { return f.touch.fingerId == id; });
        if (!isTaken) return id;
    }
}

void Input::EndFinger(std::int64_t finger, TouchPhase phase) {
    Finger* record = FindFinger(finger);
    // The first end wins; a later end or cancel for the same finger changes nothing.
    if (record == nullptr || record->isEndPending) return;
    TouchPhase& current = record->touch.phase;
    if (current == TouchPhase::Ended || current == TouchPhase::Canceled) return;
    if (current == TouchPhase::Began) {
        record->isEndPending = true;  // keep the touch-down visible for this frame
        record->pendingPhase = phase;
    } else {
        current = phase;
    }
}

// Erases before it updates, so an end phase is visible for one whole frame. A tap that starts and
// ends in frame 1 shows Began in frame 1 and Ended in frame 2, and is gone in frame 3.
void Input::AdvanceFingers() {
    std::erase_if(fingers, [](const Finger& f) {
        return f.touch.phase == TouchPhase::Ended || f.touch.phase == TouchPhase::Canceled;
    });
    for (Finger& finger : fingers) {
        finger.frameStart = finger.touch.position;
        finger.touch.deltaPosition = {};
        // A finger without news this frame stays Stationary until FingerMove or EndFinger changes
        // it.
        finger.touch.phase = finger.isEndPending ? finger.pendingPhase : TouchPhase::Stationary;
        finger.isEndPending = false;
    }
}

Vec2 Input::FromWindow(float x, float y) const {
    const float scaleX = windowWidth > 0 ? static_cast<float>(screenWidth) / static_cast<float>(windowWidth) : 1.0f;
    const float scaleY = windowHeight > 0 ? static_cast<float>(screenHeight) / static_cast<float>(windowHeight) : 1.0f;
    // Scales, then flips y: with an 800x600 window on 1600x1200 pixels, (100, 50) becomes (200,
    // 1100). An unset window size scales by 1 and so avoids dividing by zero.
    return {x * scaleX, static_cast<float>(screenHeight) - y * scaleY};
}

}  // namespace engine::input
