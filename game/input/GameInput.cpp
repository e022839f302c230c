#include "game/input/GameInput.hpp"

#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"

namespace game {

bool GameInput::TouchMode(engine::World& world) {
    return world.app.IsMobile() || world.Service<engine::input::Input>().MouseEmulatesTouch();
}

}  // namespace game
