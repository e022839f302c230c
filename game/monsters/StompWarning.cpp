/*
 * Show checks the radius, places an object on the pixel grid and lets Init add a disc and a ring
 * as child sprites. Update ages the warning by the frame time, and UpdateVisual works out the
 * disc's scale and the ring's alpha from that age, so nothing accumulates besides the age. The
 * disc is one shared round picture scaled into an ellipse, while the ring is drawn for its pixel
 * radius, because scaling would also change the thickness of its line.
 */
#include "game/monsters/StompWarning.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/math/Color.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Texture.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace game {
namespace {

constexpr int FillSide = 32;
// The middle of pixel indices 0 to 31.
constexpr float FillCentre = 15.5f;
constexpr float FillRadius = 16.0f;
constexpr float RingHalfWidth = 1.1f;
constexpr float MinFill = 0.05f;
constexpr float PulseBase = 0.55f;
constexpr float PulseDepth = 0.45f;
constexpr float PulseSpeed = 8.0f;
constexpr float PulseQuickening = 18.0f;
constexpr engine::Color FillColor{0.9f, 0.12f, 0.1f, 0.22f};
constexpr engine::Color RingColor{1.0f, 0.25f, 0.2f, 0.9f};
constexpr engine::Color32 Opaque{255, 255, 255, 255};
constexpr engine::Color32 Clear{0, 0, 0, 0};

int RoundHalfEven(float value) { return static_cast<int>(std::nearbyint(value)); }

float Snap(float value) { return std::nearbyint(value * StompWarning::PixelsPerUnit) / StompWarning::PixelsPerUnit; }

// Entries are never dropped. Through Show the keys stay between 1 and 256, as 8 units are 256
// pixels.
std::map<int, engine::SpritePtr>& RingCache() {
    static std::map<int, engine::SpritePtr> cache;
    return cache;
}

engine::SpritePtr MakeSprite(int width, int height, std::vector<engine::Color32> pixels, const char* name) {
    return engine::SpriteFromTexture(engine::Texture::FromPixels(width, height, std::move(pixels)), name,
                                     StompWarning::PixelsPerUnit);
}

}  // namespace

void StompWarning::Show(engine::World& world, engine::Vec2 center, float radius, float duration) {
    // The finite test comes first because a NaN passes the comparison with MaxRadius. A radius
    // that rounds to 0 pixels, such as 0.01, would make RingSprite divide by zero.
    if (!std::isfinite(radius) || radius > MaxRadius || RoundHalfEven(radius * PixelsPerUnit) < 1) {
        engine::log::Warn("Monster", "Stomp warning of radius {} refused.", radius);
        return;
    }
    engine::Object& object = world.CreateObject("StompWarning");
    object.SetPosition({Snap(center.x), Snap(center.y), 0.0f});
    object.Add<StompWarning>().Init(radius, duration);
}

void StompWarning::Init(float r, float time) {
    radius = r;
    // UpdateVisual divides by the duration, so zero and negative times are raised to the minimum.
    duration = time < MinDuration ? MinDuration : time;
    fill = AddPart("Fill", FillSprite(), FillOrder, FillColor);
    ring = AddPart("Ring", RingSprite(RoundHalfEven(PixelsPerUnit * r)), RingOrder, RingColor);
    // Sets the first small disc at once; otherwise it could show at its unscaled size before the
    // first Update.
    UpdateVisual();
}

engine::SpriteRenderer& StompWarning::AddPart(const char* name, engine::SpritePtr sprite, int order,
                                              engine::Color color) {
    engine::Object& part = GetWorld().CreateObject(name, &GetObject());
    part.SetLocalPosition({});
    auto& renderer = part.Add<engine::SpriteRenderer>();
    renderer.sprite = std::move(sprite);
    renderer.SetSortingLayerName("Default");
    renderer.sortingOrder = order;
    renderer.color = color;
    return renderer;
}

engine::SpritePtr StompWarning::FillSprite() {
    // Built on the first call and shared from then on. Its 32 pixels make exactly one unit, so a
    // scale of 2 * radius gives the wanted width.
    static const engine::SpritePtr sprite = [] {
        std::vector<engine::Color32> pixels(static_cast<std::size_t>(FillSide * FillSide));
        for (int y = 0; y < FillSide; ++y) {
            for (int x = 0; x < FillSide; ++x) {
                const float dx = static_cast<float>(x) - FillCentre;
                const float dy = static_cast<float>(y) - FillCentre;
                pixels[static_cast<std::size_t>(y * FillSide + x)] =
                    std::sqrt(dx * dx + dy * dy) / FillRadius <= 1.0f ? Opaque : Clear;
            }
        }
        return MakeSprite(FillSide, FillSide, std::move(pixels), "StompFill");
    }();
    return sprite;
}

engine::SpritePtr StompWarning::RingSprite(int r) {
    // A reference into the map: a new radius inserts an empty entry, which is filled at the end.
    engine::SpritePtr& cached = RingCache()[r];
    if (cached) return cached;
    const float radiusX = static_cast<float>(r);
    const float radiusY = HeightRatio * radiusX;
    const int h = RoundHalfEven(1.5f * radiusX);
    // Two spare pixels on each side leave room for the line's outer half. A radius of 32 gives 68
    // by 52 pixels with the centre at 33.5 and 25.5.
    const int width = 2 * r + 4;
    const int height = h + 4;
    const float cx = static_cast<float>(2 * r + 3) / 2.0f;
    const float cy = static_cast<float>(h + 3) / 2.0f;
    std::vector<engine::Color32> pixels(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const float fx = (static_cast<float>(x) - cx) / radiusX;
            const float fy = (static_cast<float>(y) - cy) / radiusY;
            // The distance from the ellipse is measured in radii and turned into pixels by the
            // shorter half axis. That is exact at the top and bottom; at the left and right the
            // line is a third thicker, about 1.47 pixels to either side.
            const bool isEdge =
                std::min(radiusX, radiusY) * std::abs(std::sqrt(fx * fx + fy * fy) - 1.0f) < RingHalfWidth;
            pixels[static_cast<std::size_t>(y * width + x)] = isEdge ? Opaque : Clear;
        }
    }
    cached = MakeSprite(width, height, std::move(pixels), "StompRing");
    return cached;
}

void StompWarning::Update() {
    age += GetWorld().GetTime().deltaTime;
    // The full disc stays for 0.08 s after the impact.
    if (age >= duration + Linger) {
        GetWorld().Destroy(GetObject());
        return;
    }
    UpdateVisual();
}

void StompWarning::UpdateVisual() {
    const float k = std::clamp(age / duration, 0.0f, 1.0f);
    const float s = std::max(k, MinFill);
    if (engine::SpriteRenderer* disc = fill.Get()) {
        // Radius 2 at half time gives a disc 2 units wide and 1.5 high.
        disc->GetObject().SetLocalScale({2.0f * radius * s, 2.0f * radius * s * HeightRatio, 1.0f});
    }
    if (engine::SpriteRenderer* outline = ring.Get()) {
        // Swings between 0.55 and 1, replacing the alpha of RingColor; the factor on the age grows
        // from 8 to 26 as the disc fills.
        outline->color.a = PulseBase + PulseDepth * (0.5f + 0.5f * std::sin(age * (PulseSpeed + PulseQuickening * k)));
    }
}

}  // namespace game
