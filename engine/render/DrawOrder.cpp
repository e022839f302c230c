/*
 * Turns each drawable's enclosing groups into a run of sort keys in one shared buffer, then orders
 * the drawables by comparing their runs. Sort empties the buffers, fills them through AddKeyPath
 * and copies out the sorted pointers.
 */
#include "engine/render/DrawOrder.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/SortingGroup.hpp"
#include "engine/render/WorldDrawable.hpp"

#include <algorithm>

namespace engine {

void DrawOrder::AddKeyPath(const WorldDrawable& drawable) {
    const auto first = static_cast<std::uint32_t>(keys.size());
    auto keyOf = [](int layer, std::int32_t order, const Component& component) {
        const Object& object = component.GetObject();
        return SortKey{layer, order, object.InstanceId(), object.IndexOf(component)};
    };
    for (const Object* object = &drawable.GetObject(); object; object = object->Parent()) {
        const SortingGroup* group = object->Get<SortingGroup>();
        if (group && group->IsEnabled()) keys.push_back(keyOf(group->sortingLayer, group->sortingOrder, *group));
    }
    // The walk up the parents found the innermost group first, but comparison must start at the
    // outermost. Only this drawable's own tail of keys is reversed.
    std::reverse(keys.begin() + first, keys.end());
    keys.push_back(keyOf(drawable.sortingLayer, drawable.sortingOrder, drawable));
    // An offset, unlike a pointer, survives keys reallocating as later drawables are added.
    entries.push_back({first, static_cast<std::uint32_t>(keys.size()) - first, &drawable});
}

const std::vector<const WorldDrawable*>& DrawOrder::Sort(const World& world) {
    keys.clear();
    entries.clear();
    world.ForEachOf<WorldDrawable>([this](const WorldDrawable& drawable) {
        if (drawable.IsActiveAndEnabled()) AddKeyPath(drawable);
    });
    // The first differing key decides: a drawable of layer 9 inside a group of layer 0 precedes an
    // ungrouped one of layer 1.
    std::sort(entries.begin(), entries.end(), [this](const Entry& a, const Entry& b) {
        const auto aKeys = keys.begin() + a.first;
        const auto bKeys = keys.begin() + b.first;
        return std::lexicographical_compare(aKeys, aKeys + a.count, bKeys, bKeys + b.count);
    });
    ordered.clear();
    for (const Entry& entry : entries) ordered.push_back(entry.drawable);
    return ordered;
}

}  // namespace engine
