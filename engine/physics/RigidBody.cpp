/*
 * Keeps type, simulated flag and velocity in the component, so the setters work with or without a
 * Box2D body. Enabling registers it with PhysicsWorld; while `body` is set, setters also forward
 * to Box2D and Velocity() reads the live value instead of the stored one.
 */
#include "engine/physics/RigidBody.hpp"

#include "engine/core/World.hpp"
#include "engine/physics/PhysicsWorld.hpp"

#include <box2d/box2d.h>

namespace engine {
namespace {

b2BodyType ToBox2dType(BodyType type) {
    switch (type) {
        case BodyType::Dynamic:
            return b2_dynamicBody;
        case BodyType::Kinematic:
            return b2_kinematicBody;
        case BodyType::Static:
            return b2_staticBody;
    }
    return b2_staticBody;
}

}  // namespace

// Needs a non-null body. The type goes first because Box2D ignores a velocity set on a static
// body.
void RigidBody::ApplyToBody() {
    body->SetType(ToBox2dType(type));
    body->SetFixedRotation(true);
    body->SetEnabled(isSimulated);
    if (type != BodyType::Static) body->SetLinearVelocity({velocity.x, velocity.y});
}

void RigidBody::SetType(BodyType bodyType) {
    type = bodyType;
    if (!body) return;
    body->SetType(ToBox2dType(type));
    // Box2D zeroes the velocity of a body turned static, so the stored copy is read back to match.
    velocity = {body->GetLinearVelocity().x, body->GetLinearVelocity().y};
}

void RigidBody::SetSimulated(bool simulated) {
    isSimulated = simulated;
    if (body) body->SetEnabled(simulated);
}

Vec2 RigidBody::Velocity() const {
    if (!body) return velocity;
    const b2Vec2 current = body->GetLinearVelocity();
    return {current.x, current.y};
}

void RigidBody::SetVelocity(Vec2 newVelocity) {
    velocity = newVelocity;
    if (body && type != BodyType::Static) body->SetLinearVelocity({velocity.x, velocity.y});
}

void RigidBody::OnEnable() { PhysicsWorld::Of(GetWorld()).AddBody(*this); }

void RigidBody::OnDisable() {
    if (PhysicsWorld* physics = GetWorld().FindService<PhysicsWorld>()) physics->RemoveBody(*this);
}

}  // namespace engine
