#pragma once

#include "engine/core/Component.hpp"
#include "engine/math/Rect.hpp"
#include "engine/math/Vector.hpp"

#include <cstdint>

class b2Fixture;

namespace engine {

class PhysicsWorld;
class RigidBody;

/// A collider's shape in world space (or, inside the physics layer, in its body's space).
struct ColliderShape {
    enum class Kind { Box, Circle };
    Kind kind = Kind::Box;
    Vec2 center;
    float angle = 0.0f;   ///< degrees about z
    Vec2 halfSize;        ///< boxes
    float radius = 0.0f;  ///< circles
    bool operator==(const ColliderShape&) const = default;
};

/// Base of the box and circle colliders. A collider moves with the nearest RigidBody up its
/// hierarchy (following its own transform relative to that body), or is static when there is none.
/// Its size is scaled by the object's lossy scale (absolute values). Contacts reach components on
/// its own object and on its rigid body's object.
class Collider : public Component {
public:
    [[nodiscard]] Vec2 Offset() const { return offset; }
    void SetOffset(Vec2 newOffset);
    [[nodiscard]] bool IsTrigger() const { return isTrigger; }
    void SetTrigger(bool trigger);

    /// The shape where the transform places it now.
    [[nodiscard]] ColliderShape WorldShape() const;
    /// World axis-aligned bounds of WorldShape().
    [[nodiscard]] Rect Bounds() const;
    /// The body this collider moves with; null for a static collider.
    [[nodiscard]] RigidBody* AttachedRigidBody() const;
    /// Order in which colliders woke in their World (queries list colliders in this order).
    [[nodiscard]] std::uint64_t CreationIndex() const { return serial; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

protected:
    Collider() = default;
    explicit Collider(Vec2 colliderOffset) : offset(colliderOffset) {}
    /// The unscaled shape at the object's origin: kind and half size or radius.
    [[nodiscard]] virtual ColliderShape LocalShape() const = 0;
    void MarkShapeChanged() { isShapeDirty = true; }

private:
    friend class PhysicsWorld;

    Vec2 offset;
    bool isTrigger = false;

    // Kept by PhysicsWorld while the collider is registered.
    b2Fixture* fixture = nullptr;
    RigidBody* body = nullptr;
    ColliderShape builtShape;
    std::uint64_t serial = 0;
    std::uint64_t syncedVersion = 0;
    int builtLayer = -1;
    bool isRegistered = false;
    bool isShapeDirty = true;
};

}  // namespace engine
