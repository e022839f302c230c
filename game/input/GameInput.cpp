#include "game/input/GameInput.hpp"

#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/ui/EventSystem.hpp"

#include "game/ui/UIMessage.hpp"

namespace game {

bool GameInput::TouchMode(engine::World& world) {
    return world.app.IsMobile() || world.Service<engine::input::Input>().MouseEmulatesTouch();
}

engine::Vec2 GameInput::Move(engine::World& world) {
    const auto& input = world.Service<engine::input::Input>();
    const engine::Vec2 axes{input.GetAxisRaw(engine::input::Axis::Horizontal),
                            input.GetAxisRaw(engine::input::Axis::Vertical)};
    const float length = axes.Length();
    return length > 1.0f ? axes / length : axes;
}

void GameInput::ToggleForceTouch(engine::World& world) {
    auto& input = world.Service<engine::input::Input>();
    input.SetMouseEmulatesTouch(!input.MouseEmulatesTouch());
    if (UIMessage* toast = UIMessage::Instance(world)) {
        toast->ShowMessage(input.MouseEmulatesTouch() ? "Touch controls ON" : "Touch controls OFF",
                           UIMessage::MessageType::Info);
    }
}

bool GameInput::DodgePressed(engine::World& world) {
    const auto& input = world.Service<engine::input::Input>();
    return input.GetKeyDown(engine::input::KeyCode::Space) || input.GetKeyDown(engine::input::KeyCode::LeftShift);
}

bool GameInput::AttackHeld(engine::World& world) {
    const auto& input = world.Service<engine::input::Input>();
    if (!input.GetMouseButton(engine::input::MouseButton::Left)) return false;
    const auto* events = world.FindService<engine::ui::EventSystem>();
    return !events || !events->IsPointerOverUI();
}

float GameInput::WeaponScroll(engine::World& world) {
    if (TouchMode(world)) return 0.0f;
    return world.Service<engine::input::Input>().GetAxisRaw(engine::input::Axis::MouseScrollWheel);
}

engine::Vec2 GameInput::AimPoint(engine::World& world, engine::Vec2 origin, engine::Vec2 fallbackDir) {
    constexpr float TouchAimDistance = 3.0f;
    constexpr float MinFallbackLength = 0.01f;
    if (TouchMode(world)) {
        const engine::Vec2 unit = fallbackDir.Length() < MinFallbackLength ? engine::Vec2{1.0f, 0.0f}
                                                                            : fallbackDir.Normalized();
        return origin + unit * TouchAimDistance;
    }
    const engine::Camera* camera = engine::Camera::Main(world);
    if (!camera) return origin + fallbackDir;
    const engine::Vec2 mouse = world.Service<engine::input::Input>().MousePosition();
    return camera->ScreenToWorldPoint({mouse.x, mouse.y, 0.0f}).XY();
}

}  // namespace game
