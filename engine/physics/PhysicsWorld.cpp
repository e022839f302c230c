/*
 * Mirrors the engine's colliders and rigid bodies into a Box2D world, steps it, and turns contacts
 * into component callbacks. Each step syncs transforms in, simulates, writes positions back,
 * compares the touching pairs with those of the step before, and only then calls handlers.
 * Fixtures are built lazily by the sync, so the queries sync first as well. Colliders are
 * identified by serial numbers, which order the registry, the contact pairs and tied query
 * results. Overlaps and casts use Box2D to find candidates, then measure the distance between the
 * true surfaces.
 */
#include "engine/physics/PhysicsWorld.hpp"

#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Collision.hpp"
#include "engine/physics/RigidBody.hpp"

#include <box2d/b2_collision.h>
#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <utility>

namespace engine {
namespace {

constexpr int VelocityIterations = 8;
constexpr int PositionIterations = 3;
constexpr float MinHalfExtent = 0.001f;        // Box2D needs a box with some area
constexpr float MaxQueryDistance = 100000.0f;  // stands in for an endless ray or cast
constexpr float TouchTolerance = 1e-5f;        // surfaces this close count as overlapping
constexpr float CastSkinAllowance = 0.05f;     // b2ShapeCast gives up this close; refine by hand
constexpr int MaxCastRefinements = 24;
// Closest points nearer than this (float steps far from the origin are about 6e-5 at 500 units)
// give no reliable direction: the refinement keeps the normal it has.
constexpr float MinNormalSeparation = 1e-4f;

using Pair = std::pair<std::uint64_t, std::uint64_t>;

// Puts the smaller serial first, so that (7, 3) and (3, 7) are one pair and sorted lists of pairs
// can be compared between steps.
Pair MakePair(std::uint64_t a, std::uint64_t b) { return a < b ? Pair{a, b} : Pair{b, a}; }

b2Vec2 ToB2(Vec2 value) { return {value.x, value.y}; }
Vec2 FromB2(b2Vec2 value) { return {value.x, value.y}; }
float ToRadians(float degrees) { return degrees * std::numbers::pi_v<float> / 180.0f; }

Vec2 Rotate(Vec2 point, float degrees) {
    const float radians = ToRadians(degrees);
    const float cosine = std::cos(radians);
    const float sine = std::sin(radians);
    return {point.x * cosine - point.y * sine, point.x * sine + point.y * cosine};
}

// Build stores the collider's address in the fixture's user data. The pointer is valid because the
// fixture is dropped when its collider is unregistered.
Collider* ColliderOf(const b2Fixture* fixture) {
    return reinterpret_cast<Collider*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
}

template <class Report>
class QueryAdapter : public b2QueryCallback {
public:
    explicit QueryAdapter(Report reportFixture) : report(std::move(reportFixture)) {}
    bool ReportFixture(b2Fixture* fixture) override {
        report(fixture);
        // True tells Box2D to go on, so the query visits the remaining candidates too.
        return true;
    }

private:
    Report report;
};

template <class Report>
void QueryAabb(const b2World& world, const b2AABB& bounds, Report report) {
    QueryAdapter<Report> adapter(std::move(report));
    world.QueryAABB(&adapter, bounds);
}

/// A shape built for one query, with its world transform.
struct QueryShape {
    b2PolygonShape polygon;
    b2CircleShape circle;
    b2Transform transform;
    bool isCircle = false;

