/*
 * Turns device input and events queued by code into calls on handler components. Each pass updates
 * the layouts, appends device input to the queue, then delivers the queue in order, so events code
 * queued earlier go first. A pointer event finds its target by casting through the canvases from
 * the top and then into the physics world, and updates that pointer's own record, which carries
 * press, drag, hover and click count from one event to the next. Typing and keys skip the cast and
 * go to the selected object. Objects remembered between events are kept as handles, because a
 * handler may destroy them.
 */
#include "engine/ui/EventSystem.hpp"

#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/render/Camera.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/CanvasOrder.hpp"
#include "engine/ui/EventHandlers.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/RectMask.hpp"
#include "engine/ui/RectTransform.hpp"

#include <algorithm>

namespace engine::ui {
namespace {

// The handlers are gathered into a list before any is called, so a call that adds a component
// doesn't disturb the loop over the components. An inactive object, or one whose matching
// components are disabled or destroyed, counts as having no handler, and the search up the parents
// passes it by.
template <class Handler>
std::vector<Handler*> HandlersOn(const Object& object) {
    std::vector<Handler*> handlers;
    if (!object.IsActiveInHierarchy()) return handlers;
    for (const auto& component : object.Components()) {
        if (!component->IsEnabled() || component->IsDestroyed()) continue;
        if (auto* handler = dynamic_cast<Handler*>(component.get())) handlers.push_back(handler);
    }
    return handlers;
}

// Calls the handlers on this object only; true when it had any.
template <class Handler, class Call>
bool Execute(Object* object, Call call) {
    if (!object) return false;
    const auto handlers = HandlersOn<Handler>(*object);
    for (Handler* handler : handlers) call(*handler);
    return !handlers.empty();
}

// The first object from `start` up that has a handler of the kind.
template <class Handler>
Object* HandlerObject(Object* start) {
    for (Object* current = start; current; current = current->Parent()) {
        if (!HandlersOn<Handler>(*current).empty()) return current;
    }
    return nullptr;
}

// Returns the object whose handlers were called, or null when nothing from `start` up has one.
template <class Handler, class Call>
Object* ExecuteHierarchy(Object* start, Call call) {
    Object* target = HandlerObject<Handler>(start);
    Execute<Handler>(target, call);
    return target;
}

// Deepest first, the target included; a null target gives an empty chain, which UpdateHover takes
// as leaving everything.
std::vector<Object*> Chain(Object* target) {
    std::vector<Object*> chain;
    for (Object* current = target; current; current = current->Parent()) chain.push_back(current);
    return chain;
}

// Relies on touch finger ids being zero or above, as the mouse ids are the negative ones.
bool IsMouse(int pointerId) { return pointerId < 0; }

bool IsSubmitKey(input::KeyCode key) { return key == input::KeyCode::Return || key == input::KeyCode::Space; }

}  // namespace

EventSystem::EventSystem(World& owner) : world(owner) {
    inputHandler = world.AddPhaseHandler(Phase::Input, [this] { ProcessEvents(); });
}

// The phase handler captures `this`, so it must be removed before the object goes.
EventSystem::~EventSystem() { world.RemovePhaseHandler(inputHandler); }

EventSystem& EventSystem::For(World& world) {
    if (EventSystem* existing = world.FindService<EventSystem>()) return *existing;
    return world.SetService(std::make_unique<EventSystem>(world));
}

void EventSystem::PointerDown(int pointerId, Vec2 position, PointerButton button) {
    queue.emplace_back(Down{pointerId, position, button});
}

void EventSystem::PointerMove(int pointerId, Vec2 position) { queue.emplace_back(Move{pointerId, position}); }

void EventSystem::PointerUp(int pointerId, Vec2 position) { queue.emplace_back(Up{pointerId, position}); }

void EventSystem::Scroll(Vec2 position, Vec2 notches) { queue.emplace_back(Wheel{position, notches}); }

void EventSystem::SendText(std::string_view utf8) { queue.emplace_back(Typed{std::string(utf8)}); }

void EventSystem::SendKey(input::KeyCode key) { queue.emplace_back(Key{key}); }

void EventSystem::ProcessEvents() {
    // Layouts come first, so that the hit tests below see the current rects.
    UpdateLayouts();
    if (isReadingInput) ReadInput();
    std::vector<Queued> pending;
    // Events that handlers queue during delivery land in the emptied queue and wait for the next
    // pass; they neither grow the list being looped over nor keep this pass running.
    pending.swap(queue);
    for (const Queued& event : pending) Deliver(event);
}

void EventSystem::UpdateLayouts() const {
    // By index: a layout may wake a new canvas.
    for (std::size_t i = 0; i < canvases.size(); ++i) {
        Canvas& canvas = *canvases[i];
        if (canvas.IsActiveAndEnabled() && canvas.IsRootCanvas()) canvas.UpdateLayout();
    }
}

void EventSystem::Track(Canvas& canvas) { canvases.push_back(&canvas); }

void EventSystem::Forget(const Canvas& canvas) { std::erase(canvases, &canvas); }

void EventSystem::ReadInput() {
    const auto* input = world.FindService<input::Input>();
    if (!input) return;
    // While the mouse emulates touch, its position, buttons and wheel are skipped here and only
    // the touch list below is read.
    if (!input->MouseEmulatesTouch()) {
        const Vec2 mouse = input->MousePosition();
        if (!(mouse == lastMousePosition)) {
            lastMousePosition = mouse;
            for (int id : {MouseLeftId, MouseRightId, MouseMiddleId}) {
                // The left pointer moves at all times because it carries the hover; the right and
                // middle ones need moves only for a drag while pressed.
                if (id == MouseLeftId || StateOf(id).isPressed) queue.emplace_back(Move{id, mouse});
            }
        }
        const std::pair<input::MouseButton, PointerButton> buttons[] = {
            {input::MouseButton::Left, PointerButton::Left},
            {input::MouseButton::Right, PointerButton::Right},
            {input::MouseButton::Middle, PointerButton::Middle}};
        for (const auto& [device, button] : buttons) {
            // Left, Right and Middle must have the values 0, 1 and 2 for this to give -1, -2 and
            // -3, the ids the moves above use. Keep the enum and the id constants in step.
            const int id = MouseLeftId - static_cast<int>(button);
            // The press is queued ahead of the release, so a button pressed and released within
            // one pass still makes a click.
            if (input->GetMouseButtonDown(device)) queue.emplace_back(Down{id, mouse, button});
            if (input->GetMouseButtonUp(device)) queue.emplace_back(Up{id, mouse});
        }
        const float wheel = input->GetAxisRaw(input::Axis::MouseScrollWheel) / input::Input::ScrollPerNotch;
        if (wheel != 0.0f) queue.emplace_back(Wheel{mouse, {0.0f, wheel}});
    }
    for (const input::Touch& touch : input->Touches()) {
        switch (touch.phase) {
            case input::TouchPhase::Began:
                queue.emplace_back(Down{touch.fingerId, touch.position, PointerButton::Left});
                break;
            case input::TouchPhase::Moved:
                queue.emplace_back(Move{touch.fingerId, touch.position});
                break;
            case input::TouchPhase::Stationary:
                break;
            case input::TouchPhase::Ended:
            case input::TouchPhase::Canceled:
                queue.emplace_back(Up{touch.fingerId, touch.position});
                break;
        }
    }
    // Text goes in ahead of the keys, so characters typed in the same pass as a Return reach the
    // field before the Return does.
    if (!input->TypedText().empty()) queue.emplace_back(Typed{input->TypedText()});
    for (input::KeyCode key : {input::KeyCode::Backspace, input::KeyCode::Return, input::KeyCode::Escape,
                               input::KeyCode::LeftArrow, input::KeyCode::RightArrow, input::KeyCode::Space}) {
        if (input->GetKeyDown(key)) queue.emplace_back(Key{key});
    }
}

void EventSystem::Deliver(const Queued& event) {
    if (const auto* down = std::get_if<Down>(&event)) {
        HandleDown(StateOf(down->id), down->position, down->button);
    } else if (const auto* move = std::get_if<Move>(&event)) {
        HandleMove(StateOf(move->id), move->position);
    } else if (const auto* up = std::get_if<Up>(&event)) {
        HandleUp(StateOf(up->id), up->position);
    } else if (const auto* wheel = std::get_if<Wheel>(&event)) {
        HandleScroll(wheel->position, wheel->notches);
    } else if (const auto* typed = std::get_if<Typed>(&event)) {
        // Only the selected object itself is asked; unlike pointer events, typing and keys don't
        // climb to its parents.
        Execute<ITextInputHandler>(selected.Get(), [&](ITextInputHandler& h) { h.OnTextInput(typed->text); });
    } else if (const auto* key = std::get_if<Key>(&event)) {
        // Taken before the key is delivered, so the check below can tell whether OnKeyDown changed
        // the selection.
        Object* target = selected.Get();
        Execute<ITextInputHandler>(target, [&](ITextInputHandler& h) { h.OnKeyDown(key->key); });
        // A key that moved the selection (a field's submit selecting the next control) is spent.
        if (IsSubmitKey(key->key) && target && selected.Get() == target && !isSelectionByPointer) {
            Execute<ISubmitHandler>(target, [](ISubmitHandler& h) { h.OnSubmit(); });
        }
    }
}

// Makes the record on first use. References to it stay valid while handlers run, since adding to a
// std::map moves no entry and none is erased here.
EventSystem::PointerState& EventSystem::StateOf(int pointerId) {
    auto [entry, isNew] = pointers.try_emplace(pointerId);
    if (isNew) entry->second.data.pointerId = pointerId;
    return entry->second;
}

void EventSystem::HandleMove(PointerState& state, Vec2 position) {
    PointerEventData& data = state.data;
    data.delta = position - data.position;
    data.position = position;
    Object* hit = PointerTarget(state, position);
    data.pointerCurrentRaycast = hit;
    // Lets through touches and the left mouse id. The right and middle pointers share the mouse's
    // position, so with them an object would be entered up to three times.
    if (data.pointerId >= MouseLeftId) UpdateHover(state, hit);
    if (state.isPressed) HandleDrag(state);
}

void EventSystem::HandleDrag(PointerState& state) {
    PointerEventData& data = state.data;
    Object* drag = data.pointerDrag.Get();
    if (!drag) return;
    const float threshold = data.useDragThreshold ? static_cast<float>(pixelDragThreshold) : 0.0f;
    // Measured straight from the press point, not along the path: pressed at (100, 100), a move to
    // (106, 108) is 10 pixels away and just begins a drag at the default threshold. With the
    // threshold off, the first move begins it.
    if (!data.isDragging && (Vec2::Distance(data.pressPosition, data.position) >= threshold)) {
        Execute<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(data); });
        // Set after the call, so OnBeginDrag handlers still see isDragging as false.
        data.isDragging = true;
    }
    if (!data.isDragging) return;
    // When another object takes the drag, such as a list scrolled by a button inside it, the
    // pressed object gets its up now and loses the click. Resetting pointerPress keeps HandleUp
    // from sending a second up. An object that is both pressed and dragged keeps its press and can
    // still be clicked on release.
    if (Object* press = data.pointerPress.Get(); press && press != drag) {
        Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
        data.isEligibleForClick = false;
        data.pointerPress.Reset();
    }
    Execute<IDragHandler>(drag, [&](IDragHandler& h) { h.OnDrag(data); });
}

