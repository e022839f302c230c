/*
 * Draws the screech from two sprites computed pixel by pixel, which coroutines then move, scale
 * and fade frame by frame. Charge and Wave are the entry points: they leave early on a headless
 * process, fetch the world's runner and start a routine on it. Each routine makes its own object
 * through NewEffect, holds it by handle across frames and destroys it at the end, so several
 * effects can overlap. The sprites are built on first use and shared from then on.
 */
#include "game/monsters/BatSonicFx.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Texture.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/ui/SceneInstance.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace game {
namespace {

// The arcs' common centre lies 6 pixels left of the 14 x 18 texture, so only their right-hand
// parts are drawn and they bulge towards +x. Height 8.5 is the middle of rows 0 to 17. Radii 9, 13
// and 17 cross the middle near columns 3, 7 and 11.
constexpr int WaveWidth = 14;
constexpr int WaveHeight = 18;
constexpr float WaveCentreX = -6.0f;
constexpr float WaveCentreY = 8.5f;
constexpr float ArcHalfWidth = 0.75f;
constexpr std::array<float, 3> ArcRadii{9.0f, 13.0f, 17.0f};
constexpr std::array<engine::Color, 3> ArcColors{{{0.41568628f, 0.29803923f, 0.6117647f, 1.0f},
                                                  {0.78431374f, 0.7058824f, 1.0f, 1.0f},
                                                  {0.95686275f, 0.9411765f, 1.0f, 1.0f}}};
// Centre 9.5 is the middle of pixels 0 to 19. The ring reaches 8.5 + 0.7 = 9.2 pixels out, so it
// just fits the texture; a larger radius needs a larger side.
constexpr int RingSide = 20;
constexpr float RingCentre = 9.5f;
constexpr float RingRadius = 8.5f;
constexpr float RingHalfWidth = 0.7f;
constexpr float ChargeVolume = 0.7f;
constexpr float ChargePitchVariance = 0.05f;
constexpr float MinDirection = 1e-5f;
constexpr engine::Color32 Clear{0, 0, 0, 0};

// Needs width * height pixels, row after row. With a height of 18, row 0 of the input lands in
// texture row 17.
engine::SpritePtr FromPixels(int width, int height, const std::vector<engine::Color32>& rowsFromBottom,
                             const char* name) {
    // The rules count rows from the bottom; texture rows run from the top.
    std::vector<engine::Color32> pixels(rowsFromBottom.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels[static_cast<std::size_t>((height - 1 - y) * width + x)] =
                rowsFromBottom[static_cast<std::size_t>(y * width + x)];
        }
    }
    return engine::SpriteFromTexture(engine::Texture::FromPixels(width, height, std::move(pixels)), name);
}

}  // namespace

// Looks the runner up before making one, so later calls share it. The new one is registered with
// Set so that the next Get finds it.
BatSonicFx& BatSonicFx::Runner(engine::World& world) {
    if (BatSonicFx* runner = SceneInstance<BatSonicFx>::Get(world)) return *runner;
    engine::Object& object = world.CreateObject(RunnerName);
    world.SetPersistent(object);
    auto& runner = object.Add<BatSonicFx>();
    SceneInstance<BatSonicFx>::Set(runner);
    return runner;
}

// The null test must stay first, because the headless test already reads the bat's world.
void BatSonicFx::Charge(engine::Object* bat) {
    if (!bat || LootKit::Headless(bat->GetWorld())) return;
    engine::World& world = bat->GetWorld();
    BatSonicFx& runner = Runner(world);
    runner.StartCoroutine(runner.ChargeRoutine(bat));
    GameAudio::PlayAt(world, "bat_screech", bat->Position(), ChargeVolume, ChargePitchVariance);
}

void BatSonicFx::Wave(engine::World& world, engine::Vec2 start, engine::Vec2 dir, float speed, float range) {
    if (LootKit::Headless(world)) return;
    // Unit length makes `travelled` a true distance, whatever length the caller passes. A
    // direction too short to normalise becomes zero, and the wave then fades out without moving
    // along a path.
    const engine::Vec2 unit = dir.Length() < MinDirection ? engine::Vec2{} : dir.Normalized();
    BatSonicFx& runner = Runner(world);
    runner.StartCoroutine(runner.WaveRoutine(start, unit, speed, range));
}

engine::Object& BatSonicFx::NewEffect(const char* name, engine::SpritePtr sprite) {
    engine::Object& object = GetWorld().CreateObject(name);
    auto& renderer = object.Add<engine::SpriteRenderer>();
    renderer.sprite = std::move(sprite);
    renderer.SetSortingLayerName("Effects");
    renderer.sortingOrder = EffectOrder;
    return object;
}

