/*
 * Heals teammates around a placed potion on the server and draws the effects where there is a
 * screen. The timer in Placeable calls PerformAction, which leads to HealNearbyPlayers; that sends
 * the effect RPC, and the RPC starts the ring wave and the puff. ApplyPlacedVisual finds the body
 * sprite once and starts the endless bubble loop. The puff and the bubbles rely on the body handle
 * and rest pose stored at that moment, while the ring needs neither.
 */
#include "game/placeables/Healer.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Texture.hpp"

#include "game/combat/Health.hpp"
#include "game/combat/TeamIdentity.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/PlayerStats.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace game {
namespace {

constexpr float PixelsPerUnit = 32.0f;
constexpr engine::Color32 Clear{0, 0, 0, 0};
constexpr float RingStartScale = 0.15f;
constexpr float RingFadeFrom = 0.6f;
constexpr float PuffDepth = 0.08f;
constexpr float BubbleWaitMin = 0.35f;
constexpr float BubbleWaitMax = 0.9f;
constexpr float BubbleJitterY = 0.04f;
constexpr float BubbleFadeFrom = 0.7f;

/// The nearest point of the 1/32-unit grid, halves to even.
float SnapToPixel(float value) { return std::nearbyint(value * PixelsPerUnit) / PixelsPerUnit; }

// Works by distance from the middle of the 160-pixel texture, 79.5, which lies between two pixels
// and keeps the ring symmetric. Going outwards there is a faint disc up to 75, a dark line to 76,
// green to 78, a dark line to 79 and nothing beyond. In row 79, column 0 lies about 79.5 away and
// stays clear, while column 1 at about 78.5 is dark.
engine::Color32 RingPixel(int column, int row) {
    const float centre = static_cast<float>(Healer::RingTexSize) * 0.5f - 0.5f;
    const float d = std::hypot(static_cast<float>(column) - centre, static_cast<float>(row) - centre);
    if (d > 79.0f) return Clear;
    if (d > 78.0f) return Healer::RingDark;
    if (d > 76.0f) return Healer::PotionGreen;
    if (d > 75.0f) return Healer::RingDark;
    engine::Color32 inside = Healer::PotionGreen;
    // 0.12 * 255 is 30.6, rounded to an alpha of 31.
    inside.a = static_cast<std::uint8_t>(std::lround(0.12f * 255.0f));
    return inside;
}

}  // namespace

Healer::Healer() { RegisterRpc<&Healer::RpcShowHealEffect>("RpcShowHealEffect"); }

void Healer::OnDisable() {
    // The bubble loop has no end of its own, so it is stopped here; clearing the handle keeps a
    // second disable from stopping it again.
    if (!bubbles.IsNull()) StopCoroutine(bubbles);
    bubbles = {};
}

void Healer::PerformAction() {
    // The base timer also runs while the potion is still loose loot, so without this check an
    // unplaced one would heal.
    if (IsPlaced()) HealNearbyPlayers();
}

void Healer::HealNearbyPlayers() {
    if (!ServerGuard("Healer.HealNearbyPlayers")) return;
    // Sent before the search, so the effect does not depend on anyone being hit.
    RpcShowHealEffect();
    engine::World& world = GetWorld();
    const std::vector<engine::Collider*> touched =
        engine::PhysicsWorld::Of(world).OverlapCircle(GetObject().Position().XY(), healRadius);
    std::vector<const LobbyPlayer*> healed;
    // Read once before the loop, so everybody healed in this round gets the same amount.
    const int amount = GetHealAmount();
    for (const engine::Collider* collider : touched) {
        const auto* player = collider->GetObject().GetInParent<LobbyPlayer>();
        // One player can own several overlapping colliders; the list makes sure that only the
        // first counts. Colliders without a LobbyPlayer on or above them are skipped.
        if (!player || std::find(healed.begin(), healed.end(), player) != healed.end()) continue;
        // Noted before the team check, so further colliders of a player from another team are
        // skipped early as well.
        healed.push_back(player);
        const engine::Object& character = player->GetObject();
        const auto* team = character.Get<TeamIdentity>();
        if (!team || team->teamId.Get() != teamId.Get()) continue;
        if (auto* health = character.Get<Health>()) health->Heal(amount);
    }
}

int Healer::GetHealAmount() const {
    // The owner handle can be empty, for instance once the placer's object is gone; the heal then
    // falls back to the base amount.
    const net::NetworkIdentity* placer = owner.Get();
    const auto* stats = placer ? placer->GetObject().Get<PlayerStats>() : nullptr;
    return stats ? baseHealAmount + stats->GetBaseTechDamage() : baseHealAmount;
}