void EventSystem::HandleDown(PointerState& state, Vec2 position, PointerButton button) {
    PointerEventData& data = state.data;
    data.delta = {};
    data.position = position;
    data.pressPosition = position;
    data.button = button;
    data.isDragging = false;
    data.isEligibleForClick = true;
    // Restored on each press, before OnInitializePotentialDrag below, where a handler can turn it
    // off for this press alone.
    data.useDragThreshold = true;
    Object* hit = PointerTarget(state, position);
    data.pointerCurrentRaycast = hit;
    if (data.pointerId >= MouseLeftId) UpdateHover(state, hit);

    // A press inside the selected object finds that same object and keeps the selection; a press
    // elsewhere, or on nothing, clears it. This runs before the down handlers so that they can
    // make a new selection.
    if (HandlerObject<ISelectHandler>(hit) != selected.Get()) SetSelectedGameObject(nullptr);
    // While this is set, SetSelectedGameObject marks a selection as made by the pointer.
    isDeliveringPointerDown = true;
    Object* pressed =
        ExecuteHierarchy<IPointerDownHandler>(hit, [&](IPointerDownHandler& h) { h.OnPointerDown(data); });
    isDeliveringPointerDown = false;
    // An object that handles clicks but not presses still has to be remembered as pressed, or
    // HandleUp would have nothing to click.
    if (!pressed) pressed = HandlerObject<IPointerClickHandler>(hit);
    const double now = Now();
    // The time runs from the previous press, not the first: presses at 1.00, 1.25 and 1.50 seconds
    // count 1, 2 and 3. A gap of 0.3 or more, another object, or no object starts again at 1.
    if (pressed && pressed == state.lastPress.Get() && now - data.clickTime < MultiClickSeconds) {
        ++data.clickCount;
    } else {
        data.clickCount = 1;
    }
    data.clickTime = now;
    data.pointerPress = pressed;
    state.lastPress = pressed;
    data.pointerDrag = HandlerObject<IDragHandler>(hit);
    Execute<IInitializePotentialDragHandler>(
        data.pointerDrag.Get(), [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(data); });
    state.isPressed = true;
}