    [[nodiscard]] const b2Shape& Shape() const {
        return isCircle ? static_cast<const b2Shape&>(circle) : static_cast<const b2Shape&>(polygon);
    }
    [[nodiscard]] b2AABB Bounds() const {
        b2AABB bounds;
        Shape().ComputeAABB(&bounds, transform, 0);
        return bounds;
    }
};

QueryShape BoxQuery(Vec2 center, Vec2 size, float angleDegrees) {
    QueryShape query;
    // A box with a zero side would give Box2D a degenerate polygon, so each half extent has a
    // floor: size (0, 2) becomes half extents (0.001, 1).
    query.polygon.SetAsBox(std::max(std::abs(size.x) * 0.5f, MinHalfExtent),
                           std::max(std::abs(size.y) * 0.5f, MinHalfExtent));
    query.transform.Set(ToB2(center), ToRadians(angleDegrees));
    return query;
}

QueryShape CircleQuery(Vec2 center, float radius) {
    QueryShape query;
    query.isCircle = true;
    query.circle.m_radius = std::abs(radius);
    query.transform.Set(ToB2(center), 0.0f);
    return query;
}

/// Box2D pads polygons with a skin; overlap and casts here use the true surfaces instead.
float SurfaceRadius(const b2Shape& shape) { return shape.GetType() == b2Shape::e_circle ? shape.m_radius : 0.0f; }

struct Separation {
    float gap = 0.0f;  ///< between the true surfaces; 0 when they overlap
    b2Vec2 pointA;     ///< closest points of the cores
    b2Vec2 pointB;
};

// Measures with useRadii off, so the distance is between cores: a circle's center or a box's
// polygon. Circle radii are then taken off by hand, while the polygon skin is left out. A circle
// of radius 0.5 whose center is 0.8 from a box has a gap of 0.8 - 0.5 = 0.3. The returned points
// stay on the cores, so a caller wanting a point on a circle's surface must add the radius.
Separation Separate(const b2Shape& a, const b2Transform& transformA, const b2Shape& b, const b2Transform& transformB) {
    b2DistanceInput input;
    input.proxyA.Set(&a, 0);
    input.proxyB.Set(&b, 0);
    input.transformA = transformA;
    input.transformB = transformB;
    input.useRadii = false;
    b2SimplexCache cache;
    cache.count = 0;
    b2DistanceOutput output;
    b2Distance(&output, &cache, &input);
    const float gap = output.distance - SurfaceRadius(a) - SurfaceRadius(b);
    return {std::max(gap, 0.0f), output.pointA, output.pointB};
}

bool Overlaps(const b2Fixture& fixture, const QueryShape& query) {
    return Separate(*fixture.GetShape(), fixture.GetBody()->GetTransform(), query.Shape(), query.transform).gap <=
           TouchTolerance;
}

bool Overlaps(const b2Fixture& a, const b2Fixture& b) {
    return Separate(*a.GetShape(), a.GetBody()->GetTransform(), *b.GetShape(), b.GetBody()->GetTransform()).gap <=
           TouchTolerance;
}

struct CastResult {
    float fraction = 0.0f;
    b2Vec2 point;
    b2Vec2 normal;
};

/// Casts the query shape along translation against a fixed target. b2ShapeCast finds the contact
/// of the skinned shapes (stopping short of boxes, or not at all very close); conservative
/// advancement then moves on to where the true surfaces touch.
std::optional<CastResult> CastAgainst(const b2Fixture& target, const QueryShape& moving, b2Vec2 translation) {
    const b2Shape& targetShape = *target.GetShape();
    const b2Transform& targetTransform = target.GetBody()->GetTransform();
    b2ShapeCastInput input;
    input.proxyA.Set(&targetShape, 0);
    input.proxyB.Set(&moving.Shape(), 0);
    input.transformA = targetTransform;
    input.transformB = moving.transform;
    input.translationB = translation;
    b2ShapeCastOutput output;
    CastResult result;
    // Facing back along the motion is the fallback normal, kept while no better direction is
    // known. The translation must not be zero here; Cast makes sure of that by returning early for
    // a zero length.
    result.normal = -translation;
    result.normal.Normalize();
    if (b2ShapeCast(&output, &input)) {
        result.fraction = output.lambda;
        result.normal = output.normal;
    } else if (Separate(targetShape, targetTransform, moving.Shape(), moving.transform).gap > CastSkinAllowance) {
        return std::nullopt;
    }
    // Each round moves the shape to the current fraction, measures the gap there and advances by
    // the distance that can't overshoot. With translation (10, 0), normal (-1, 0) and a gap of
    // 0.02, approach is 10 and the fraction grows by 0.002. When the rounds run out, the last
    // estimate is returned as a hit.
    for (int i = 0; i < MaxCastRefinements; ++i) {
        b2Transform at = moving.transform;
        at.p += result.fraction * translation;
        const Separation separation = Separate(targetShape, targetTransform, moving.Shape(), at);
        b2Vec2 axis = separation.pointB - separation.pointA;
        if (axis.Normalize() > MinNormalSeparation) result.normal = axis;
        // The closest point lies on the target's core, so for a circle it is pushed out along the
        // normal to the surface; for a box the added radius is 0.
        result.point = separation.pointA + SurfaceRadius(targetShape) * result.normal;
        if (separation.gap <= TouchTolerance) return result;
        const float approach = -b2Dot(translation, result.normal);
        // The motion is parallel to the surface or leads away from it, so the gap can't close, and
        // dividing by this value would blow up the fraction.
        if (approach <= b2_epsilon) return std::nullopt;
        result.fraction += separation.gap / approach;
        if (result.fraction > 1.0f) return std::nullopt;
    }
    return result;
}

template <class Hit>
void SortHits(std::vector<Hit>& hits) {
    std::sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.collider->CreationIndex() < b.collider->CreationIndex();
    });
}

void SortByCreation(std::vector<Collider*>& colliders) {
    std::sort(colliders.begin(), colliders.end(),
              [](const Collider* a, const Collider* b) { return a->CreationIndex() < b->CreationIndex(); });
    // Sorting brings repeated pointers together, which unique needs in order to remove them.
    colliders.erase(std::unique(colliders.begin(), colliders.end()), colliders.end());
}

class RayAdapter : public b2RayCastCallback {
public:
    explicit RayAdapter(std::function<void(b2Fixture*, b2Vec2, b2Vec2, float)> reportHit)
        : report(std::move(reportHit)) {}
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
        report(fixture, point, normal, fraction);
        // Returning 1 leaves the ray at full length. Returning the fraction would clip it at this
        // hit and lose the shapes behind it.
        return 1.0f;
    }

private:
    std::function<void(b2Fixture*, b2Vec2, b2Vec2, float)> report;
};

enum class ContactKind { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter, CollisionExit };

bool IsExit(ContactKind kind) { return kind == ContactKind::TriggerExit || kind == ContactKind::CollisionExit; }
bool IsEnter(ContactKind kind) { return kind == ContactKind::TriggerEnter || kind == ContactKind::CollisionEnter; }

/// A contact change to raise. Point, normal and velocity are those seen by the first collider.
/// The colliders stay alive until the dispatch ends: removal only unregisters them, and freeing
/// waits for the end of the frame.
struct ContactEvent {
    ContactKind kind;
    Pair pair;
    Collider* first = nullptr;
    Collider* second = nullptr;
    Vec2 point;
    Vec2 normal;
    Vec2 relativeVelocity;
    bool isCancelled = false;
};

struct Touch {
    Pair pair;
    Vec2 point;
    Vec2 normal;
    Vec2 relativeVelocity;
};

}  // namespace

