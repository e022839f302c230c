/*
 * Lays out a subtree in one call and answers size queries for single rects. Each axis takes two
 * passes: CalculateUp lets elements compute their sizes from the leaves upward, then ControlDown
 * lets controllers assign sizes and positions from the root downward. Disabled or destroyed
 * components take no part, and inactive branches are skipped by both passes. The functions in the
 * layout namespace merge the answers of several elements on one object into a single size.
 */
#include "engine/ui/LayoutRebuilder.hpp"

#include "engine/core/Object.hpp"
#include "engine/ui/LayoutInterfaces.hpp"

#include <algorithm>
#include <functional>
#include <limits>

namespace engine::ui {
namespace {

bool IsLive(const Component& component) { return component.IsEnabled() && !component.IsDestroyed(); }

template <class Interface>
std::vector<Interface*> Live(const Object& object) {
    std::vector<Interface*> found;
    for (const auto& component : object.Components()) {
        if (!IsLive(*component)) continue;
        if (auto* typed = dynamic_cast<Interface*>(component.get())) found.push_back(typed);
    }
    return found;
}

void CalculateUp(const Object& object, Axis axis) {
    if (!object.IsActiveInHierarchy()) return;
    // Children go first because a group on this object may build its own size from theirs.
    for (const Object* child : object.Children()) CalculateUp(*child, axis);
    for (ILayoutElement* element : Live<ILayoutElement>(object)) {
        if (axis == Axis::Horizontal)
            element->CalculateLayoutInputHorizontal();
        else
            element->CalculateLayoutInputVertical();
    }
}

void ControlDown(const Object& object, Axis axis) {
    if (!object.IsActiveInHierarchy()) return;
    // The parent's controllers have already run, so the local position is refreshed for the
    // parent's new rect before this object's controllers work.
    if (const auto* rect = object.Get<RectTransform>()) rect->Sync();
    auto controllers = Live<ILayoutController>(object);
    // Self controllers settle the object's own size before its other controllers divide that size
    // among children. The stable form keeps component order within both halves.
    std::stable_partition(controllers.begin(), controllers.end(),
                          [](ILayoutController* c) { return dynamic_cast<ILayoutSelfController*>(c) != nullptr; });
    for (ILayoutController* controller : controllers) {
        if (axis == Axis::Horizontal)
            controller->SetLayoutHorizontal();
        else
            controller->SetLayoutVertical();
    }
    for (const Object* child : object.Children()) ControlDown(*child, axis);
}

void SyncDown(const Object& object) {
    if (const auto* rect = object.Get<RectTransform>()) rect->Sync();
    for (const Object* child : object.Children()) SyncDown(*child);
}

// Negative answers are skipped before priorities are compared, so an element without an opinion
// cannot hide a lower one. With 80 at priority 0 and 120 at priority 1 the result is 120; if the
// second answers -1 it is 80. Equal priorities give the larger value, and with no opinion at all
// the fallback is returned.
float Property(const RectTransform& rect, const std::function<float(const ILayoutElement&)>& read, float fallback) {
    float value = fallback;
    int priority = std::numeric_limits<int>::min();
    for (const ILayoutElement* element : Live<ILayoutElement>(rect.GetObject())) {
        const float candidate = read(*element);
        if (candidate < 0.0f) continue;
        const int elementPriority = element->LayoutPriority();
        if (elementPriority > priority) {
            priority = elementPriority;
            value = candidate;
        } else if (elementPriority == priority) {
            value = std::max(value, candidate);
        }
    }
    return value;
}

}  // namespace

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform& root) {
    const Object& object = root.GetObject();
    SyncDown(object);
    CalculateUp(object, Axis::Horizontal);
    ControlDown(object, Axis::Horizontal);
    // Heights are calculated once widths are assigned, so an element can derive its height from
    // its final width.
    CalculateUp(object, Axis::Vertical);
    ControlDown(object, Axis::Vertical);
    // SyncDown has no active check, so inactive rects, which ControlDown passed over, also follow
    // their parents' new sizes.
    SyncDown(object);
}

namespace layout {

float MinSize(const RectTransform& rect, Axis axis) {
    return Property(
        rect, [axis](const ILayoutElement& e) { return axis == Axis::Horizontal ? e.MinWidth() : e.MinHeight(); },
        0.0f);
}

float PreferredSize(const RectTransform& rect, Axis axis) {
    const float preferred = Property(
        rect,
        [axis](const ILayoutElement& e) { return axis == Axis::Horizontal ? e.PreferredWidth() : e.PreferredHeight(); },
        0.0f);
    // A preferred size below the minimum is raised to it: minimum 50 and preferred 30 give 50.
    return std::max(MinSize(rect, axis), preferred);
}

float FlexibleSize(const RectTransform& rect, Axis axis) {
    return Property(
        rect,
        [axis](const ILayoutElement& e) { return axis == Axis::Horizontal ? e.FlexibleWidth() : e.FlexibleHeight(); },
        0.0f);
}

bool IsIgnored(const RectTransform& rect) {
    for (const ILayoutIgnorer* ignorer : Live<ILayoutIgnorer>(rect.GetObject())) {
        if (ignorer->IgnoresLayout()) return true;
    }
    return false;
}

}  // namespace layout

}  // namespace engine::ui
