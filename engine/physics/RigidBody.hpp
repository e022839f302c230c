#pragma once

#include "engine/core/Component.hpp"
#include "engine/math/Vector.hpp"

#include <cstdint>
#include <vector>

class b2Body;

namespace engine {

class Collider;
class PhysicsWorld;

enum class BodyType { Dynamic, Kinematic, Static };

/// A body simulated by the World's PhysicsWorld, without gravity and with fixed rotation.
/// Moving its object by code (Object::SetPosition) teleports the body; dynamic and kinematic
/// bodies write their simulated position back to the object after each physics step.
class RigidBody : public Component {
public:
    explicit RigidBody(BodyType bodyType = BodyType::Dynamic) : type(bodyType) {}

    [[nodiscard]] BodyType Type() const { return type; }
    void SetType(BodyType bodyType);
    /// A body that is not simulated takes part in no contact and no query.
    [[nodiscard]] bool IsSimulated() const { return isSimulated; }
    void SetSimulated(bool simulated);
    [[nodiscard]] Vec2 Velocity() const;
    void SetVelocity(Vec2 newVelocity);

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class PhysicsWorld;

    /// Pushes type, simulated flag and velocity to a newly created body.
    void ApplyToBody();

    BodyType type;
    bool isSimulated = true;
    Vec2 velocity;

    // Kept by PhysicsWorld while the body is registered.
    b2Body* body = nullptr;
    std::vector<Collider*> colliders;
    std::uint64_t syncedVersion = 0;
};

}  // namespace engine
