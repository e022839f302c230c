#include "game/combat/BombFx.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/Color.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Texture.hpp"

#include "game/drop_loot/LootKit.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace game {
namespace {

struct BlastSprite {
    engine::SpritePtr ring;
};

constexpr float StartShare = 0.2f;

}  // namespace

void BombFx::Blast(engine::World& world, engine::Vec2 position, float radius) {
    if (LootKit::Headless(world) || !(radius > 0.0f)) return;
    engine::Object& object = world.CreateObject(ObjectName);
    object.SetPosition({position.x, position.y, 0.0f});
    auto& renderer = object.Add<engine::SpriteRenderer>();
    renderer.sprite = RingSprite(world);
    renderer.SetSortingLayerName("Effects");
    renderer.sortingOrder = Order;
    object.Add<BombFx>().radius = radius;
    object.SetLocalScale({0.0f, 0.0f, 1.0f});
}

engine::SpritePtr BombFx::RingSprite(engine::World& world) {
    BlastSprite& shared = world.Service<BlastSprite>();
    if (shared.ring) return shared.ring;
    constexpr int side = 2 * RingPixels + 2;
    std::vector<engine::Color32> pixels(static_cast<std::size_t>(side * side), engine::Color32{255, 255, 255, 0});
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - side * 0.5f;
            const float dy = static_cast<float>(y) + 0.5f - side * 0.5f;
            const float inside = static_cast<float>(RingPixels) - std::sqrt(dx * dx + dy * dy);
            if (inside < 0.0f || inside > 3.0f) continue;
            const float alpha = inside < 1.0f ? 1.0f : 1.0f - (inside - 1.0f) / 2.0f * 0.6f;
            pixels[static_cast<std::size_t>(y * side + x)].a = static_cast<std::uint8_t>(std::nearbyint(255.0f * alpha));
        }
    }
    shared.ring = engine::SpriteFromTexture(engine::Texture::FromPixels(side, side, std::move(pixels)), "blast_ring");
    return shared.ring;
}

// Widens fast at first, then fades out over the rest of its time.
void BombFx::Update() {
    age += GetWorld().GetTime().deltaTime;
    const float k = std::clamp(age / Seconds, 0.0f, 1.0f);
    const float eased = 1.0f - (1.0f - k) * (1.0f - k);
    const float scale = radius / (static_cast<float>(RingPixels) / 32.0f) * (StartShare + (1.0f - StartShare) * eased);
    GetObject().SetLocalScale({scale, scale * 0.75f, 1.0f});
    if (auto* renderer = GetObject().Get<engine::SpriteRenderer>()) renderer->color = engine::Color::White.WithAlpha(1.0f - k);
    if (age >= Seconds) GetWorld().Destroy(GetObject());
}

}  // namespace game