// Holds the Box2D world together with the registry and contact state that outlive a single step.
// The pair lists describe what was touching after the latest step and are the base for the next
// comparison. The queue lives only through one dispatch, but ExitAllOf may cancel or append
// entries while it runs.
struct PhysicsWorld::Impl {
    explicit Impl(World& owner) : world(owner) {
        b2BodyDef groundDef;
        // A default body definition gives a static body at the origin with no rotation. Colliders
        // without a rigid body hang on it, so their world-space shapes serve unchanged as
        // body-space shapes.
        ground = physics.CreateBody(&groundDef);
    }

    // Sync
    void Sync();
    void SyncBody(RigidBody& body);
    void SyncCollider(Collider& collider);
    [[nodiscard]] RigidBody* OwnerOf(const Collider& collider) const;
    [[nodiscard]] ColliderShape ShapeInBody(const Collider& collider, const RigidBody* owner) const;
    void Build(Collider& collider, const ColliderShape& shape, int layer);
    void DropFixture(Collider& collider);
    void Unbind(Collider& collider);
    [[nodiscard]] b2Filter FilterFor(int layer) const;
    void WriteBack();

    // Contacts
    void Step();
    [[nodiscard]] std::vector<Pair> FindTriggerPairs() const;
    [[nodiscard]] std::vector<Touch> FindTouches() const;
    void QueueTriggerEvents(std::vector<Pair> found);
    void QueueCollisionEvents(const std::vector<Touch>& found);
    void Queue(ContactKind kind, const Pair& pair, const Touch* touch = nullptr);
    void DispatchQueued();
    void ExitAllOf(const Collider& collider);
    void Deliver(const ContactEvent& event);
    void DeliverTo(Collider& receiver, Collider& other, const ContactEvent& event, bool isFirst);
    [[nodiscard]] Collider* Find(std::uint64_t serial) const;

    // Queries
    template <class Accept>
    std::vector<Collider*> Overlapping(const QueryShape& query, LayerMask mask, Accept accept);
    // Filters by the object's present layer, not by the one the fixture was built with. Triggers
    // aren't singled out, so queries return them along with solid colliders.
    [[nodiscard]] bool Passes(const Collider& collider, LayerMask mask) const {
        return mask.Contains(layers.Normalize(collider.GetObject().Layer()));
    }
    std::vector<RaycastHit> Cast(const QueryShape& query, Vec2 direction, float distance, LayerMask mask);

    World& world;
    PhysicsLayers layers;
    // World gravity is zero, so bodies don't fall by themselves.
    b2World physics{b2Vec2(0.0f, 0.0f)};
    b2Body* ground = nullptr;
    // Find searches this list by halves, so an insertion must keep the order.
    std::vector<Collider*> colliders;  // registered, sorted by creation index
    std::vector<RigidBody*> bodies;
    std::vector<Pair> triggerPairs;    // sorted
    std::vector<Pair> collisionPairs;  // sorted
    std::vector<ContactEvent> queued;
    // ExitAllOf looks only at entries after this index, since the current event has already begun
    // to reach its receivers.
    std::size_t dispatching = 0;  // index of the event being raised while isDispatching
    bool isDispatching = false;
    // Starts at 1 because a serial of 0 marks a collider that has none yet.
    std::uint64_t nextSerial = 1;
    int handlerId = 0;
    // Raised when the collision table changes; the next sync then refreshes the filters of
    // existing fixtures without rebuilding them.
    bool areFiltersDirty = false;
    // Raised when a body is added or removed, since that can change the owner of colliders further
    // down the hierarchy whose own transforms didn't move.
    bool areBindingsDirty = false;
};

// ---- Sync ----

void PhysicsWorld::Impl::Sync() {
    if (areFiltersDirty) {
        for (Collider* collider : colliders) {
            if (collider->fixture) collider->fixture->SetFilterData(FilterFor(collider->builtLayer));
        }
        areFiltersDirty = false;
    }
    // Bodies go before colliders, because SyncCollider reads the version that SyncBody has just
    // stored for the owner. The binding flag is cleared only after the colliders have seen it.
    for (RigidBody* body : bodies) SyncBody(*body);
    for (Collider* collider : colliders) SyncCollider(*collider);
    areBindingsDirty = false;
}

void PhysicsWorld::Impl::SyncBody(RigidBody& body) {
    const Object& object = body.GetObject();
    const std::uint64_t version = object.TransformVersion();
    // An equal version means that nothing but the simulation has moved the object since the last
    // sync; WriteBack stores the version after its own changes. Without this check each sync would
    // place the body anew.
    if (version == body.syncedVersion) return;
    body.syncedVersion = version;
    body.body->SetTransform(ToB2(object.Position().XY()), ToRadians(object.Rotation()));
    // Setting the transform doesn't wake a sleeping body, and WriteBack passes over sleeping ones,
    // so a body moved by game code is woken here.
    body.body->SetAwake(true);
}

