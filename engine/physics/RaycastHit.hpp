#pragma once

#include "engine/math/Vector.hpp"

namespace engine {

class Collider;

/// One hit of a ray, box or circle cast. A shape already overlapping at the start reports
/// distance 0 and the normal opposite to the cast direction.
struct RaycastHit {
    Collider* collider = nullptr;
    Vec2 point;
    Vec2 normal;
    float distance = 0.0f;
    float fraction = 0.0f;  ///< distance over the cast length
};

}  // namespace engine
