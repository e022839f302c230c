#pragma once

#include "engine/math/Vector.hpp"
#include "engine/physics/LayerMask.hpp"
#include "engine/physics/PhysicsLayers.hpp"
#include "engine/physics/RaycastHit.hpp"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace engine {

class Collider;
class RigidBody;
class World;

/// The physics of one World (a service): Box2D without gravity, stepped in Phase::PhysicsStep by
/// the fixed step. Each step syncs moved objects into Box2D, simulates, writes dynamic and
/// kinematic bodies back, then raises contact callbacks: trigger enter/stay/exit for every pair
/// of overlapping colliders of which one is a trigger (static against static excepted), collision
/// enter/exit for touching solid pairs. Disabling a collider, deactivating its object or turning
/// its body's simulation off raises the exits of its current contacts when it leaves (at once, or
/// right after the events under way when it happens inside a contact callback); a destroyed
/// collider leaves at the end of the frame, so it may see one more stay first. No callback ever
/// names a collider that has left. Queries see transforms as they are at the call and return
/// trigger colliders too; an object whose layer is outside the table counts as "Default".
class PhysicsWorld {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// The World's physics, created on first use.
    static PhysicsWorld& Of(World& world);

    // Layers and the collision matrix
    [[nodiscard]] PhysicsLayers& Layers();
    [[nodiscard]] const PhysicsLayers& Layers() const;
    int RegisterLayer(std::string_view name) { return Layers().RegisterLayer(name); }
    [[nodiscard]] int LayerIndex(std::string_view name) const { return Layers().IndexOf(name); }
    [[nodiscard]] LayerMask MaskOf(std::initializer_list<std::string_view> names) const {
        return Layers().MaskOf(names);
    }
    void SetLayersCollide(int a, int b, bool doCollide);
    void SetLayersCollide(std::string_view a, std::string_view b, bool doCollide);

    // Queries: results in collider creation order, hits by distance (ties in creation order).
    [[nodiscard]] Collider* OverlapPoint(Vec2 point, LayerMask mask = LayerMask::All());
    [[nodiscard]] std::vector<Collider*> OverlapPointAll(Vec2 point, LayerMask mask = LayerMask::All());
    [[nodiscard]] std::vector<Collider*> OverlapCircle(Vec2 center, float radius, LayerMask mask = LayerMask::All());
    [[nodiscard]] std::vector<Collider*> OverlapBox(Vec2 center, Vec2 size, float angleDegrees,
                                                    LayerMask mask = LayerMask::All());
    [[nodiscard]] std::optional<RaycastHit> Raycast(Vec2 origin, Vec2 direction, float distance,
                                                    LayerMask mask = LayerMask::All());
    [[nodiscard]] std::vector<RaycastHit> RaycastAll(Vec2 origin, Vec2 direction, float distance,
                                                     LayerMask mask = LayerMask::All());
    [[nodiscard]] std::vector<RaycastHit> BoxCast(Vec2 origin, Vec2 size, float angleDegrees, Vec2 direction,
                                                  float distance, LayerMask mask = LayerMask::All());
    [[nodiscard]] std::vector<RaycastHit> CircleCast(Vec2 origin, float radius, Vec2 direction, float distance,
                                                     LayerMask mask = LayerMask::All());

    /// Pushes moved objects, new and changed colliders into Box2D (each step and query does this).
    void SyncTransforms();

    // Used by the physics components.
    std::uint64_t NextColliderSerial();
    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider);
    void AddBody(RigidBody& body);
    void RemoveBody(RigidBody& body);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace engine
