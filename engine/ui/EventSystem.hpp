#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/input/KeyCode.hpp"
#include "engine/ui/PointerEventData.hpp"

#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace engine {
class World;
}

namespace engine::ui {

class Canvas;
class Graphic;

/// The UI's pointer and keyboard router (one per World). In the input phase, before any
/// Update, it brings every canvas's layout up to date, reads the input service (mouse, touches,
/// wheel, typed text) and the events queued by code, and delivers them to the handler
/// interfaces: enter, exit, down, up, click, begin drag, drag, drop, end drag, scroll; it also
/// keeps the selected object, which receives typing and keys, and Return or Space as a submit.
class EventSystem {
public:
    static constexpr int MouseLeftId = -1;
    static constexpr int MouseRightId = -2;
    static constexpr int MouseMiddleId = -3;
    /// A press within this time of the last one on the same object counts one click more.
    static constexpr double MultiClickSeconds = 0.3;

    explicit EventSystem(World& world);
    ~EventSystem();
    EventSystem(const EventSystem&) = delete;
    EventSystem& operator=(const EventSystem&) = delete;

    /// The World's event system, made on first use.
    static EventSystem& For(World& world);

    /// Pixels a pressed pointer must move before a drag begins.
    int pixelDragThreshold = 10;
    /// Reads the input service each input phase; off for tests that feed events themselves.
    bool isReadingInput = true;

    // Events from code, delivered at the next input phase in the order given.
    void PointerDown(int pointerId, Vec2 position, PointerButton button = PointerButton::Left);
    void PointerMove(int pointerId, Vec2 position);
    void PointerUp(int pointerId, Vec2 position);
    void Scroll(Vec2 position, Vec2 notches);
    void SendText(std::string_view utf8);
    void SendKey(input::KeyCode key);
    /// Runs the layout pass and every pending event now (the input phase calls it).
    void ProcessEvents();

    [[nodiscard]] Object* CurrentSelectedGameObject() const { return selected.Get(); }
    /// Deselects the current object (OnDeselect), then selects this one (OnSelect).
    void SetSelectedGameObject(Object* object);
    /// Whether a pointer press made the current selection (rather than the keyboard or code).
    /// Such a selection is not drawn as selected and takes no submit, so that Space, a game key
    /// too, never presses again the button last clicked.
    [[nodiscard]] bool IsSelectionByPointer() const { return isSelectionByPointer; }
    /// Whether the pointer's last position is over a graphic that takes pointer hits.
    [[nodiscard]] bool IsPointerOverUI(int pointerId = MouseLeftId) const;
    [[nodiscard]] const PointerEventData* Pointer(int pointerId) const;

    /// The graphics under the screen point, topmost first.
    [[nodiscard]] std::vector<Graphic*> RaycastAll(Vec2 screenPoint) const;
    [[nodiscard]] Object* Raycast(Vec2 screenPoint) const;
    /// Brings every root canvas's scale, rect and layouts up to date.
    void UpdateLayouts() const;
    /// The canvases UpdateLayouts visits: each one from its Awake to its OnDestroy.
    void Track(Canvas& canvas);
    void Forget(const Canvas& canvas);

private:
    struct PointerState {
        PointerEventData data;
        std::vector<Handle<Object>> hovered;  // deepest first
        bool isPressed = false;
        Handle<Object> lastPress;
        /// The current target is a world collider, not a UI element.
        bool isOverWorld = false;
    };
    struct Down {
        int id;
        Vec2 position;
        PointerButton button;
    };
    struct Move {
        int id;
        Vec2 position;
    };
    struct Up {
        int id;
        Vec2 position;
    };
    struct Wheel {
        Vec2 position;
        Vec2 notches;
    };
    struct Typed {
        std::string text;
    };
    struct Key {
        input::KeyCode key;
    };
    using Queued = std::variant<Down, Move, Up, Wheel, Typed, Key>;

    void ReadInput();
    /// The UI element under the point, else the first world collider under it through the main
    /// camera (its object receives the pointer events like a UI element).
    Object* PointerTarget(PointerState& state, Vec2 screenPoint) const;
    [[nodiscard]] Object* RaycastWorld(Vec2 screenPoint) const;
    void Deliver(const Queued& event);
    PointerState& StateOf(int pointerId);
    void HandleMove(PointerState& state, Vec2 position);
    void HandleDown(PointerState& state, Vec2 position, PointerButton button);
    void HandleUp(PointerState& state, Vec2 position);
    void HandleScroll(Vec2 position, Vec2 notches);
    void HandleDrag(PointerState& state);
    void UpdateHover(PointerState& state, Object* target);
    [[nodiscard]] bool IsHitAllowed(const Graphic& graphic, Vec2 screenPoint) const;
    [[nodiscard]] double Now() const;

    World& world;
    int inputHandler = 0;
    std::vector<Queued> queue;
    std::map<int, PointerState> pointers;
    Handle<Object> selected;
    bool isSelectionByPointer = false;
    bool isDeliveringPointerDown = false;
    Vec2 lastMousePosition{-1.0f, -1.0f};
    std::vector<Canvas*> canvases;
};

}  // namespace engine::ui
