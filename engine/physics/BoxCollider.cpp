/*
 * Keeps the size as given, sign included, flags changes for the next sync, and reports absolute
 * half extents.
 */
#include "engine/physics/BoxCollider.hpp"

#include <cmath>

namespace engine {

void BoxCollider::SetSize(Vec2 newSize) {
    size = newSize;
    MarkShapeChanged();
}

ColliderShape BoxCollider::LocalShape() const {
    ColliderShape shape;
    shape.kind = ColliderShape::Kind::Box;
    shape.halfSize = {std::abs(size.x) * 0.5f, std::abs(size.y) * 0.5f};
    return shape;
}

}  // namespace engine