void Healer::RpcShowHealEffect() {
    // When the call has been forwarded, nothing is drawn here; the lines below run only where
    // ForwardRpc returns false.
    if (ForwardRpc<&Healer::RpcShowHealEffect>()) return;
    if (LootKit::Headless(GetWorld()) || !IsActiveAndEnabled()) return;
    StartCoroutine(RingWave());
    // The puff works on the body, so it is left out when none was found; the ring wave plays
    // regardless.
    if (body.Get()) StartCoroutine(Puff());
}

Healer::RingPose Healer::RingAt(float seconds, float radius) {
    // Progress is clamped, so times past the end hold the final pose: full size and alpha 0.
    const float k = std::clamp(seconds / RingWaveSeconds, 0.0f, 1.0f);
    // The sprite is 5 units across at scale 1, so a radius of 2.5 gives a full scale of 2.5 * 2 /
    // 5 = 1.
    const float full = radius * 2.0f / RingSpriteUnits;
    // Eases out, fast at first and slow towards the end. Half way through, grown is 0.75, and at
    // radius 2.5 the scale is 0.15 + 0.85 * 0.75, about 0.79.
    const float grown = 1.0f - (1.0f - k) * (1.0f - k);
    // Opaque for the first 60 percent, then linear to 0; at k = 0.8 the alpha is 0.5.
    const float alpha = k < RingFadeFrom ? 1.0f : 1.0f - (k - RingFadeFrom) / (1.0f - RingFadeFrom);
    return {.scale = full * (RingStartScale + (1.0f - RingStartScale) * grown), .alpha = alpha};
}

float Healer::PuffAt(float seconds) {
    const float k = std::clamp(seconds / PuffSeconds, 0.0f, 1.0f);
    // One swell that starts and ends at 1, its second half damped more by the last factor: at k =
    // 0.5 the result is 1 + 0.08 * 0.75 = 1.06.
    return 1.0f + PuffDepth * std::sin(std::numbers::pi_v<float> * k) * (1.0f - 0.5f * k);
}

engine::SpritePtr Healer::RingSprite() {
    static const engine::SpritePtr sprite = [] {
        std::vector<engine::Color32> pixels;
        pixels.reserve(static_cast<std::size_t>(RingTexSize) * static_cast<std::size_t>(RingTexSize));
        for (int row = 0; row < RingTexSize; ++row) {
            for (int column = 0; column < RingTexSize; ++column) pixels.push_back(RingPixel(column, row));
        }
        // 160 pixels at 32 per unit give the 5 units of RingSpriteUnits, which RingAt divides by;
        // the texture size, pixel density and that constant must change together.
        return engine::SpriteFromTexture(engine::Texture::FromPixels(RingTexSize, RingTexSize, std::move(pixels)),
                                         "HealRing", PixelsPerUnit);
    }();
    return sprite;
}

engine::SpritePtr Healer::BubbleSprite() {
    static const engine::SpritePtr sprite =
        engine::SpriteFromRows({".dd.", "dggd", "dlgd", ".dd."},
                               {{'d', RingDark}, {'g', PotionGreen}, {'l', PotionLight}}, "HealBubble", PixelsPerUnit);
    return sprite;
}

void Healer::ApplyPlacedVisual(bool isPlaced) {
    Placeable::ApplyPlacedVisual(isPlaced);
    if (engine::Object* circle = healCircle.Get()) circle->SetActive(false);
    // This method can run several times for one potion. Stopping once the body is known avoids a
    // second bubble loop and keeps the rest pose from being taken again in the middle of a puff.
    if (!isPlaced || LootKit::Headless(GetWorld()) || body.Get()) return;
    FindBody();
}

void Healer::FindBody() {
    engine::SpriteRenderer* renderer = FindBodySprite(GetObject());
    // Without a body sprite the handle stays empty, so a later call of ApplyPlacedVisual searches
    // again.
    if (!renderer) return;
    engine::Object& found = renderer->GetObject();
    body = found;
    bodyRenderer = renderer;
    bodyBaseScale = found.LocalScale();
    bodyBasePos = found.LocalPosition();
    const engine::Sprite& sprite = *renderer->sprite;
    // The distance from the sprite's lower edge to its pivot, in units before scaling. It is 0 for
    // a sprite whose pivot lies at the foot; SquashBody uses it to hold the foot still.
    bodyHalfHeight = sprite.pivot.y * sprite.rect.height / sprite.pixelsPerUnit;
    if (IsActiveAndEnabled()) bubbles = StartCoroutine(BubbleLoop());
}

