/*
 * Remembers the state a layout was computed from, so that a caller can ask later whether to run it
 * again. Take walks the subtree, records its live layout components and stores the version and a
 * hash of their inputs. IsStale compares both with the present, rehashing the recorded components
 * without another walk.
 */
#include "engine/ui/LayoutSnapshot.hpp"

#include "engine/core/Object.hpp"
#include "engine/ui/LayoutHash.hpp"
#include "engine/ui/LayoutInterfaces.hpp"

namespace engine::ui {

bool LayoutSnapshot::IsStale(const Object& root) const {
    // The version first: once it moved, a recorded component may be gone.
    return !isTaken || root.SubtreeVersion() != subtreeVersion || InputsHash() != inputsHash;
}

void LayoutSnapshot::Take(const Object& root) {
    // The lists hold plain pointers that own nothing, so the old ones are dropped before
    // collecting afresh.
    elements.clear();
    controllers.clear();
    ignorers.clear();
    Collect(root);
    subtreeVersion = root.SubtreeVersion();
    inputsHash = InputsHash();
    isTaken = true;
}

void LayoutSnapshot::Collect(const Object& object) {
    if (!object.IsActiveInHierarchy()) return;
    // A component goes into a list for each interface it implements; a LayoutElement is recorded
    // as both element and ignorer.
    for (const auto& component : object.Components()) {
        if (!component->IsEnabled() || component->IsDestroyed()) continue;
        if (const auto* element = dynamic_cast<const ILayoutElement*>(component.get())) elements.push_back(element);
        if (const auto* controller = dynamic_cast<const ILayoutController*>(component.get()))
            controllers.push_back(controller);
        if (const auto* ignorer = dynamic_cast<const ILayoutIgnorer*>(component.get())) ignorers.push_back(ignorer);
    }
    for (const Object* child : object.Children()) Collect(*child);
}

// The hash depends on order. The lists stay unchanged between calls to Take, so equal inputs give
// an equal value.
std::uint64_t LayoutSnapshot::InputsHash() const {
    LayoutHash hash;
    for (const ILayoutElement* element : elements) element->AddLayoutInputs(hash);
    for (const ILayoutController* controller : controllers) controller->AddLayoutInputs(hash);
    for (const ILayoutIgnorer* ignorer : ignorers) ignorer->AddLayoutInputs(hash);
    return hash.Value();
}

}  // namespace engine::ui
