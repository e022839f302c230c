/*
 * Passes a component's requests on to the World, which it reaches through its owner, so these
 * calls need a component already attached to an Object.
 */
#include "engine/core/Component.hpp"

#include "engine/core/World.hpp"

namespace engine {

World& Component::GetWorld() const { return owner->GetWorld(); }

void Component::SetEnabled(bool enabled) {
    if (isEnabled == enabled) return;
    // The flag is stored first, so IsEnabled already gives the new state when the World is told.
    isEnabled = enabled;
    GetWorld().OnComponentEnabledChanged(*this);
}

bool Component::IsActiveAndEnabled() const { return isEnabled && owner->IsActiveInHierarchy() && !isDestroyPending; }

CoroutineHandle Component::StartCoroutine(Task task) {
    if (!owner->IsActiveInHierarchy() || isDestroyPending) return {};
    return GetWorld().Coroutines().Start(std::move(task), Handle<Component>(this), true);
}

void Component::StopCoroutine(CoroutineHandle coroutine) { GetWorld().Coroutines().Stop(coroutine); }

void Component::StopAllCoroutines() { GetWorld().Coroutines().StopAllOf(this); }

}  // namespace engine
