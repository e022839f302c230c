#pragma once

#include <functional>
#include <vector>

namespace engine {
class Object;
class World;
}  // namespace engine

namespace engine::ui {

class Canvas;
class Graphic;

/// Draw order of the UI: canvases that draw by their own order (roots and overriding nested
/// ones) sorted by sorting order, ties in hierarchy order; inside each, depth-first sibling order.
namespace canvas_order {

[[nodiscard]] std::vector<Canvas*> DrawnCanvases(const World& world);

struct Visitor {
    std::function<void(const Object&)> enter;  // before an object's graphics and children
    std::function<void(const Object&)> leave;
    std::function<void(Graphic&)> graphic;
};

/// Walks the canvas's objects that it draws itself (nested overriding canvases left out).
void Walk(Canvas& canvas, const Visitor& visitor);

/// Its graphics in draw order, the last on top.
[[nodiscard]] std::vector<Graphic*> GraphicsOf(Canvas& canvas);

}  // namespace canvas_order

}  // namespace engine::ui
