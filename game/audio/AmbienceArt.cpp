/*
 * Generates the ambience sprites in code, without image files. Clouds and their shadows come from
 * CloudShape, the light shaft is computed pixel by pixel, and the firefly and leaves are small
 * character grids coloured through a palette. Dress hands the results to an ArenaAmbience, except
 * for the cloud shadows, which are fetched separately.
 */
#include "game/audio/AmbienceArt.hpp"

#include "engine/core/Object.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/math/Random.hpp"
#include "engine/render/Texture.hpp"

#include "game/audio/ArenaAmbience.hpp"

#include <cmath>
#include <map>
#include <string>
#include <string_view>

namespace game {
namespace {

// Shared by every sprite here: a 224 by 112 cloud measures 7 by 3.5 units.
constexpr float PixelsPerUnit = 32.0f;

struct Blob {
    float x;
    float y;
    float rx;
    float ry;
};

/// Overlapping ellipses, alpha falling softly to each ellipse's edge, in four steps.
engine::SpritePtr CloudShape(int width, int height, std::uint64_t seed, std::string name,
                             engine::Color32 ink = {255, 255, 255, 255}) {
    // The fixed seed gives the same shape on every run; changing the order or number of draws
    // below changes every cloud.
    engine::Random random(seed);
    std::vector<Blob> blobs;
    for (int i = 0; i < 6; ++i) {
        // Centres and radii are fractions of the image, chosen so that no ellipse is cut off: the
        // extremes are 0.28 - 0.26 = 0.02 and 0.72 + 0.26 = 0.98 across, and the same 0.02 and
        // 0.98 down.
        blobs.push_back({random.Range(0.28f, 0.72f) * static_cast<float>(width),
                         random.Range(0.38f, 0.62f) * static_cast<float>(height),
                         random.Range(0.16f, 0.26f) * static_cast<float>(width),
                         random.Range(0.26f, 0.36f) * static_cast<float>(height)});
    }
    std::vector<engine::Color32> pixels(static_cast<std::size_t>(width * height));
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            float density = 0.0f;
            for (const Blob& blob : blobs) {
                const float dx = (static_cast<float>(column) + 0.5f - blob.x) / blob.rx;
                const float dy = (static_cast<float>(row) + 0.5f - blob.y) / blob.ry;
                // Each ellipse gives 1 at its centre and 0 at its edge. Taking the maximum rather
                // than the sum keeps overlaps from growing denser, and the start at 0 discards the
                // negative values outside.
                density = std::max(density, 1.0f - (dx * dx + dy * dy));
            }
            // The factor 1.6 widens the solid core before rounding to quarters: density 0.5
            // becomes 0.8, then 3.2, rounds to 3 and gives 0.75, an alpha of 191 for opaque ink.
            const float stepped = engine::math::Round(engine::math::Clamp01(density * 1.6f) * 4.0f) / 4.0f;
            pixels[static_cast<std::size_t>(row * width + column)] = {
                ink.r, ink.g, ink.b, static_cast<std::uint8_t>(stepped * static_cast<float>(ink.a))};
        }
    }
    return engine::SpriteFromTexture(engine::Texture::FromPixels(width, height, std::move(pixels)), std::move(name),
                                     PixelsPerUnit);
}

engine::SpritePtr FromRows(std::initializer_list<std::string_view> rows, const std::map<char, engine::Color32>& palette,
                           std::string name) {
    return engine::SpriteFromRows(std::vector<std::string_view>(rows), palette, std::move(name), PixelsPerUnit);
}

}  // namespace

std::vector<engine::SpritePtr> AmbienceArt::Clouds() {
    return {CloudShape(224, 112, 21, "ambience_cloud_0"), CloudShape(192, 96, 22, "ambience_cloud_1"),
            CloudShape(160, 80, 23, "ambience_cloud_2")};
}

// Built on the first call and shared from then on, whereas Clouds() makes new sprites each time.
const std::vector<engine::SpritePtr>& AmbienceArt::CloudShadows() {
    // Near-black blue: at the weather's 0.2 alpha the ground darkens by at most a fifth.
    static const std::vector<engine::SpritePtr> shadows{
        CloudShape(256, 128, 31, "cloud_shadow_0", {8, 12, 24, 255}),
        CloudShape(224, 112, 32, "cloud_shadow_1", {8, 12, 24, 255}),
        CloudShape(288, 144, 33, "cloud_shadow_2", {8, 12, 24, 255})};
    return shadows;
}

engine::SpritePtr AmbienceArt::Shaft() {
    constexpr int Width = 72;
    constexpr int Height = 128;
    std::vector<engine::Color32> pixels(static_cast<std::size_t>(Width * Height));
    for (int row = 0; row < Height; ++row) {
        const float along = static_cast<float>(row) / static_cast<float>(Height - 1);
        // The beam's centre moves from column 48 in the top row to column 24 in the bottom row.
        // With 18 columns to either side it covers 6 to 66, inside the 72 wide image.
        const float lean = (1.0f - along) * 24.0f;  // rows run from the top: the beam leans right upward
        // Fades over the first and last fifth of the height: a tenth of the way down gives 0.5.
        const float ends = engine::math::Clamp01(std::min(along, 1.0f - along) * 5.0f);
        for (int column = 0; column < Width; ++column) {
            const float across = std::fabs(static_cast<float>(column) - 24.0f - lean) / 18.0f;
            const float level = engine::math::Clamp01(1.0f - across) * ends;
            // Three steps of opacity: a level of 0.6 becomes 1.8, rounds to 2 and gives two
            // thirds, an alpha of 170.
            const float stepped = engine::math::Round(level * 3.0f) / 3.0f;
            pixels[static_cast<std::size_t>(row * Width + column)] = {255, 255, 255,
                                                                      static_cast<std::uint8_t>(stepped * 255.0f)};
        }
    }
    return engine::SpriteFromTexture(engine::Texture::FromPixels(Width, Height, std::move(pixels)), "ambience_shaft",
                                     PixelsPerUnit);
}

engine::SpritePtr AmbienceArt::Firefly() {
    return FromRows({".o.", "oOo", ".o."}, {{'O', {255, 255, 255, 255}}, {'o', {255, 255, 255, 110}}},
                    "ambience_firefly");
}

// Both grids use the same two letters, so a leaf's colours change with the palette passed in.
std::vector<engine::SpritePtr> AmbienceArt::Leaves() {
    const std::map<char, engine::Color32> green{{'g', {120, 170, 70, 255}}, {'d', {78, 120, 48, 255}}};
    const std::map<char, engine::Color32> autumn{{'g', {222, 150, 62, 255}}, {'d', {168, 92, 40, 255}}};
    return {FromRows({"..gg", ".ggd", "ggd.", "d..."}, green, "ambience_leaf_0"),
            FromRows({".gg.", "gggd", ".gd.", "..d."}, autumn, "ambience_leaf_1")};
}

std::vector<engine::Vec2> AmbienceArt::ShaftPositions() {
    return {{-9.0f, 6.5f}, {7.5f, 8.0f}, {-4.0f, -9.5f}, {11.0f, -4.0f}, {2.5f, 12.5f}};
}

// Replaces whatever these fields held; one shaft sprite serves all the positions.
void AmbienceArt::Dress(ArenaAmbience& ambience) {
    ambience.cloudSprites = Clouds();
    ambience.shaftSprite = Shaft();
    ambience.shaftPositions = ShaftPositions();
    ambience.fireflySprite = Firefly();
    ambience.leafSprites = Leaves();
}

}  // namespace game
