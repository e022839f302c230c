#include "game/input/GameInput.hpp"

#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"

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

}  // namespace game
