#pragma once

#include "engine/math/Vector.hpp"

namespace engine {

class Collider;

/// What a component receives for a collision between two solid (non-trigger) colliders.
struct Collision {
    Collider* collider = nullptr;     ///< the other collider
    Collider* ownCollider = nullptr;  ///< the receiver's collider
    Vec2 point;                       ///< a contact point (zero on exit)
    Vec2 normal;                      ///< from the other collider towards the receiver's (zero on exit)
    Vec2 relativeVelocity;            ///< the other body's velocity minus the receiver's
};

}  // namespace engine
