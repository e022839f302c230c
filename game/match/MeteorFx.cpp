#include "game/match/MeteorFx.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

namespace game {

void MeteorFx::Fall(engine::World& world, engine::Vec2 pos, float delay) {
    if (world.app.IsHeadless()) return;
    engine::Object& object = world.CreateObject(ObjectName);
    object.SetPosition({pos.x, pos.y, 0.0f});
    object.Add<MeteorFx>().delay = delay;
}

void MeteorFx::Update() {
    waited += GetWorld().GetTime().deltaTime;
    if (waited >= delay) GetWorld().Destroy(GetObject());
}

}  // namespace game
