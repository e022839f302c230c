#pragma once

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "game/ui/SceneInstance.hpp"

namespace game {

/// The one host of an effect's routines in a client World: the component `T` on an object of
/// its own named `name`, made on first use and kept across scene loads.
template <class T>
T& EffectRunner(engine::World& world, const char* name) {
    if (T* runner = SceneInstance<T>::Get(world)) return *runner;
    engine::Object& object = world.CreateObject(name);
    world.SetPersistent(object);
    T& made = object.Add<T>();
    SceneInstance<T>::Set(made);
    return made;
}

}  // namespace game
