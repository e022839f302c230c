#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/World.hpp"

namespace game {

/// The one scene component of a type that others reach by `Instance`: the last to wake wins, and
/// a destroyed one reads as none. One slot per World.
template <class T>
class SceneInstance {
public:
    static void Set(T& component) { component.GetWorld().template Service<SceneInstance<T>>().handle = &component; }
    static void Clear(engine::World& world) {
        if (SceneInstance<T>* slot = world.template FindService<SceneInstance<T>>()) slot->handle = {};
    }
    [[nodiscard]] static T* Get(const engine::World& world) {
        const SceneInstance<T>* slot = world.template FindService<SceneInstance<T>>();
        return slot ? slot->handle.Get() : nullptr;
    }

private:
    engine::Handle<T> handle;
};

}  // namespace game