void EventSystem::HandleUp(PointerState& state, Vec2 position) {
    PointerEventData& data = state.data;
    // Catches up when the release comes at a new position, so hover, delta and any drag reach that
    // point before the press ends.
    if (!(position == data.position)) HandleMove(state, position);
    // Cast again even after a move, since the handlers it ran may have changed what lies under the
    // point.
    Object* hit = PointerTarget(state, position);
    Object* press = data.pointerPress.Get();
    Execute<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(data); });
    // The up above goes to the pressed object wherever the pointer is, but a click also needs the
    // release to find that same object, and no drag by another object in between.
    if (press && press == HandlerObject<IPointerClickHandler>(hit) && data.isEligibleForClick) {
        Execute<IPointerClickHandler>(press, [&](IPointerClickHandler& h) { h.OnPointerClick(data); });
    }
    Object* drag = data.pointerDrag.Get();
    if (drag && data.isDragging) {
        // The drop goes to whatever is under the pointer, ahead of OnEndDrag on the dragged
        // object. pointerDrag is reset only further down, so both handlers can still read it.
        ExecuteHierarchy<IDropHandler>(hit, [&](IDropHandler& h) { h.OnDrop(data); });
        Execute<IEndDragHandler>(drag, [&](IEndDragHandler& h) { h.OnEndDrag(data); });
    }
    data.isEligibleForClick = false;
    data.isDragging = false;
    data.pointerPress.Reset();
    data.pointerDrag.Reset();
    state.isPressed = false;
    // The mouse stays where it is and keeps its hover; a lifted finger is over nothing, so
    // everything it hovered gets its exit.
    if (IsMouse(data.pointerId)) return;
    data.pointerCurrentRaycast.Reset();
    UpdateHover(state, nullptr);
}

