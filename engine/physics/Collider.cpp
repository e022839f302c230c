/*
 * Places a collider's local shape in the world and ties its enabled state to registration with the
 * physics world. The setters only raise the dirty flag, so the fixture changes at the next sync.
 * The serial is drawn once and survives disabling.
 */
#include "engine/physics/Collider.hpp"

#include "engine/core/World.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/RigidBody.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

void Collider::SetOffset(Vec2 newOffset) {
    offset = newOffset;
    MarkShapeChanged();
}

void Collider::SetTrigger(bool trigger) {
    isTrigger = trigger;
    MarkShapeChanged();
}

ColliderShape Collider::WorldShape() const {
    const Object& object = GetObject();
    const Vec3 scale = object.LossyScale();
    const float scaleX = std::abs(scale.x);
    const float scaleY = std::abs(scale.y);
    ColliderShape shape = LocalShape();
    shape.center = object.TransformPoint(Vec3(offset.x, offset.y, 0.0f)).XY();
    shape.angle = object.Rotation();
    shape.halfSize = {shape.halfSize.x * scaleX, shape.halfSize.y * scaleY};
    // A circle stays a circle: radius 0.5 under scale (2, -3) becomes 0.5 * 3 = 1.5.
    shape.radius *= std::max(scaleX, scaleY);
    return shape;
}

Rect Collider::Bounds() const {
    const ColliderShape shape = WorldShape();
    if (shape.kind == ColliderShape::Kind::Circle) {
        return Rect::FromCenter(shape.center, {shape.radius * 2.0f, shape.radius * 2.0f});
    }
    const float radians = shape.angle * std::numbers::pi_v<float> / 180.0f;
    const float cosine = std::abs(std::cos(radians));
    const float sine = std::abs(std::sin(radians));
    // Half extents (2, 1) turned by 90 degrees give (1, 2).
    const Vec2 extent{cosine * shape.halfSize.x + sine * shape.halfSize.y,
                      sine * shape.halfSize.x + cosine * shape.halfSize.y};
    return Rect::FromCenter(shape.center, extent * 2.0f);
}

RigidBody* Collider::AttachedRigidBody() const {
    // The owner found by the last sync wins; otherwise the hierarchy is searched.
    if (isRegistered && body) return body;
    for (const Object* current = &GetObject(); current; current = current->Parent()) {
        if (RigidBody* found = current->Get<RigidBody>(); found && found->IsActiveAndEnabled()) return found;
    }
    return nullptr;
}

void Collider::Awake() {
    if (serial == 0) serial = PhysicsWorld::Of(GetWorld()).NextColliderSerial();
}

void Collider::OnEnable() { PhysicsWorld::Of(GetWorld()).AddCollider(*this); }

void Collider::OnDisable() {
    // Looks the service up without creating it, so disabling never brings a physics world into
    // being.
    if (PhysicsWorld* physics = GetWorld().FindService<PhysicsWorld>()) physics->RemoveCollider(*this);
}

}  // namespace engine
