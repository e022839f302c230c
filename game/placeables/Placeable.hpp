#pragma once

#include "engine/core/Handle.hpp"
#include "engine/math/Color.hpp"
#include "engine/math/Vector.hpp"

#include "net/core/NetworkBehaviour.hpp"
#include "net/core/NetworkIdentity.hpp"

#include "game/model/IPlaceable.hpp"

#include <cstdint>
#include <string_view>

namespace engine {
class CircleCollider;
class Object;
class SpriteRenderer;
}  // namespace engine

namespace game {

/// An object a player puts down from the bag in a match: it belongs to that player, the player's
/// team and match, stays where it was put and acts on the server every interval until the match
/// is reset. Subclasses give the interval and the action; only the server writes the synchronised
/// values, and it fixes them once, before the spawn.
class Placeable : public net::NetworkBehaviour, public IPlaceable {
public:
    /// How close the local player must stand to see the reach flash when the object appears.
    static constexpr float RingShowDistance = 1.5f;
    static constexpr float RingSeconds = 2.5f;
    static constexpr float PlaceVolume = 0.7f;
    static constexpr float PlacePitchVariance = 0.08f;
    /// An unplaced object larger than this (in units) is shrunk to loot size.
    static constexpr float LootSizeLimit = 1.05f;

    // Synchronised, in wire order.
    /// The owner's team when placed; -1 for none.
    net::SyncVar<std::int32_t> teamId{this, -1, &Placeable::OnTeamChanged};
    net::SyncVar<bool> placed{this, false, &Placeable::OnPlacedChanged};

    /// Server: the player who placed the object.
    engine::Handle<net::NetworkIdentity> owner;
    /// Server: seconds until the next action.
    float timer = 0.0f;

    /// Caches the pickup collider and gives the object its unplaced size.
    void Awake() override;
    /// The action timer (server).
    void Update() override;
    void OnStartClient() override;

    /// Server, before the spawn: owner, placed look, no pickup, team, match, first action one
    /// interval from now.
    void SetOwner(net::NetworkIdentity& newOwner) override;

    [[nodiscard]] bool IsPlaced() const { return placed.Get(); }
    /// The owner's match when placed; -1 for none.
    [[nodiscard]] int OwnerMatchId() const { return ownerMatchId; }
    /// How far the object acts, in units; 0 shows no ring.
    [[nodiscard]] virtual float EffectRadius() const { return 0.0f; }
    [[nodiscard]] virtual engine::Color RingColor() const { return engine::Color::White; }
    /// The scale that draws the object about one unit large, as loose loot is.
    [[nodiscard]] float LootScale() const;
    /// Client: flashes the reach ring when the local player stands within 1.5 units.
    void ShowRingIfMine();

protected:
    /// Seconds between two actions; read at placing and after every action.
    [[nodiscard]] virtual float Interval() const = 0;
    [[nodiscard]] virtual std::string_view PlaceSound() const { return "place_turret"; }
    /// Overrides call this first; may run before the object is placed and more than once.
    virtual void ApplyPlacedVisual(bool isPlaced);
    /// Server; runs placed or not, so every action first asks IsPlaced.
    virtual void PerformAction() = 0;

    /// The body sprite the drawings work on: "YSortRoot/BodySprite", else the first "BodySprite"
    /// below the object; none without a sprite.
    [[nodiscard]] static engine::SpriteRenderer* FindBodySprite(const engine::Object& object);
    /// Squashes the body to height factor `f` (width the other way, by half), its foot in place.
    static void SquashBody(engine::Object& body, engine::Vec3 baseScale, engine::Vec3 basePos, float halfHeight,
                           float f);

private:
    void OnTeamChanged(std::int32_t oldValue, std::int32_t newValue);
    void OnPlacedChanged(bool oldValue, bool newValue);

    engine::Handle<engine::CircleCollider> pickupCollider;
    int ownerMatchId = -1;
    /// Client: the start has run. A placed state that comes with the spawn is shown by the start
    /// alone, so the ring is not flashed twice.
    bool hasStartedClient = false;
};

}  // namespace game