// Brings one fixture up to date in three stages: leave early when nothing relevant changed, rebind
// when the owner differs, and rebuild only when the shape in body space, the layer or a setter
// asks for it. A child that moved relative to its body gets a new shape, while one whose
// recomputed shape compares equal keeps its fixture.
void PhysicsWorld::Impl::SyncCollider(Collider& collider) {
    const Object& object = collider.GetObject();
    // A collider on its body's own object moved exactly when the body did (synced just before).
    const bool isOnBodyObject = collider.body && &collider.body->GetObject() == &object;
    const std::uint64_t version = isOnBodyObject ? collider.body->syncedVersion : object.TransformVersion();
    const int layer = layers.Normalize(object.Layer());
    const bool hasMoved = version != collider.syncedVersion;
    if (collider.fixture && !areBindingsDirty && !hasMoved && !collider.isShapeDirty && layer == collider.builtLayer)
        return;
    RigidBody* owner = OwnerOf(collider);
    if (owner != collider.body) {
        // Must run before the new owner is stored, since Unbind uses the old one to leave its
        // list. It also drops the fixture, which forces the Build below to create one on the new
        // body.
        Unbind(collider);
        collider.body = owner;
        if (owner) owner->colliders.push_back(&collider);
    }
    const ColliderShape shape = ShapeInBody(collider, owner);
    if (!collider.fixture || collider.isShapeDirty || shape != collider.builtShape || layer != collider.builtLayer) {
        Build(collider, shape, layer);
    }
    collider.syncedVersion = version;
}

RigidBody* PhysicsWorld::Impl::OwnerOf(const Collider& collider) const {
    for (const Object* current = &collider.GetObject(); current; current = current->Parent()) {
        // Only a body that AddBody has given a Box2D body counts, so a component not registered
        // here is passed over and the search goes on to the parents.
        if (RigidBody* found = current->Get<RigidBody>(); found && found->body) return found;
    }
    return nullptr;
}

// Undoes the body's position and rotation. With a body at (10, 0) turned by 90 degrees, a world
// center of (10, 2) is offset (0, 2) and becomes (2, 0) in body space; a world angle of 90 becomes
// 0. Scale stays in the sizes, as Box2D bodies have none.
ColliderShape PhysicsWorld::Impl::ShapeInBody(const Collider& collider, const RigidBody* owner) const {
    ColliderShape shape = collider.WorldShape();
    if (!owner) return shape;
    const Object& bodyObject = owner->GetObject();
    const float bodyAngle = bodyObject.Rotation();
    shape.center = Rotate(shape.center - bodyObject.Position().XY(), -bodyAngle);
    shape.angle -= bodyAngle;
    return shape;
}

// Layer 2 gets category bit 4. If it doesn't collide with layer 4, bit 16 is missing from its
// mask, giving 0xffef. Box2D wants both fixtures' masks to agree, which the symmetric table
// provides.
b2Filter PhysicsWorld::Impl::FilterFor(int layer) const {
    b2Filter filter;
    filter.categoryBits = static_cast<std::uint16_t>(1u << layer);
    filter.maskBits = static_cast<std::uint16_t>(layers.CollisionMask(layer).bits & 0xffffu);
    return filter;
}

// Replaces the fixture as a whole, since its shape, sensor flag and layer are all taken from the
// collider at this point. The owner in collider.body must be settled first, because it decides
// which Box2D body receives the fixture. CreateFixture copies the shape, so the local polygon or
// circle may go out of scope.
void PhysicsWorld::Impl::Build(Collider& collider, const ColliderShape& shape, int layer) {
    DropFixture(collider);
    b2PolygonShape polygon;
    b2CircleShape circle;
    b2FixtureDef definition;
    if (shape.kind == ColliderShape::Kind::Circle) {
        circle.m_p = ToB2(shape.center);
        circle.m_radius = shape.radius;
        definition.shape = &circle;
    } else {
        polygon.SetAsBox(std::max(shape.halfSize.x, MinHalfExtent), std::max(shape.halfSize.y, MinHalfExtent),
                         ToB2(shape.center), ToRadians(shape.angle));
        definition.shape = &polygon;
    }
    definition.isSensor = collider.IsTrigger();
    definition.density = 1.0f;
    definition.friction = 0.0f;
    definition.filter = FilterFor(layer);
    definition.userData.pointer = reinterpret_cast<std::uintptr_t>(&collider);
    b2Body* target = collider.body ? collider.body->body : ground;
    collider.fixture = target->CreateFixture(&definition);
    // Stores the shape as it was before the minimum extent was applied. SyncCollider compares
    // against that form, so a very thin box isn't rebuilt on each change of version.
    collider.builtShape = shape;
    collider.builtLayer = layer;
    collider.isShapeDirty = false;
}

void PhysicsWorld::Impl::DropFixture(Collider& collider) {
    if (!collider.fixture) return;
    // Contacts of the fixture go with it, but the pair lists are kept by serial. Rebuilding a
    // fixture therefore doesn't in itself raise an exit.
    collider.fixture->GetBody()->DestroyFixture(collider.fixture);
    collider.fixture = nullptr;
}

// Clears both directions of the link: the body's list and the collider's pointer. Safe to repeat,
// as a missing fixture or body is simply skipped.
void PhysicsWorld::Impl::Unbind(Collider& collider) {
    DropFixture(collider);
    if (collider.body) std::erase(collider.body->colliders, &collider);
    collider.body = nullptr;
}

void PhysicsWorld::Impl::WriteBack() {
    for (RigidBody* body : bodies) {
        // Static, disabled and sleeping bodies weren't moved by the step, so their objects keep
        // their transforms and versions.
        if (body->type == BodyType::Static || !body->body->IsEnabled() || !body->body->IsAwake()) continue;
        Object& object = body->GetObject();
        const b2Vec2 simulated = body->body->GetPosition();
        const Vec3 current = object.Position();
        // Writes only a real change, so a body at rest doesn't get a new transform version. Depth
        // is kept, as the simulation knows just x and y.
        if (current.x != simulated.x || current.y != simulated.y)
            object.SetPosition({simulated.x, simulated.y, current.z});
        body->syncedVersion = object.TransformVersion();
        // The colliders moved along with their body, so their shapes in body space still hold.
        // Taking over the new versions spares them a needless check at the next sync.
        for (Collider* collider : body->colliders) collider->syncedVersion = collider->GetObject().TransformVersion();
    }
}

