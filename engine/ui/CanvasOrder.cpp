/*
 * Builds the draw order in two stages: a depth-first walk gathers the canvases that draw
 * themselves, then a sort puts them in sorting order. The graphics of one canvas come from a
 * second walk, which turns back at a nested canvas that draws itself. Both walks skip inactive
 * subtrees whole.
 */
#include "engine/ui/CanvasOrder.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"

#include <algorithm>

namespace engine::ui::canvas_order {
namespace {

bool DrawsItself(const Canvas& canvas) { return canvas.IsRootCanvas() || canvas.overrideSorting; }

void HierarchyOrder(const Object& object, std::vector<Canvas*>& out) {
    if (!object.IsActiveInHierarchy()) return;
    object.ForEachOf<Canvas>([&out](Canvas& canvas) {
        if (canvas.IsEnabled() && DrawsItself(canvas)) out.push_back(&canvas);
    });
    for (const Object* child : object.Children()) HierarchyOrder(*child, out);
}

void WalkObject(const Object& object, const Canvas& owner, const Visitor& visitor) {
    if (!object.IsActiveInHierarchy()) return;
    // The owner must be let through, since the walk starts on its object. A nested canvas that is
    // disabled or doesn't override sorting is walked too, so its graphics draw with the owner's.
    if (const Canvas* nested = object.Get<Canvas>();
        nested && nested != &owner && nested->IsEnabled() && DrawsItself(*nested)) {
        return;
    }
    if (visitor.enter) visitor.enter(object);
    if (visitor.graphic) {
        object.ForEachOf<Graphic>([&visitor](Graphic& graphic) {
            if (graphic.IsEnabled()) visitor.graphic(graphic);
        });
    }
    for (const Object* child : object.Children()) WalkObject(*child, owner, visitor);
    if (visitor.leave) visitor.leave(object);
}

}  // namespace

std::vector<Canvas*> DrawnCanvases(const World& world) {
    std::vector<Canvas*> canvases;
    for (const Object* root : world.Roots()) HierarchyOrder(*root, canvases);
    // Must be stable to keep ties in hierarchy order: A, B, C with orders 1, 0, 1 become B, A, C.
    std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) {
        return a->EffectiveSortingOrder() < b->EffectiveSortingOrder();
    });
    return canvases;
}

void Walk(Canvas& canvas, const Visitor& visitor) { WalkObject(canvas.GetObject(), canvas, visitor); }

std::vector<Graphic*> GraphicsOf(Canvas& canvas) {
    std::vector<Graphic*> graphics;
    Walk(canvas, {nullptr, nullptr, [&graphics](Graphic& graphic) { graphics.push_back(&graphic); }});
    return graphics;
}

}  // namespace engine::ui::canvas_order
