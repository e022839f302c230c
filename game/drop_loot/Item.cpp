/*
 * Runs the life of an item lying in the world on both sides of the network. On the server,
 * ServerTick enables pickup after a delay and destroys the item at its deadline; synchronised
 * variables carry this state to the clients, where change hooks set the collider and the sprite.
 * Update also pulls the item toward the local player, LateUpdate blinks and sorts it, and the drop
 * animations run as coroutines over several frames. Pickup and despawn times are absolute on the
 * network clock, so they are compared with NetworkTimeNow and not with local time.
 */
#include "game/drop_loot/Item.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/RigidBody.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/data/ItemDatabase.hpp"
#include "game/drop_loot/LootGlow.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/ui/KitAssets.hpp"

#include <algorithm>
#include <cmath>

namespace game {
namespace {

constexpr float HopHeight = 0.5f;
constexpr float HopSeconds = 0.4f;
constexpr float HopSideways = 0.3f;
constexpr float DropFromHeight = 0.8f;
constexpr float DropFromSeconds = 0.45f;
constexpr float DropFromSpread = 0.12f;
constexpr float GlideBackClose = 0.02f;

engine::Vec2 Flat(engine::Vec3 point) { return {point.x, point.y}; }

// Parabola over progress 0 to 1: 0 at both ends, 1 in the middle, 0.75 at a quarter. Beyond that
// range it turns negative.
float Arc(float progress) { return 1.0f - 4.0f * (progress - 0.5f) * (progress - 0.5f); }

}  // namespace

Item::Item() {
    RegisterRpc<&Item::RpcPlayDropAnimation>("RpcPlayDropAnimation");
    RegisterRpc<&Item::RpcPlayDropFrom>("RpcPlayDropFrom");
}

void Item::Awake() {
    sr = GetObject().GetInChildren<engine::SpriteRenderer>(true);
    col = GetObject().Get<engine::Collider>();
    body = GetObject().Get<engine::RigidBody>();
}

void Item::OnStartServer() {
    // The item starts out untouchable; ServerTick turns the collider on once pickupDelay has
    // passed since the spawn time stamped here.
    colliderEnabled.Set(false);
    spawnTime.Set(NetworkTimeNow());
    if (quantity.Get() <= 0) quantity.Set(1);
}

void Item::OnStartClient() {
    // Applies the id already held at the start; later changes come through OnItemIdChanged.
    ApplyItemFromID(itemID.Get());
    if (!LootKit::Headless(GetWorld()) && !GetObject().Get<LootGlow>()) GetObject().Add<LootGlow>();
    // Update tests targetPlayer before the magnet, so the pull runs only where a local player was
    // found here.
    if (const Player* local = Player::LocalPlayer(GetWorld())) targetPlayer = &local->GetObject();
}

void Item::Update() {
    if (IsServer()) ServerTick();
    if (targetPlayer) MagnetTick();
}

void Item::LateUpdate() {
    if (!sr) return;
    Blink();
    Sort();
}

bool Item::CanBePickedUp() const { return NetworkTimeNow() >= spawnTime.Get() + pickupDelay; }

// The server's clock wins where server and client run together. With neither active the time is 0.
double Item::NetworkTimeNow() const {
    if (IsServerActive()) return Network().Server().Time();
    return IsClientActive() ? Network().Client().NetworkTime() : 0.0;
}

// ---- Server ----

void Item::SetItemOnServer(int newItemID, int qty, int order) {
    if (!ServerGuard("Item.SetItemOnServer")) return;
    wasDropped.Set(true);
    itemID.Set(newItemID);
    // Counts below 1 become 1. The order offset below is not synchronised and stays on this
    // instance.
    quantity.Set(qty < 2 ? 1 : qty);
    myOrderOffset = order;
    ApplyItemFromID(newItemID);
}

void Item::SetWasDropped(bool dropped) {
    if (!ServerGuard("Item.SetWasDropped")) return;
    wasDropped.Set(dropped);
}

void Item::SetQuantity(int qty) {
    if (!ServerGuard("Item.SetQuantity")) return;
    quantity.Set(qty);
}

void Item::SetLifetime(float seconds) {
    if (!ServerGuard("Item.SetLifetime")) return;
    // Stored as a deadline: 60 s set at network time 100 gives 160. The default of 0 means no
    // deadline.
    despawnAt.Set(NetworkTimeNow() + seconds);
}

void Item::SetColliderActive(bool active) {
    if (engine::Collider* collider = col.Get()) collider->SetEnabled(active);
}

void Item::ServerTick() {
    const double now = NetworkTimeNow();
    if (!colliderEnabled.Get() && now >= spawnTime.Get() + pickupDelay) colliderEnabled.Set(true);
    // An item whose pickup is in progress or done outlives its deadline, so it does not vanish in
    // the middle of a pickup. If processing ends without a pickup, the next tick destroys it.
    if (despawnAt.Get() > 0.0 && now >= despawnAt.Get() && !processingPickup.Get() && !isPickedUp.Get())
        Network().Server().Destroy(GetObject());
}

// ---- Definition ----

void Item::OnColliderEnabledChanged(bool /*oldValue*/, bool newValue) { SetColliderActive(newValue); }

void Item::OnItemIdChanged(std::int32_t /*oldValue*/, std::int32_t newValue) { ApplyItemFromID(newValue); }

// An id of 0 or less means no item yet and changes nothing. An unknown id is logged and leaves the
// previous definition and magnet values in place. The magnet values are set ahead of the headless
// check because they do not depend on drawing.
void Item::ApplyItemFromID(int id) {
    if (id <= 0) return;
    const ItemDatabase* database = ItemDatabase::Instance(GetWorld());
    ItemPtr definition = database ? database->GetItem(id) : nullptr;
    if (!definition) {
        engine::log::Error("loot", "Item nicht gefunden: {0}", id);
        return;
    }
    InventoryItem = definition;
    magnetRange = definition->magnetRange;
    magnetSpeed = definition->magnetSpeed;
    if (!sr) sr = GetObject().GetInChildren<engine::SpriteRenderer>(true);
    engine::SpriteRenderer* renderer = sr.Get();
    if (!renderer || LootKit::Headless(GetWorld())) return;
    // An icon that is not drawn yet keeps the template's look rather than showing nothing.
    if (engine::SpritePtr icon = KitAssets::Sprite(GetWorld(), definition->DropSprite)) renderer->sprite = icon;
    FitDropSize();
}

// Works from the first scale the carrier had, because scaling the current one would shrink it
// further with each call. With a base scale of 1, a sprite whose longer side is 2.1 units is
// divided by 2.1 and ends at 1 unit, while one of 1.05 or less is left alone. Without a sprite the
// side is 0 and the base scale applies.
void Item::FitDropSize() {
    engine::SpriteRenderer* renderer = sr.Get();
    if (!renderer) return;
    engine::Object& carrier = renderer->GetObject();
    if (!isDropBaseScaleKnown) {
        dropBaseScale = carrier.LocalScale();
        isDropBaseScaleKnown = true;
    }
    const engine::Vec2 size = renderer->sprite ? renderer->sprite->WorldSize() : engine::Vec2{};
    const float side = std::max(size.x, size.y);
    if (side > MaxDropSide) {
        carrier.SetLocalScale({dropBaseScale.x / side, dropBaseScale.y / side, dropBaseScale.z / side});
    } else {
        carrier.SetLocalScale(dropBaseScale);
    }
}

// ---- Magnet (clients with a local player) ----

void Item::MagnetTick() {
    if (isPickedUp.Get() || !CanBePickedUp()) return;
    const engine::Object* player = targetPlayer.Get();
    if (!player) return;
    const engine::Vec2 at = Flat(GetObject().Position());
    const engine::Vec2 playerAt = Flat(player->Position());
    const float distance = engine::Vec2::Distance(at, playerAt);
    if (distance <= magnetRange && LocalHasRoom()) {
        if (!pulled) {
            // The resting place is recorded once per pull. A pull that resumes during the glide
            // back keeps the first one, so the place does not drift.
            pulled = true;
            pulledFrom = at;
        }
        // The pull gets faster as the gap closes: with range 1.5 and speed 3 it is 3 at the edge
        // and 3 * (1.5 - 0.5 + 1) = 6 at distance 0.5.
        MoveTowards(playerAt, magnetSpeed * (magnetRange - distance + 1.0f));
        return;
    }
    // Only a pure client glides back, at plain magnetSpeed, and the pull counts as over once it is
    // within 0.02 units of the resting place.
    if (IsServer() || !pulled) return;
    MoveTowards(pulledFrom, magnetSpeed);
    if (engine::Vec2::Distance(Flat(GetObject().Position()), pulledFrom) < GlideBackClose) pulled = false;
}

void Item::MoveTowards(engine::Vec2 target, float speed) {
    const engine::Vec3 at = GetObject().Position();
    const engine::Vec2 reached = engine::math::MoveTowards(Flat(at), target, speed * GetWorld().GetTime().deltaTime);
    GetObject().SetPosition({reached.x, reached.y, at.z});
}

// Answers yes while the bag cannot be asked: no inventory, one not ready, or no item id yet. It
// asks about a single unit, so the stack's quantity plays no part. The inventory is looked up
// once, even if nothing is found.
bool Item::LocalHasRoom() {
    if (!isTargetInventoryLookedUp) {
        if (const engine::Object* player = targetPlayer.Get()) targetInventory = player->Get<PlayerInventory>();
        isTargetInventoryLookedUp = true;
    }
    PlayerInventory* bag = targetInventory.Get();
    if (!bag || !bag->IsInventoryReady()) return true;
    if (itemID.Get() <= 0) return true;
    return bag->InventoryData().CanAddItem(itemID.Get(), 1);
}

// ---- Blinking and sorting ----

void Item::Blink() {
    const double now = NetworkTimeNow();
    if (despawnAt.Get() <= 0.0 || isPickedUp.Get() || despawnAt.Get() - now > BlinkWindowSeconds) return;
    const bool isFast = despawnAt.Get() - now <= FastBlinkSeconds;
    const double period = isFast ? 0.25 : 0.5;
    const double visible = isFast ? 0.15 : 0.35;
    // Collected at the first blink, before blinking has switched anything off, and only from
    // enabled renderers, so one that was hidden for another reason is not switched on here.
    if (!areBlinkRenderersCollected) {
        for (engine::SpriteRenderer* renderer : GetObject().GetAllInChildren<engine::SpriteRenderer>()) {
            if (renderer->IsEnabled()) blinkRenderers.emplace_back(renderer);
        }
        areBlinkRenderersCollected = true;
    }
    // Slow blinking shows the item for 0.35 s of each 0.5 s, fast blinking for 0.15 s of each 0.25
    // s. At local time 10.4 the slow remainder is 0.4, so the item is hidden.
    const bool isOn = std::fmod(GetWorld().GetTime().time, period) < visible;
    for (const auto& handle : blinkRenderers) {
        if (engine::SpriteRenderer* renderer = handle.Get()) renderer->SetEnabled(isOn);
    }
}

// Lower items draw in front; on the server's own instance later drops draw over earlier ones.
void Item::Sort() {
    const float y = GetObject().Position().y;
    // Before the offset, an item at y = -2 gets order 200 and one at y = 1 gets -100. LateUpdate
    // has already checked sr.
    sr->sortingOrder = myOrderOffset + static_cast<std::int32_t>(engine::math::Round(-100.0f * y));
}

// ---- Drop animations (clients) ----

void Item::RpcPlayDropAnimation(engine::Vec2 dir) {
    // Where ForwardRpc returns true the call ends; the animation starts only where it returns
    // false.
    if (ForwardRpc<&Item::RpcPlayDropAnimation>(dir)) return;
    StartCoroutine(Hop(dir));
}

void Item::RpcPlayDropFrom(engine::Vec2 origin) {
    if (ForwardRpc<&Item::RpcPlayDropFrom>(origin)) return;
    StartCoroutine(DropFrom(origin));
}

engine::Task Item::Hop(engine::Vec2 dir) {
    while (!sr || !sr->sprite) co_await engine::NextFrame();
    if (engine::RigidBody* rigidBody = body.Get(); rigidBody && rigidBody->Type() == engine::BodyType::Dynamic)
        rigidBody->SetVelocity(rigidBody->Velocity() + dir * dropForce);
    const engine::Vec3 start = GetObject().Position();
    const float sideways = GetWorld().random.Range(-HopSideways, HopSideways);
    float elapsed = 0.0f;
    while (elapsed < HopSeconds) {
        elapsed += GetWorld().GetTime().deltaTime;
        const float progress = elapsed / HopSeconds;
        GetObject().SetPosition({start.x + progress * sideways, start.y + HopHeight * Arc(progress), start.z});
        co_await engine::NextFrame();
    }
    // Progress is not clamped, so the last step can pass 1 (0.42 s gives 1.05) and dip below the
    // start height. This puts the item exactly on its landing spot.
    GetObject().SetPosition({start.x + sideways, start.y, start.z});
}

// The current position is the landing place, so it has to be read before the item is moved to the
// origin. The path is a straight line plus the arc, 0.8 units above the line at halfway. The
// random extra of up to 0.12 s lets items dropped together land at different moments.
engine::Task Item::DropFrom(engine::Vec2 origin) {
    const engine::Vec3 target = GetObject().Position();
    const engine::Vec3 start{origin.x, origin.y, target.z};
    GetObject().SetPosition(start);
    const float length = DropFromSeconds + GetWorld().random.Range(0.0f, DropFromSpread);
    float elapsed = 0.0f;
    while (elapsed < length) {
        elapsed += GetWorld().GetTime().deltaTime;
        const float progress = std::clamp(elapsed / length, 0.0f, 1.0f);
        GetObject().SetPosition({start.x + (target.x - start.x) * progress,
                                 start.y + (target.y - start.y) * progress + DropFromHeight * Arc(progress), target.z});
        co_await engine::NextFrame();
    }
    GetObject().SetPosition(target);
}

void Item::DestroyItem() {
    // Switched off before the shrink starts, so the collider is not active while the item
    // disappears.
    SetColliderActive(false);
    StartCoroutine(Shrink());
}

// Shrinks evenly, to half size after 0.15 s of the default 0.3 s. A duration of 0 skips the loop
// and destroys the object straight away.
engine::Task Item::Shrink() {
    const engine::Vec3 from = GetObject().LocalScale();
    float elapsed = 0.0f;
    while (elapsed < duration) {
        elapsed += GetWorld().GetTime().deltaTime;
        const float left = 1.0f - std::clamp(elapsed / std::max(duration, 1e-4f), 0.0f, 1.0f);
        GetObject().SetLocalScale({from.x * left, from.y * left, from.z * left});
        co_await engine::NextFrame();
    }
    GetObject().SetLocalScale({});
    GetWorld().Destroy(GetObject());
}

}  // namespace game