// The ring shrinks from scale 1.6 to 0.4 while its alpha rises from 0.3 to 0.95. Halfway, at t =
// 0.2, k is 0.5, the scale 1.0 and the alpha 0.625. The bat is held by handle because it may be
// gone before the wind-up ends.
engine::Task BatSonicFx::ChargeRoutine(engine::Handle<engine::Object> bat) {
    engine::World& world = GetWorld();
    const engine::Handle<engine::Object> ring = &NewEffect(ChargeName, RingSprite());
    float t = 0.0f;
    while (bat.Get() && ring.Get()) {
        // Tested before the time is added, so the closed ring at k = 1 still gets its frame before
        // the loop ends.
        if (t >= ChargeSeconds) break;
        t += world.GetTime().deltaTime;
        ring->SetPosition(bat->Position() + engine::Vec3{0.0f, Lift, 0.0f});
        const float k = std::clamp(t / ChargeSeconds, 0.0f, 1.0f);
        const float scale = 1.6f - 1.2f * k;
        ring->SetLocalScale({scale, scale, 1.0f});
        ring->Get<engine::SpriteRenderer>()->color = engine::Color::White.WithAlpha(0.3f + 0.65f * k);
        co_await engine::NextFrame();
    }
    if (engine::Object* left = ring.Get()) world.Destroy(*left);
}

// Speed must be positive, or `travelled` never reaches the range. A range of zero or less skips
// the loop, which also keeps the divisions by `range` from meeting zero.
engine::Task BatSonicFx::WaveRoutine(engine::Vec2 start, engine::Vec2 dir, float speed, float range) {
    engine::World& world = GetWorld();
    const engine::Handle<engine::Object> wave = &NewEffect(WaveName, WaveSprite());
    // The picture faces +x, so its angle is that of the direction, in degrees: (0, 1) gives 90.
    wave->SetRotation(std::atan2(dir.y, dir.x) * 180.0f / std::numbers::pi_v<float>);
    float travelled = 0.0f;
    while (wave.Get() && travelled < range) {
        travelled += speed * world.GetTime().deltaTime;
        const float k = std::clamp(travelled / range, 0.0f, 1.0f);
        // The wave starts 0.9 above the path and sinks to 0.35 over the first third of the range,
        // then keeps that height.
        const float lift = Lift - 0.55f * std::clamp(3.0f * k, 0.0f, 1.0f);
        wave->SetPosition({start.x + dir.x * travelled, start.y + dir.y * travelled + lift, 0.0f});
        // Local y lies across the flight once the object is turned, so the fan widens from 0.8 to
        // 1.4 as it travels.
        wave->SetLocalScale({1.0f, 0.8f + 0.6f * k, 1.0f});
        // Opaque for the first 70 percent of the range, then fading evenly to nothing: k = 0.85
        // gives alpha 0.5.
        const float alpha = k < 0.7f ? 1.0f : 1.0f - std::clamp((k - 0.7f) / 0.3f, 0.0f, 1.0f);
        wave->Get<engine::SpriteRenderer>()->color = engine::Color::White.WithAlpha(alpha);
        co_await engine::NextFrame();
    }
    if (engine::Object* left = wave.Get()) world.Destroy(*left);
}

engine::SpritePtr BatSonicFx::WaveSprite() {
    static const engine::SpritePtr sprite = [] {
        std::vector<engine::Color32> pixels(static_cast<std::size_t>(WaveWidth * WaveHeight), Clear);
        for (std::size_t arc = 0; arc < ArcRadii.size(); ++arc) {
            // Outer arcs are taller: the limits 3.5, 5.7 and 7.9 leave 8, 12 and 16 rows, which
            // makes the fan.
            const float halfHeight = 3.5f + 2.2f * static_cast<float>(arc);
            for (int y = 0; y < WaveHeight; ++y) {
                for (int x = 0; x < WaveWidth; ++x) {
                    const float dx = static_cast<float>(x) - WaveCentreX;
                    const float dy = static_cast<float>(y) - WaveCentreY;
                    // A pixel belongs to an arc when its distance from the centre is within 0.75
                    // of the radius. Pixel (3, 8) has dx = 9 and dy = -0.5, a distance of about
                    // 9.01, so it is on the first arc.
                    const bool isOnArc = std::abs(std::sqrt(dx * dx + dy * dy) - ArcRadii[arc]) <= ArcHalfWidth &&
                                         std::abs(dy) <= halfHeight;
                    if (isOnArc)
                        pixels[static_cast<std::size_t>(y * WaveWidth + x)] =
                            engine::Color32::FromColor(ArcColors[arc]);
                }
            }
        }
        return FromPixels(WaveWidth, WaveHeight, pixels, WaveName);
    }();
    return sprite;
}

engine::SpritePtr BatSonicFx::RingSprite() {
    static const engine::SpritePtr sprite = [] {
        std::vector<engine::Color32> pixels(static_cast<std::size_t>(RingSide * RingSide), Clear);
        const engine::Color32 lilac = engine::Color32::FromColor(ArcColors[1]);
        for (int y = 0; y < RingSide; ++y) {
            for (int x = 0; x < RingSide; ++x) {
                const float dx = static_cast<float>(x) - RingCentre;
                const float dy = static_cast<float>(y) - RingCentre;
                // The same distance test without a height limit closes the circle: pixel (1, 9)
                // lies about 8.51 from the centre and is drawn, the corner (0, 0) about 13.4 and
                // stays clear.
                if (std::abs(std::sqrt(dx * dx + dy * dy) - RingRadius) <= RingHalfWidth) {
                    pixels[static_cast<std::size_t>(y * RingSide + x)] = lilac;
                }
            }
        }
        return FromPixels(RingSide, RingSide, pixels, "BatChargeRing");
    }();
    return sprite;
}

}  // namespace game
