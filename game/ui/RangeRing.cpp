#include "game/ui/RangeRing.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Texture.hpp"

#include "game/drop_loot/LootKit.hpp"
#include "game/ui/UIManager.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace game {

namespace {

constexpr int SmallestRadius = 4;
constexpr int FewestDashes = 8;
constexpr float DashSpacing = 12.0f;
constexpr float DashCover = 0.6f;
constexpr engine::Color32 InnerEdge{40, 28, 22, 200};
constexpr engine::Color32 Outer{255, 255, 255, 255};
constexpr engine::Color32 Clear{0, 0, 0, 0};

struct RangeRingState {
    engine::Handle<RangeRing> instance;
};

/// Halves to even, as the current rounding mode does by default.
int RoundHalfEven(float value) { return static_cast<int>(std::nearbyint(value)); }

std::map<int, engine::SpritePtr>& SpriteCache() {
    static std::map<int, engine::SpritePtr> cache;
    return cache;
}

engine::Color32 RingPixel(float dx, float dy, int r, int dashes) {
    const float length = std::sqrt(dx * dx + dy * dy);
    const float radius = static_cast<float>(r);
    if (length < radius - 2.0f || length > radius + 0.5f) return Clear;
    const float turns = static_cast<float>(dashes) * (std::atan2(dy, dx) + std::numbers::pi_v<float>) /
                        (2.0f * std::numbers::pi_v<float>);
    if (turns - std::floor(turns) > DashCover) return Clear;
    return length < radius - 1.0f ? InnerEdge : Outer;
}

engine::SpritePtr MakeRing(int r) {
    const int side = 2 * r + 4;
    const int dashes = std::max(FewestDashes, RoundHalfEven(static_cast<float>(r) * 2.0f * std::numbers::pi_v<float> / DashSpacing));
    const float centre = static_cast<float>(side) * 0.5f;
    std::vector<engine::Color32> pixels(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - centre;
            const float dy = centre - (static_cast<float>(y) + 0.5f);
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(side) + static_cast<std::size_t>(x)] =
                RingPixel(dx, dy, r, dashes);
        }
    }
    return engine::SpriteFromTexture(engine::Texture::FromPixels(side, side, std::move(pixels)), "RangeRing",
                                     RangeRing::PixelsPerUnit);
}

}  // namespace

void RangeRing::Boot(engine::World& world) {
    if (world.app.IsHeadless() || Instance(world)) return;
    engine::Object& object = world.CreateObject("RangeRing");
    world.SetPersistent(object);
    world.Service<RangeRingState>().instance = object.Add<RangeRing>();
}

RangeRing* RangeRing::Instance(const engine::World& world) {
    const auto* state = world.FindService<RangeRingState>();
    return state ? state->instance.Get() : nullptr;
}

void RangeRing::SetPreview(engine::World& world, const ItemSO* item) {
    if (RangeRing* ring = Instance(world)) ring->previewItem = item;
}

void RangeRing::Flash(engine::World& world, engine::Object* follow, float radius, engine::Color color, float duration) {
    RangeRing* ring = Instance(world);
    if (!ring || !follow || follow->IsDestroyed() || !(radius > 0.0f)) return;
    ring->StartFlash(*follow, radius, color, duration);
}

engine::SpritePtr RangeRing::RingSprite(float radius) {
    const int r = std::max(SmallestRadius, RoundHalfEven(radius * PixelsPerUnit));
    engine::SpritePtr& cached = SpriteCache()[r];
    if (!cached) cached = MakeRing(r);
    return cached;
}

float RangeRing::FlashAlphaAt(float age, float duration) {
    const float fadeIn = std::clamp(age / FlashFadeIn, 0.0f, 1.0f);
    const float fadeOut = std::clamp(2.0f * (duration - age), 0.0f, 1.0f);
    return FlashAlpha * std::min(fadeIn, fadeOut);
}

void RangeRing::Awake() {
    engine::SpriteRenderer& renderer = NewRenderer("Preview");
    renderer.SetEnabled(false);
    preview = renderer;
}

void RangeRing::LateUpdate() {
    UpdatePreview();
    UpdateFlashes(GetWorld().GetTime().deltaTime);
}

void RangeRing::UpdatePreview() {
    const UIManager* hub = UIManager::Instance(GetWorld());
    const engine::Object* bagPage = hub ? hub->inventoryUI.Get() : nullptr;
    if (!bagPage || !bagPage->IsActiveInHierarchy()) previewItem = nullptr;
    // No placed object reports an effect radius yet, so there is nothing to preview.
    if (engine::SpriteRenderer* renderer = preview.Get()) renderer->SetEnabled(false);
}

void RangeRing::StartFlash(engine::Object& follow, float radius, engine::Color color, float duration) {
    engine::SpriteRenderer& renderer = NewRenderer("Flash");
    renderer.sprite = RingSprite(radius);
    renderer.color = {color.r, color.g, color.b, 0.0f};
    renderer.GetObject().SetPosition(LootKit::Snap(follow.Position()));
    flashes.push_back(Ring{.sr = renderer, .follow = follow, .color = color, .duration = duration, .age = 0.0f});
}

void RangeRing::UpdateFlashes(float deltaTime) {
    for (auto index = flashes.size(); index-- > 0;) {
        Ring& ring = flashes[index];
        ring.age += deltaTime;
        engine::Object* target = ring.follow.Get();
        engine::SpriteRenderer* renderer = ring.sr.Get();
        if (ring.age >= ring.duration || !target || target->IsDestroyed() || !renderer) {
            if (renderer) GetWorld().Destroy(renderer->GetObject());
            flashes.erase(flashes.begin() + static_cast<std::ptrdiff_t>(index));
            continue;
        }
        renderer->GetObject().SetPosition(LootKit::Snap(target->Position()));
        renderer->color = {ring.color.r, ring.color.g, ring.color.b, FlashAlphaAt(ring.age, ring.duration)};
    }
}

engine::SpriteRenderer& RangeRing::NewRenderer(const char* name) {
    engine::Object& child = GetWorld().CreateObject(name, &GetObject());
    auto& renderer = child.Add<engine::SpriteRenderer>();
    renderer.SetSortingLayerName("Default");
    renderer.sortingOrder = SortingOrder;
    return renderer;
}

}  // namespace game