engine::Task Healer::RingWave() {
    engine::World& world = GetWorld();
    engine::Object& ring = world.CreateObject("HealRing", &GetObject());
    auto& renderer = ring.Add<engine::SpriteRenderer>();
    renderer.sprite = RingSprite();
    const engine::Object* circle = healCircle.Get();
    // The circle object is switched off, but its renderer can still be read for the layer and
    // order; without one the constants apply.
    const auto* lender = circle ? circle->Get<engine::SpriteRenderer>() : nullptr;
    if (lender) {
        renderer.sortingLayer = lender->sortingLayer;
        renderer.sortingOrder = lender->sortingOrder;
    } else {
        renderer.SetSortingLayerName(RingLayer);
        renderer.sortingOrder = RingOrder;
    }
    // The ring may be destroyed while the coroutine waits, so each frame resolves the handle again
    // instead of keeping the reference.
    const engine::Handle<engine::Object> handle(&ring);
    float t = 0.0f;
    while (true) {
        engine::Object* current = handle.Get();
        if (!current) co_return;
        // Tested before time advances, so the frame that passes 0.65 seconds still draws the
        // final, fully faded pose, and the ring is destroyed on the next one.
        if (t >= RingWaveSeconds) {
            world.Destroy(*current);
            co_return;
        }
        t += world.GetTime().deltaTime;
        const RingPose pose = RingAt(t, healRadius);
        current->SetLocalScale({pose.scale, pose.scale, 1.0f});
        if (auto* drawn = current->Get<engine::SpriteRenderer>()) drawn->color = {1.0f, 1.0f, 1.0f, pose.alpha};
        co_await engine::NextFrame();
    }
}

engine::Task Healer::Puff() {
    const engine::World& world = GetWorld();
    float t = 0.0f;
    while (true) {
        engine::Object* shown = body.Get();
        if (!shown) co_return;
        if (t >= PuffSeconds) {
            // Puts back the exact stored pose, so no rounding remainder from the sine stays on the
            // body.
            shown->SetLocalScale(bodyBaseScale);
            shown->SetLocalPosition(bodyBasePos);
            co_return;
        }
        t += world.GetTime().deltaTime;
        // Each frame starts from the stored rest pose, not from the current one, so the distortion
        // cannot add up.
        SquashBody(*shown, bodyBaseScale, bodyBasePos, bodyHalfHeight, PuffAt(t));
        co_await engine::NextFrame();
    }
}

engine::Task Healer::BubbleLoop() {
    while (true) {
        co_await engine::Seconds(GetWorld().random.Range(BubbleWaitMin, BubbleWaitMax));
        // The body may vanish during the wait, and Bubble needs it as the parent.
        if (body.Get()) StartCoroutine(Bubble());
    }
}

engine::Task Healer::Bubble() {
    engine::World& world = GetWorld();
    engine::Random& random = world.random;
    const float startX = PotionCenter.x + random.Range(-PotionHalfWidth, PotionHalfWidth);
    const float startY = PotionCenter.y + random.Range(-BubbleJitterY, BubbleJitterY);
    // As a child of the body, the bubble follows it through a puff, and its positions are relative
    // to the body's origin.
    engine::Object& bubble = world.CreateObject("Bubble", body.Get());
    bubble.SetLocalPosition({startX, startY, 0.0f});
    auto& renderer = bubble.Add<engine::SpriteRenderer>();
    renderer.sprite = BubbleSprite();
    if (const engine::SpriteRenderer* bodySprite = bodyRenderer.Get()) {
        renderer.sortingLayer = bodySprite->sortingLayer;
        // One above the body, so the bubble is drawn in front of the flask.
        renderer.sortingOrder = bodySprite->sortingOrder + 1;
    }
    const float duration = random.Range(0.6f, 1.0f);
    const float rise = random.Range(0.25f, 0.45f);
    const float drift = random.Range(-0.08f, 0.08f);
    const engine::Handle<engine::Object> handle(&bubble);
    float t = 0.0f;
    while (true) {
        engine::Object* current = handle.Get();
        if (!current) co_return;
        if (t >= duration) {
            world.Destroy(*current);
            co_return;
        }
        t += world.GetTime().deltaTime;
        const float u = t / duration;
        current->SetLocalPosition({SnapToPixel(startX + u * drift), SnapToPixel(startY + u * rise), 0.0f});
        // Fades over the last 30 percent: at u = 0.85 the alpha is 0.5. The last step can carry u
        // past 1, where the clamp prevents a negative alpha.
        const float alpha = u < BubbleFadeFrom ? 1.0f : std::clamp(1.0f - (u - BubbleFadeFrom) / 0.3f, 0.0f, 1.0f);
        if (auto* drawn = current->Get<engine::SpriteRenderer>()) drawn->color = {1.0f, 1.0f, 1.0f, alpha};
        co_await engine::NextFrame();
    }
}

}  // namespace game
