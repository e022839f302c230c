/*
 * Keeps the radius as given, sign included, flags changes for the next sync, and reports its
 * absolute value.
 */
#include "engine/physics/CircleCollider.hpp"

#include <cmath>

namespace engine {

void CircleCollider::SetRadius(float newRadius) {
    radius = newRadius;
    MarkShapeChanged();
}

ColliderShape CircleCollider::LocalShape() const {
    ColliderShape shape;
    shape.kind = ColliderShape::Kind::Circle;
    shape.radius = std::abs(radius);
    return shape;
}

}  // namespace engine
