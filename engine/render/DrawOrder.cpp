#include "engine/render/DrawOrder.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/SortingGroup.hpp"
#include "engine/render/WorldDrawable.hpp"

#include <algorithm>
#include <cstdint>
#include <tuple>

namespace engine {

namespace {

struct SortKey {
    int layer;
    std::int32_t order;
    std::uint64_t instanceId;
    int componentIndex;

    auto operator<=>(const SortKey&) const = default;
};

SortKey KeyOf(int layer, std::int32_t order, const Component& component) {
    const Object& object = component.GetObject();
    return {layer, order, object.InstanceId(), object.IndexOf(component)};
}

/// The keys from the outermost enclosing sorting group down to the drawable itself.
std::vector<SortKey> KeyPath(const WorldDrawable& drawable) {
    std::vector<SortKey> path;
    for (const Object* object = &drawable.GetObject(); object; object = object->Parent()) {
        const SortingGroup* group = object->Get<SortingGroup>();
        if (group && group->IsEnabled()) path.push_back(KeyOf(group->sortingLayer, group->sortingOrder, *group));
    }
    std::reverse(path.begin(), path.end());
    path.push_back(KeyOf(drawable.sortingLayer, drawable.sortingOrder, drawable));
    return path;
}

}  // namespace

std::vector<const WorldDrawable*> DrawOrder(const World& world) {
    std::vector<std::pair<std::vector<SortKey>, const WorldDrawable*>> keyed;
    for (const WorldDrawable* drawable : world.FindAll<WorldDrawable>()) {
        if (drawable->IsActiveAndEnabled()) keyed.emplace_back(KeyPath(*drawable), drawable);
    }
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<const WorldDrawable*> ordered;
    ordered.reserve(keyed.size());
    for (const auto& entry : keyed) ordered.push_back(entry.second);
    return ordered;
}

}  // namespace engine
