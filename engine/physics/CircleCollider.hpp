#pragma once

#include "engine/physics/Collider.hpp"

namespace engine {

/// A circle; its radius scales with the larger of the object's x and y scale.
class CircleCollider : public Collider {
public:
    explicit CircleCollider(float circleRadius = 0.5f, Vec2 circleOffset = {})
        : Collider(circleOffset), radius(circleRadius) {}

    [[nodiscard]] float Radius() const { return radius; }
    void SetRadius(float newRadius);

protected:
    [[nodiscard]] ColliderShape LocalShape() const override;

private:
    float radius;
};

}  // namespace engine