void EventSystem::HandleScroll(Vec2 position, Vec2 notches) {
    // The wheel has no pointer of its own and borrows the left mouse record. scrollDelta is
    // cleared after the call, so later events don't carry an old scroll.
    PointerEventData& data = StateOf(MouseLeftId).data;
    data.scrollDelta = notches;
    // Casts against the UI only, so world colliders get no scroll.
    Object* hit = Raycast(position);
    ExecuteHierarchy<IScrollHandler>(hit, [&](IScrollHandler& h) { h.OnScroll(data); });
    data.scrollDelta = {};
}

// Only the difference between the two chains is told: moving from one button to another in the
// same panel sends an exit to the first and an enter to the second, and nothing to the panel.
void EventSystem::UpdateHover(PointerState& state, Object* target) {
    PointerEventData& data = state.data;
    const std::vector<Object*> chain = Chain(target);
    auto isIn = [](const std::vector<Object*>& objects, const Object* object) {
        return std::find(objects.begin(), objects.end(), object) != objects.end();
    };
    for (const Handle<Object>& old : state.hovered) {
        Object* object = old.Get();
        if (object && !isIn(chain, object))
            Execute<IPointerExitHandler>(object, [&](IPointerExitHandler& h) { h.OnPointerExit(data); });
    }
    // The handles are read again because an exit handler may have destroyed some of the objects.
    std::vector<Object*> before;
    for (const Handle<Object>& old : state.hovered) {
        if (Object* object = old.Get()) before.push_back(object);
    }
    // Changed between the two rounds, so exit handlers still see the old target and enter handlers
    // see the new one.
    data.pointerEnter = target;
    for (Object* object : chain) {
        if (!isIn(before, object))
            Execute<IPointerEnterHandler>(object, [&](IPointerEnterHandler& h) { h.OnPointerEnter(data); });
    }
    state.hovered.assign(chain.begin(), chain.end());
}

