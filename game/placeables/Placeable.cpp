/*
 * Carries an object from loose loot to a placed device that acts at intervals. Awake sets the loot
 * look; on the server SetOwner then fixes owner, team, match and timer before the spawn, and
 * Update counts down and calls the subclass's PerformAction. On clients, OnStartClient or the hook
 * of `placed` applies the placed look and may flash the reach ring.
 */
#include "game/placeables/Placeable.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/CircleCollider.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/combat/TeamIdentity.hpp"
#include "game/combat/UITeamFlag.hpp"
#include "game/drop_loot/Item.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/Player.hpp"
#include "game/ui/RangeRing.hpp"

#include <algorithm>

namespace game {

void Placeable::Awake() {
    pickupCollider = GetObject().Get<engine::CircleCollider>();
    ApplyPlacedVisual(false);
}

void Placeable::Update() {
    if (!IsServerActive()) return;
    timer -= GetWorld().GetTime().deltaTime;
    if (timer > 0.0f) return;
    // Restarts from the full interval, so the overshoot is dropped and one frame triggers at most
    // one action, however long it was.
    timer = Interval();
    PerformAction();
}

void Placeable::OnStartClient() {
    // Set before anything else, so a later change of `placed` is treated as news by
    // OnPlacedChanged.
    hasStartedClient = true;
    if (!placed.Get()) {
        ApplyPlacedVisual(false);
        return;
    }
    GameAudio::PlayAt(GetWorld(), PlaceSound(), GetObject().Position(), PlaceVolume, PlacePitchVariance);
    ShowRingIfMine();
    ApplyPlacedVisual(true);
}

void Placeable::SetOwner(net::NetworkIdentity& newOwner) {
    owner = newOwner;
    placed = true;
    ApplyPlacedVisual(true);
    if (auto* item = GetObject().Get<Item>()) item->SetEnabled(false);
    // Together with disabling the Item above, this ends the object's life as loot.
    if (engine::CircleCollider* collider = pickupCollider.Get()) collider->SetEnabled(false);
    const engine::Object& ownerObject = newOwner.GetObject();
    // An owner without a TeamIdentity leaves teamId as it was, -1 by default.
    if (const auto* team = ownerObject.Get<TeamIdentity>()) teamId = team->teamId.Get();
    const auto* lobbyPlayer = ownerObject.Get<LobbyPlayer>();
    ownerMatchId = lobbyPlayer ? lobbyPlayer->currentMatchId.Get() : -1;
    timer = Interval();
}

float Placeable::LootScale() const {
    const engine::SpriteRenderer* renderer = GetObject().Get<engine::SpriteRenderer>();
    if (!renderer) renderer = GetObject().GetInChildren<engine::SpriteRenderer>(true);
    if (!renderer || !renderer->sprite) return 1.0f;
    const engine::Vec2 size = renderer->sprite->WorldSize();
    const float largest = std::max(size.x, size.y);
    // Shrinks the longer side to exactly one unit: a sprite 1.375 units wide gets about 0.73.
    // Without a renderer or sprite, as on a headless server, the scale stays 1.
    return largest > LootSizeLimit ? 1.0f / largest : 1.0f;
}

void Placeable::ShowRingIfMine() {
    engine::World& world = GetWorld();
    if (LootKit::Headless(world) || EffectRadius() <= 0.0f) return;
    const Player* local = Player::LocalPlayer(world);
    if (!local) return;
    const float distance = engine::Vec2::Distance(local->GetObject().Position().XY(), GetObject().Position().XY());
    // Distance alone decides; the owner is not consulted, so any local player close enough sees
    // the flash.
    if (distance > RingShowDistance) return;
    RangeRing::Flash(world, &GetObject(), EffectRadius(), RingColor(), RingSeconds);
}

void Placeable::ApplyPlacedVisual(bool isPlaced) {
    const float scale = isPlaced ? 1.0f : LootScale();
    GetObject().SetLocalScale({scale, scale, scale});
}

engine::SpriteRenderer* Placeable::FindBodySprite(const engine::Object& object) {
    engine::Object* found = object.FindPath("YSortRoot/BodySprite");
    if (!found) found = object.FindDescendant("BodySprite");
    auto* renderer = found ? found->Get<engine::SpriteRenderer>() : nullptr;
    // A renderer without a sprite counts as not found, so callers may dereference the sprite of a
    // non-null result.
    return renderer && renderer->sprite ? renderer : nullptr;
}

void Placeable::SquashBody(engine::Object& body, engine::Vec3 baseScale, engine::Vec3 basePos, float halfHeight,
                           float f) {
    // With f = 1.06 the height grows by 6 percent and the width shrinks by 3. Scaling happens
    // about the pivot, so the body is then raised by the growth below it: with halfHeight 0.5 and
    // base scale 1 that is 0.03.
    body.SetLocalScale({baseScale.x * (1.0f - (f - 1.0f) * 0.5f), baseScale.y * f, baseScale.z});
    body.SetLocalPosition(basePos + engine::Vec3{0.0f, (f - 1.0f) * halfHeight * baseScale.y, 0.0f});
}

void Placeable::OnTeamChanged(std::int32_t /*oldValue*/, std::int32_t newValue) {
    // Headless builds have no flag, hence the null check.
    if (auto* flag = GetObject().GetInChildren<UITeamFlag>(true)) flag->SetTeamColor(newValue);
}

void Placeable::OnPlacedChanged(bool oldValue, bool newValue) {
    ApplyPlacedVisual(newValue);
    if (newValue && !oldValue && hasStartedClient) ShowRingIfMine();
}

}  // namespace game
