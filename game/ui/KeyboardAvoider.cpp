/*
 * Slides a panel up while one of its input fields is being typed into on a mobile device, so the
 * on-screen keyboard doesn't cover it. Boot creates one persistent component per World, and
 * Register adds per-field rules to a registry service on that World. Each Update finds the active
 * field, chooses the panel to move, asks TargetOffset for the lift and moves offset towards it.
 * Lift records the panel's resting height, Apply positions it from that height, and Restore puts
 * it back.
 */
#include "game/ui/KeyboardAvoider.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/RectTransform.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

namespace game {
namespace {

namespace ui = engine::ui;

constexpr float SmallestScale = 0.01f;
constexpr float SmallestParentScale = 1e-4f;

struct KeyboardAvoiderRegistry {
    engine::Handle<KeyboardAvoider> instance;
    /// By the field's object instance id.
    std::map<std::uint64_t, KeyboardAvoider::Rule> rules;
};

// Halves go to the even neighbour in the default rounding mode, 2.5 to 2 and 3.5 to 4.
// TargetOffset and Apply both use it, so the lift subtracted is the lift that was applied.
float RoundHalfEven(float value) { return std::nearbyint(value); }

ui::Canvas* RootCanvasOf(const engine::Object& object) {
    ui::Canvas* canvas = object.GetInParent<ui::Canvas>(true);
    return canvas ? &canvas->RootCanvas() : nullptr;
}

float MoveTowards(float current, float target, float maxStep) {
    if (std::abs(target - current) <= maxStep) return target;
    return current + (target > current ? maxStep : -maxStep);
}

}  // namespace

void KeyboardAvoider::Boot(engine::World& world) {
    if (world.app.IsHeadless() || !world.app.IsMobile() || Instance(world)) return;
    engine::Object& object = world.CreateObject("KeyboardAvoider");
    world.SetPersistent(object);
    world.Service<KeyboardAvoiderRegistry>().instance = object.Add<KeyboardAvoider>();
}

KeyboardAvoider* KeyboardAvoider::Instance(const engine::World& world) {
    const auto* registry = world.FindService<KeyboardAvoiderRegistry>();
    return registry ? registry->instance.Get() : nullptr;
}

// Registering a field again replaces its rule. A null move leaves the choice to PanelOf, and a
// null keepVisible means the field itself is kept clear.
void KeyboardAvoider::Register(ui::InputField* field, ui::RectTransform* move, ui::RectTransform* keepVisible) {
    if (!field) return;
    field->GetWorld().Service<KeyboardAvoiderRegistry>().rules[field->GetObject().InstanceId()] =
        Rule{engine::Handle<ui::RectTransform>(move), engine::Handle<ui::RectTransform>(keepVisible)};
}

const KeyboardAvoider::Rule* KeyboardAvoider::RuleOf(const ui::InputField& field) {
    const auto* registry = field.GetWorld().FindService<KeyboardAvoiderRegistry>();
    if (!registry) return nullptr;
    const auto found = registry->rules.find(field.GetObject().InstanceId());
    return found == registry->rules.end() ? nullptr : &found->second;
}

float KeyboardAvoider::KeyboardHeight(float reported, float screenWidth, float screenHeight) {
    float height = reported < 1.0f ? FallbackKeyboardFraction * screenHeight : reported;
    if (screenWidth > screenHeight) height = std::max(height, LandscapeKeyboardFraction * screenHeight);
    return height;
}

float KeyboardAvoider::TargetOffset(const ui::InputField& field) const {
    const ui::Canvas* canvas = RootCanvasOf(field.GetObject());
    if (!canvas) return 0.0f;
    const auto& input = GetWorld().Service<engine::input::Input>();
    const float width = static_cast<float>(input.ScreenWidth());
    const float height = static_cast<float>(input.ScreenHeight());
    const float scale = std::max(SmallestScale, canvas->ScaleFactor());
    const ui::RectTransform& fieldRect = *field.GetObject().Get<ui::RectTransform>();
    const float top = fieldRect.LocalToScreen({0.0f, fieldRect.GetRect().Max().y}).y;
    const Rule* rule = RuleOf(field);
    const ui::RectTransform* watched = rule ? rule->keepVisible.Get() : nullptr;
    if (!watched || !watched->GetObject().IsActiveInHierarchy()) watched = &fieldRect;
    const float bottom = watched->LocalToScreen(watched->GetRect().Min()).y;
    // The lift already applied, in screen pixels. Taking it off top and bottom gives resting
    // positions; otherwise the goal would shift as the panel moves.
    const float done = RoundHalfEven(offset) * scale;
    const float keyboard = KeyboardHeight(input.ScreenKeyboardArea().height, width, height);
    const float margin = MarginFraction * height;
    const float need = margin + keyboard - (bottom - done);
    const float room = (height - margin) - (top - done);
    // Lifts by what is needed but not so far that the field's top passes the upper margin. On a
    // 1000 pixel screen with margin 20, keyboard 400, bottom at 100 and top at 130, need is 320
    // and room 850; at scale 2 the result is 160 canvas units.
    return std::max(0.0f, std::min(need, room)) / scale;
}

void KeyboardAvoider::Update() {
    engine::World& world = GetWorld();
    const float deltaTime = world.GetTime().unscaledDeltaTime;
    scanTimer -= deltaTime;
    if (scanTimer <= 0.0) {
        scanTimer = ScanSeconds;
        HideInputLines();
    }
    ui::RectTransform* move = nullptr;
    float goal = 0.0f;
    if (const ui::InputField* field = ActiveField()) {
        const Rule* rule = RuleOf(*field);
        move = rule && rule->move ? rule->move.Get() : PanelOf(*field);
        if (move && move != moved.Get()) {
            // Restore has to come first: Lift overwrites moved and movedBaseY, and the former
            // panel would stay raised.
            Restore();
            Lift(*move);
        }
        if (move) goal = TargetOffset(*field);
    }
    if (!moved) return;
    const bool isLifting = move == moved.Get();
    // With no active field, or none with a panel, the goal is 0 and the panel slides back down
    // before Restore lets go of it.
    if (!isLifting) goal = 0.0f;
    offset = MoveTowards(offset, goal, Speed * deltaTime);
    Apply();
    if (!isLifting && offset <= 0.0f) Restore();
}

ui::InputField* KeyboardAvoider::ActiveField() const {
    const auto* events = GetWorld().FindService<ui::EventSystem>();
    engine::Object* selected = events ? events->CurrentSelectedGameObject() : nullptr;
    auto* field = selected ? selected->Get<ui::InputField>() : nullptr;
    if (!field) return nullptr;
    const bool isKeyboardUp = GetWorld().Service<engine::input::Input>().IsScreenKeyboardVisible();
    return field->IsFocused() || isKeyboardUp ? field : nullptr;
}

ui::RectTransform* KeyboardAvoider::PanelOf(const ui::InputField& field) {
    const ui::Canvas* canvas = RootCanvasOf(field.GetObject());
    if (!canvas) return nullptr;
    const engine::Object* root = &canvas->GetObject();
    ui::RectTransform* panel = nullptr;
    for (engine::Object* current = &field.GetObject(); current && current != root; current = current->Parent()) {
        // Overwritten at each step up, so the topmost rect below the root canvas wins: for field,
        // row, window, canvas it is the window.
        if (auto* rect = current->Get<ui::RectTransform>()) panel = rect;
    }
    return panel;
}

// Run again on a timer, so fields created since the last scan are covered too.
void KeyboardAvoider::HideInputLines() {
    for (ui::InputField* field : GetWorld().FindAll<ui::InputField>(true)) field->shouldHideMobileInput = true;
}

void KeyboardAvoider::Lift(ui::RectTransform& panel) {
    moved = panel;
    movedBaseY = panel.GetObject().LocalPosition().y;
    offset = 0.0f;
}

void KeyboardAvoider::Restore() {
    if (ui::RectTransform* panel = moved.Get()) {
        const engine::Vec3 at = panel->GetObject().LocalPosition();
        panel->GetObject().SetLocalPosition({at.x, movedBaseY, at.z});
    }
    moved.Reset();
    offset = 0.0f;
}

void KeyboardAvoider::Apply() {
    ui::RectTransform* panel = moved.Get();
    if (!panel) return;
    const ui::Canvas* canvas = RootCanvasOf(panel->GetObject());
    const float canvasScale = canvas ? canvas->GetObject().LossyScale().y : 1.0f;
    const engine::Object* parent = panel->GetObject().Parent();
    const float parentScale = parent ? parent->LossyScale().y : 1.0f;
    // Converts canvas units to the parent's local units: with canvas scale 2 and parent scale 1,
    // an offset of 10 moves the panel by 20. A parent scale near zero falls back to 1 instead of
    // dividing.
    const float c = parentScale > SmallestParentScale ? canvasScale / parentScale : 1.0f;
    const engine::Vec3 at = panel->GetObject().LocalPosition();
    // Counted from the resting height, not the current one, so repeated frames don't add up.
    panel->GetObject().SetLocalPosition({at.x, movedBaseY + RoundHalfEven(offset) * c, at.z});
}

}  // namespace game