void EventSystem::SetSelectedGameObject(Object* object) {
    Object* current = selected.Get();
    // Set even when the selection stays the same: clicking an object selected by code makes it a
    // pointer selection, and selecting it again from code undoes that. Clearing the selection
    // always gives false.
    isSelectionByPointer = isDeliveringPointerDown && object;
    if (current == object) return;
    // Emptied before the call, so an OnDeselect handler that asks for the selection finds none.
    selected.Reset();
    Execute<IDeselectHandler>(current, [](IDeselectHandler& h) { h.OnDeselect(); });
    selected = object;
    Execute<ISelectHandler>(object, [](ISelectHandler& h) { h.OnSelect(); });
}

bool EventSystem::IsPointerOverUI(int pointerId) const {
    // Looks up without StateOf, so asking about an unknown pointer makes no record. The answer is
    // as of the pointer's last move or press, not a new cast.
    const auto found = pointers.find(pointerId);
    return found != pointers.end() && found->second.data.pointerCurrentRaycast.Get() != nullptr &&
           !found->second.isOverWorld;
}

// Null while the id has no record. The result points into the live record, which later events
// change.
const PointerEventData* EventSystem::Pointer(int pointerId) const {
    const auto found = pointers.find(pointerId);
    return found == pointers.end() ? nullptr : &found->second.data;
}

bool EventSystem::IsHitAllowed(const Graphic& graphic, Vec2 screenPoint) const {
    if (!graphic.raycastTarget || !graphic.IsActiveAndEnabled()) return false;
    const Object& object = graphic.GetObject();
    if (!CanvasGroup::EffectOn(object).isBlockingRaycasts) return false;
    if (!graphic.IsHitBy(screenPoint)) return false;
    // Starts at the graphic's own object, and the point must lie inside each enabled mask on the
    // way up. A mask without a RectTransform cuts nothing off.
    for (const Object* current = &object; current; current = current->Parent()) {
        const RectMask* mask = current->Get<RectMask>();
        if (!mask || !mask->IsEnabled()) continue;
        const auto* rect = current->Get<RectTransform>();
        if (rect && !rect->ContainsScreenPoint(screenPoint)) return false;
    }
    return true;
}

std::vector<Graphic*> EventSystem::RaycastAll(Vec2 screenPoint) const {
    std::vector<Graphic*> hits;
    const auto canvases = canvas_order::DrawnCanvases(world);
    // Canvases and graphics both come in draw order, so both are read backwards to put the topmost
    // hit first.
    for (auto canvas = canvases.rbegin(); canvas != canvases.rend(); ++canvas) {
        const auto graphics = canvas_order::GraphicsOf(**canvas);
        for (auto graphic = graphics.rbegin(); graphic != graphics.rend(); ++graphic) {
            if (IsHitAllowed(**graphic, screenPoint)) hits.push_back(*graphic);
        }
    }
    return hits;
}

Object* EventSystem::Raycast(Vec2 screenPoint) const {
    const auto hits = RaycastAll(screenPoint);
    return hits.empty() ? nullptr : &hits.front()->GetObject();
}

Object* EventSystem::PointerTarget(PointerState& state, Vec2 screenPoint) const {
    Object* hit = Raycast(screenPoint);
    // Cleared before the UI hit returns; left over from an earlier world hit, it would make
    // IsPointerOverUI deny a pointer that is on the UI.
    state.isOverWorld = false;
    if (hit) return hit;
    hit = RaycastWorld(screenPoint);
    state.isOverWorld = hit != nullptr;
    return hit;
}

Object* EventSystem::RaycastWorld(Vec2 screenPoint) const {
    PhysicsWorld* physics = world.FindService<PhysicsWorld>();
    const Camera* camera = Camera::Main(world);
    if (!physics || !camera) return nullptr;
    const Vec3 point = camera->ScreenToWorldPoint({screenPoint.x, screenPoint.y, 0.0f});
    // Only x and y are tested, so depth plays no part in which collider is hit.
    Collider* collider = physics->OverlapPoint({point.x, point.y});
    return collider ? &collider->GetObject() : nullptr;
}

// Unscaled, so slowing or pausing game time doesn't stretch the multi-click window.
double EventSystem::Now() const { return world.GetTime().unscaledTime; }

}  // namespace engine::ui
