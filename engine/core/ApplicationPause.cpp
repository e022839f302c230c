#include "engine/core/ApplicationPause.hpp"

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/World.hpp"

#include <vector>

namespace engine {

void SendApplicationPause(World& world, bool isPaused) {
    // Handles, so that a component destroyed or disabled by an earlier one's answer is skipped.
    std::vector<Handle<Component>> listeners;
    for (Component* component : world.FindAll<Component>()) listeners.emplace_back(component);
    for (const Handle<Component>& listener : listeners) {
        Component* component = listener.Get();
        if (component && !component->IsDestroyed() && component->IsActiveAndEnabled()) {
            component->OnApplicationPause(isPaused);
        }
    }
}

}  // namespace engine