// ---- Contacts ----

void PhysicsWorld::Impl::Step() {
    Sync();
    physics.Step(world.GetTime().fixedDeltaTime, VelocityIterations, PositionIterations);
    WriteBack();
    std::vector<Pair> triggers = FindTriggerPairs();
    const std::vector<Touch> touches = FindTouches();
    QueueTriggerEvents(std::move(triggers));
    QueueCollisionEvents(touches);
    DispatchQueued();
}

// Box2D makes contacts only where at least one body is dynamic, so trigger pairs are searched for
// directly, which also covers kinematic bodies. The tree gives rough candidates by bounding box,
// and Overlaps then decides on the true surfaces.
std::vector<Pair> PhysicsWorld::Impl::FindTriggerPairs() const {
    std::vector<Pair> found;
    for (const Collider* collider : colliders) {
        const b2Fixture* fixture = collider->fixture;
        if (!fixture || !fixture->IsSensor() || !fixture->GetBody()->IsEnabled()) continue;
        const b2Body* body = fixture->GetBody();
        QueryAabb(physics, fixture->GetAABB(0), [&, id = collider->serial](b2Fixture* candidate) {
            const b2Body* otherBody = candidate->GetBody();
            // Colliders on one body never trigger each other. Since all static colliders without a
            // rigid body share the ground body, this also leaves out pairs of those.
            if (otherBody == body) return;
            if (otherBody->GetType() == b2_staticBody && body->GetType() == b2_staticBody) return;
            const Collider* other = ColliderOf(candidate);
            if (!layers.DoLayersCollide(collider->builtLayer, other->builtLayer)) return;
            if (Overlaps(*fixture, *candidate)) found.push_back(MakePair(id, other->serial));
        });
    }
    std::sort(found.begin(), found.end());
    // Two triggers that overlap find each other, so their pair is in the list twice until here.
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// Reads solid contacts from Box2D's list once the step is over. Velocities are therefore those
// left by the solver, not those before the impact, and contain no part from rotation.
std::vector<Touch> PhysicsWorld::Impl::FindTouches() const {
    std::vector<Touch> found;
    for (const b2Contact* contact = physics.GetContactList(); contact; contact = contact->GetNext()) {
        const b2Fixture* a = contact->GetFixtureA();
        const b2Fixture* b = contact->GetFixtureB();
        if (!contact->IsTouching() || !contact->IsEnabled() || a->IsSensor() || b->IsSensor()) continue;
        const Collider* colliderA = ColliderOf(a);
        const Collider* colliderB = ColliderOf(b);
        b2WorldManifold manifold;
        contact->GetWorldManifold(&manifold);
        Touch touch;
        touch.pair = MakePair(colliderA->serial, colliderB->serial);
        const bool isAFirst = touch.pair.first == colliderA->serial;
        // Box2D's normal points from A to B; the first collider sees it from the other side.
        touch.normal = FromB2(isAFirst ? -manifold.normal : manifold.normal);
        touch.point = FromB2(manifold.points[0]);
        const b2Vec2 velocityA = a->GetBody()->GetLinearVelocity();
        const b2Vec2 velocityB = b->GetBody()->GetLinearVelocity();
        // The other's velocity minus the receiver's, seen by the first collider: if A is first and
        // moves at (3, 0) towards a resting B, the value is (-3, 0).
        touch.relativeVelocity = FromB2(isAFirst ? velocityB - velocityA : velocityA - velocityB);
        found.push_back(touch);
    }
    // Sorting by pair is what lets QueueCollisionEvents search the list by halves.
    std::sort(found.begin(), found.end(), [](const Touch& a, const Touch& b) { return a.pair < b.pair; });
    found.erase(
        std::unique(found.begin(), found.end(), [](const Touch& a, const Touch& b) { return a.pair == b.pair; }),
        found.end());
    return found;
}

// Compares the last step's pairs with the new ones; both must be sorted. With (1, 2) and (1, 3)
// before and (1, 3) and (2, 4) now, it queues an exit for (1, 2), a stay for (1, 3) and an enter
// for (2, 4). Exits come first, so a receiver leaves old triggers before it enters new ones.
void PhysicsWorld::Impl::QueueTriggerEvents(std::vector<Pair> found) {
    for (const Pair& pair : triggerPairs) {
        if (!std::binary_search(found.begin(), found.end(), pair)) Queue(ContactKind::TriggerExit, pair);
    }
    for (const Pair& pair : found) {
        const bool wasTouching = std::binary_search(triggerPairs.begin(), triggerPairs.end(), pair);
        Queue(wasTouching ? ContactKind::TriggerStay : ContactKind::TriggerEnter, pair);
    }
    // Stored before the dispatch, so that ExitAllOf already works on the new state when a handler
    // removes a collider.
    triggerPairs = std::move(found);
}

void PhysicsWorld::Impl::QueueCollisionEvents(const std::vector<Touch>& found) {
    std::vector<Pair> pairs;
    pairs.reserve(found.size());
    for (const Touch& touch : found) pairs.push_back(touch.pair);
    for (const Pair& pair : collisionPairs) {
        if (!std::binary_search(pairs.begin(), pairs.end(), pair)) Queue(ContactKind::CollisionExit, pair);
    }
    for (const Touch& touch : found) {
        // A pair that goes on touching raises nothing, as collisions have only enter and exit
        // events.
        if (std::binary_search(collisionPairs.begin(), collisionPairs.end(), touch.pair)) continue;
        Queue(ContactKind::CollisionEnter, touch.pair, &touch);
    }
    collisionPairs = std::move(pairs);
}

void PhysicsWorld::Impl::Queue(ContactKind kind, const Pair& pair, const Touch* touch) {
    ContactEvent event{kind, pair, Find(pair.first), Find(pair.second), {}, {}, {}};
    // A collider that is no longer registered can't be looked up by its serial, and the event is
    // dropped because both sides are needed to deliver it.
    if (!event.first || !event.second) return;
    if (touch) {
        event.point = touch->point;
        event.normal = touch->normal;
        event.relativeVelocity = touch->relativeVelocity;
    }
    queued.push_back(event);
}

void PhysicsWorld::Impl::DispatchQueued() {
    isDispatching = true;
    for (dispatching = 0; dispatching < queued.size(); ++dispatching) {
        // A copy, because a handler may remove a collider, which appends exits to the queue and
        // can move its storage. The loop reads the size anew each time, so those exits are
        // delivered in the same dispatch.
        const ContactEvent event = queued[dispatching];
        if (!event.isCancelled) Deliver(event);
    }
    isDispatching = false;
    queued.clear();
}

// During a dispatch, events not yet begun that would report the collider as present are dropped,
// and its exits follow the events already queued; otherwise the exits are raised at once.
void PhysicsWorld::Impl::ExitAllOf(const Collider& collider) {
    const std::uint64_t id = collider.serial;
    const auto involves = [id](const Pair& pair) { return pair.first == id || pair.second == id; };
    std::vector<Pair> unseen;  // entered this step but nobody was told yet
    if (isDispatching) {
        for (std::size_t i = dispatching + 1; i < queued.size(); ++i) {
            ContactEvent& event = queued[i];
            if (event.isCancelled || IsExit(event.kind) || !involves(event.pair)) continue;
            event.isCancelled = true;
            // The pair is already in the current list although its enter was never delivered.
            // Remembering it keeps receivers from getting an exit for something they never saw
            // enter. A cancelled stay isn't remembered, so that pair still gets its exit.
            if (IsEnter(event.kind)) unseen.push_back(event.pair);
        }
    }
    const auto exitCurrent = [&](std::vector<Pair>& current, ContactKind exitKind) {
        std::vector<ContactEvent> exits;
        for (const Pair& pair : current) {
            if (!involves(pair) || std::find(unseen.begin(), unseen.end(), pair) != unseen.end()) continue;
            exits.push_back({exitKind, pair, Find(pair.first), Find(pair.second), {}, {}, {}});
        }
        // Erases the pairs before an exit is delivered. The next step then doesn't report them
        // again, and a handler that removes the other collider finds them gone.
        std::erase_if(current, involves);
        return exits;
    };
    std::vector<ContactEvent> exits = exitCurrent(triggerPairs, ContactKind::TriggerExit);
    std::vector<ContactEvent> collisionExits = exitCurrent(collisionPairs, ContactKind::CollisionExit);
    exits.insert(exits.end(), collisionExits.begin(), collisionExits.end());
    // Works on a separate list, since handlers called by Deliver may change the pair lists
    // themselves.
    for (const ContactEvent& exit : exits) {
        if (isDispatching) {
            queued.push_back(exit);
        } else {
            Deliver(exit);
        }
    }
}

void PhysicsWorld::Impl::Deliver(const ContactEvent& event) {
    DeliverTo(*event.first, *event.second, event, true);
    DeliverTo(*event.second, *event.first, event, false);
}

// Collects the receivers first and calls them afterwards. The handles let a component destroyed by
// an earlier handler be noticed, and components added meanwhile don't get this event. State is
// checked again right before each call, because a handler may have disabled the next receiver.
void PhysicsWorld::Impl::DeliverTo(Collider& receiver, Collider& other, const ContactEvent& event, bool isFirst) {
    std::vector<Handle<Component>> targets;
    Object& own = receiver.GetObject();
    for (const auto& component : own.Components()) targets.emplace_back(component.get());
    // The body's components are added only when the body sits on another object; otherwise they
    // would hear of the event twice.
    if (receiver.body && &receiver.body->GetObject() != &own) {
        for (const auto& component : receiver.body->GetObject().Components()) targets.emplace_back(component.get());
    }
    Collision collision;
    collision.collider = &other;
    collision.ownCollider = &receiver;
    collision.point = event.point;
    // Point, normal and velocity are stored as the first collider sees them, so the second gets
    // the directions reversed.
    collision.normal = isFirst ? event.normal : -event.normal;
    collision.relativeVelocity = isFirst ? event.relativeVelocity : -event.relativeVelocity;
    for (const Handle<Component>& target : targets) {
        Component* component = target.Get();
        if (!component || component->IsDestroyed() || !component->IsActiveAndEnabled()) continue;
        switch (event.kind) {
            case ContactKind::TriggerEnter:
                component->OnTriggerEnter(other);
                break;
            case ContactKind::TriggerStay:
                component->OnTriggerStay(other);
                break;
            case ContactKind::TriggerExit:
                component->OnTriggerExit(other);
                break;
            case ContactKind::CollisionEnter:
                component->OnCollisionEnter(collision);
                break;
            case ContactKind::CollisionExit:
                component->OnCollisionExit(collision);
                break;
        }
    }
}

Collider* PhysicsWorld::Impl::Find(std::uint64_t serial) const {
    // Relies on the registry being sorted by serial. The search yields the first entry not below
    // the one wanted, so equality must be checked: looking for 4 among 3 and 5 finds 5, and the
    // result is null.
    const auto found =
        std::lower_bound(colliders.begin(), colliders.end(), serial,
                         [](const Collider* collider, std::uint64_t id) { return collider->serial < id; });
    return found != colliders.end() && (*found)->serial == serial ? *found : nullptr;
}

// ---- Queries ----

template <class Accept>
std::vector<Collider*> PhysicsWorld::Impl::Overlapping(const QueryShape& query, LayerMask mask, Accept accept) {
    Sync();
    std::vector<Collider*> found;
    QueryAabb(physics, query.Bounds(), [&](b2Fixture* fixture) {
        Collider* collider = ColliderOf(fixture);
        if (Passes(*collider, mask) && accept(*fixture)) found.push_back(collider);
    });
    SortByCreation(found);
    return found;
}

std::vector<RaycastHit> PhysicsWorld::Impl::Cast(const QueryShape& query, Vec2 direction, float distance,
                                                 LayerMask mask) {
    Sync();
    const Vec2 unit = direction.Normalized();
    // A direction without length turns the cast into a plain overlap test at the start. Negative
    // distances become 0, and an infinite one is cut to the maximum so that the end point stays
    // finite.
    const float length = unit.SqrLength() > 0.0f ? std::clamp(distance, 0.0f, MaxQueryDistance) : 0.0f;
    const b2Vec2 translation = ToB2(unit * length);
    b2AABB bounds = query.Bounds();
    b2AABB end = bounds;
    end.lowerBound += translation;
    end.upperBound += translation;
    // Joins the bounds at the start and at the end, which encloses the whole sweep: a box from x =
    // -1 to 1 moved by 10 is searched from -1 to 11.
    bounds.Combine(end);
    std::vector<RaycastHit> hits;
    QueryAabb(physics, bounds, [&](b2Fixture* fixture) {
        Collider* collider = ColliderOf(fixture);
        if (!Passes(*collider, mask)) return;
        const Separation start =
            Separate(*fixture->GetShape(), fixture->GetBody()->GetTransform(), query.Shape(), query.transform);
        // Shapes already touched at the start are hits at distance 0 with a normal facing back
        // along the cast. CastAgainst is thus only asked about shapes that begin with a gap.
        if (start.gap <= TouchTolerance) {
            hits.push_back({collider, FromB2(start.pointA), -unit, 0.0f, 0.0f});
            return;
        }
        if (length <= 0.0f) return;
        if (const std::optional<CastResult> cast = CastAgainst(*fixture, query, translation)) {
            hits.push_back(
                {collider, FromB2(cast->point), FromB2(cast->normal), cast->fraction * length, cast->fraction});
        }
    });
    SortHits(hits);
    return hits;
}

// ---- PhysicsWorld ----

PhysicsWorld::PhysicsWorld(World& world) : impl(std::make_unique<Impl>(world)) {
    // From here on the step runs as part of the world's physics phase. The handler captures this
    // object's address, so the destructor has to take it out again.
    impl->handlerId = world.AddPhaseHandler(Phase::PhysicsStep, [this] { impl->Step(); });
}

PhysicsWorld::~PhysicsWorld() {
    impl->world.RemovePhaseHandler(impl->handlerId);
    // The Box2D world is destroyed along with impl, taking its bodies and fixtures with it.
    // Components that live longer must not keep pointers into it, and with the flag cleared a
    // later RemoveCollider does nothing. No exits are raised on this path.
    for (Collider* collider : impl->colliders) {
        collider->fixture = nullptr;
        collider->body = nullptr;
        collider->isRegistered = false;
    }
    for (RigidBody* body : impl->bodies) {
        body->body = nullptr;
        body->colliders.clear();
    }
}

// Creates the service at first use, so the first collider to wake is enough to bring physics into
// a world.
PhysicsWorld& PhysicsWorld::Of(World& world) {
    if (PhysicsWorld* existing = world.FindService<PhysicsWorld>()) return *existing;
    return world.SetService(std::make_unique<PhysicsWorld>(world));
}

PhysicsLayers& PhysicsWorld::Layers() { return impl->layers; }
const PhysicsLayers& PhysicsWorld::Layers() const { return impl->layers; }

void PhysicsWorld::SetLayersCollide(int a, int b, bool doCollide) {
    impl->layers.SetLayersCollide(a, b, doCollide);
    // Existing fixtures carry their own copy of the filter, which the next sync renews. A change
    // made directly through Layers() doesn't raise this flag.
    impl->areFiltersDirty = true;
}

void PhysicsWorld::SetLayersCollide(std::string_view a, std::string_view b, bool doCollide) {
    const int layerA = LayerIndex(a);
    const int layerB = LayerIndex(b);
    if (layerA < 0 || layerB < 0) {
        log::Warn("physics", "unknown layer in collision matrix a={} b={}", a, b);
        return;
    }
    SetLayersCollide(layerA, layerB, doCollide);
}

void PhysicsWorld::SyncTransforms() { impl->Sync(); }

std::uint64_t PhysicsWorld::NextColliderSerial() { return impl->nextSerial++; }

// Only enters the collider in the registry; its fixture is built by the next sync, when owner and
// transform are read. A second call does nothing.
void PhysicsWorld::AddCollider(Collider& collider) {
    if (collider.isRegistered) return;
    if (collider.serial == 0) collider.serial = NextColliderSerial();
    collider.isRegistered = true;
    collider.isShapeDirty = true;
    auto& colliders = impl->colliders;
    // Inserts by serial instead of appending, because a collider enabled again keeps its old
    // number: 2 goes back between 1 and 3.
    colliders.insert(std::upper_bound(colliders.begin(), colliders.end(), &collider,
                                      [](const Collider* a, const Collider* b) { return a->serial < b->serial; }),
                     &collider);
}

void PhysicsWorld::RemoveCollider(Collider& collider) {
    if (!collider.isRegistered) return;
    // Comes first, as the exits need the collider in the registry and its body still bound to
    // reach the components there. Outside a dispatch the handlers run inside this call.
    impl->ExitAllOf(collider);
    std::erase(impl->colliders, &collider);
    impl->Unbind(collider);
    collider.isRegistered = false;
}

void PhysicsWorld::AddBody(RigidBody& body) {
    if (body.body) return;
    const Object& object = body.GetObject();
    b2BodyDef definition;
    definition.position = ToB2(object.Position().XY());
    definition.angle = ToRadians(object.Rotation());
    body.body = impl->physics.CreateBody(&definition);
    // The definition sets only position and angle, so the component's own settings are applied
    // once the Box2D body exists.
    body.ApplyToBody();
    // The body was created at the object's present transform, so the next sync needn't place it
    // again.
    body.syncedVersion = object.TransformVersion();
    impl->bodies.push_back(&body);
    impl->areBindingsDirty = true;
}

void PhysicsWorld::RemoveBody(RigidBody& body) {
    if (!body.body) return;
    // A copy, because Unbind erases from the body's own list while the loop runs.
    const std::vector<Collider*> attached = body.colliders;
    for (Collider* collider : attached) impl->Unbind(*collider);
    // Saved from the simulation before the Box2D body goes, so the component still holds its last
    // velocity. Colliders were unbound above because DestroyBody would free their fixtures and
    // leave dangling pointers; the next sync gives them a new owner or the ground.
    body.velocity = FromB2(body.body->GetLinearVelocity());
    impl->physics.DestroyBody(body.body);
    body.body = nullptr;
    std::erase(impl->bodies, &body);
    impl->areBindingsDirty = true;
}

Collider* PhysicsWorld::OverlapPoint(Vec2 point, LayerMask mask) {
    const std::vector<Collider*> found = OverlapPointAll(point, mask);
    // With several colliders under the point, the one that woke first is returned, not the nearest
    // or topmost.
    return found.empty() ? nullptr : found.front();
}

std::vector<Collider*> PhysicsWorld::OverlapPointAll(Vec2 point, LayerMask mask) {
    // The circle of radius 0 serves only to give the search its bounds; TestPoint makes the actual
    // decision.
    const QueryShape query = CircleQuery(point, 0.0f);
    return impl->Overlapping(query, mask, [&](const b2Fixture& fixture) { return fixture.TestPoint(ToB2(point)); });
}

std::vector<Collider*> PhysicsWorld::OverlapCircle(Vec2 center, float radius, LayerMask mask) {
    const QueryShape query = CircleQuery(center, radius);
    return impl->Overlapping(query, mask, [&](const b2Fixture& fixture) { return Overlaps(fixture, query); });
}

std::vector<Collider*> PhysicsWorld::OverlapBox(Vec2 center, Vec2 size, float angleDegrees, LayerMask mask) {
    const QueryShape query = BoxQuery(center, size, angleDegrees);
    return impl->Overlapping(query, mask, [&](const b2Fixture& fixture) { return Overlaps(fixture, query); });
}

std::optional<RaycastHit> PhysicsWorld::Raycast(Vec2 origin, Vec2 direction, float distance, LayerMask mask) {
    std::vector<RaycastHit> hits = RaycastAll(origin, direction, distance, mask);
    if (hits.empty()) return std::nullopt;
    // The list is sorted by distance, so the front is the nearest hit.
    return hits.front();
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(Vec2 origin, Vec2 direction, float distance, LayerMask mask) {
    const Vec2 unit = direction.Normalized();
    const float length = std::clamp(distance, 0.0f, MaxQueryDistance);
    // A ray starting inside a shape hits it at distance 0 (Box2D reports no such hit).
    const std::vector<Collider*> inside = OverlapPointAll(origin, mask);
    std::vector<RaycastHit> hits;
    for (Collider* collider : inside) hits.push_back({collider, origin, -unit, 0.0f, 0.0f});
    if (unit.SqrLength() > 0.0f && length > 0.0f) {
        RayAdapter adapter([&](b2Fixture* fixture, b2Vec2 point, b2Vec2 normal, float fraction) {
            Collider* collider = ColliderOf(fixture);
            // Colliders around the origin are already listed at distance 0, so they are skipped
            // here to keep one hit per collider.
            if (!impl->Passes(*collider, mask) || std::find(inside.begin(), inside.end(), collider) != inside.end())
                return;
            // Box2D gives the hit as a fraction of the ray: 0.25 on a ray of length 8 is a
            // distance of 2.
            hits.push_back({collider, FromB2(point), FromB2(normal), fraction * length, fraction});
        });
        impl->physics.RayCast(&adapter, ToB2(origin), ToB2(origin + unit * length));
    }
    SortHits(hits);
    return hits;
}

std::vector<RaycastHit> PhysicsWorld::BoxCast(Vec2 origin, Vec2 size, float angleDegrees, Vec2 direction,
                                              float distance, LayerMask mask) {
    return impl->Cast(BoxQuery(origin, size, angleDegrees), direction, distance, mask);
}

std::vector<RaycastHit> PhysicsWorld::CircleCast(Vec2 origin, float radius, Vec2 direction, float distance,
                                                 LayerMask mask) {
    return impl->Cast(CircleQuery(origin, radius), direction, distance, mask);
}

}  // namespace engine
