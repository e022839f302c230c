#pragma once

#include "engine/physics/Collider.hpp"

namespace engine {

/// An axis-aligned box in its object's space (rotated with the object).
class BoxCollider : public Collider {
public:
    explicit BoxCollider(Vec2 boxSize = {1.0f, 1.0f}, Vec2 boxOffset = {}) : Collider(boxOffset), size(boxSize) {}

    [[nodiscard]] Vec2 Size() const { return size; }
    void SetSize(Vec2 newSize);

protected:
    [[nodiscard]] ColliderShape LocalShape() const override;

private:
    Vec2 size;
};

}  // namespace engine
