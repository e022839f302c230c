#pragma once

#include "engine/math/Color.hpp"
#include "engine/math/Rect.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/Texture.hpp"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Nine-slice border in texture pixels.
struct Border {
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;
    float top = 0.0f;

    [[nodiscard]] bool IsZero() const { return left <= 0.0f && bottom <= 0.0f && right <= 0.0f && top <= 0.0f; }
    constexpr bool operator==(const Border&) const = default;
};

/// A rectangle of a texture with a pivot and a world scale.
struct Sprite {
    TexturePtr texture{};
    Rect rect{};                   ///< texture pixels, origin top-left, y down
    Vec2 pivot{0.5f, 0.5f};        ///< normalised over rect, (0, 0) bottom-left
    float pixelsPerUnit = 32.0f;
    Border border{};
    std::string name{};

    /// Size in world units.
    [[nodiscard]] Vec2 WorldSize() const { return {rect.width / pixelsPerUnit, rect.height / pixelsPerUnit}; }
};

using SpritePtr = std::shared_ptr<const Sprite>;

/// The whole texture as one sprite.
[[nodiscard]] SpritePtr SpriteFromTexture(TexturePtr texture, std::string name = {}, float pixelsPerUnit = 32.0f,
                                          Vec2 pivot = {0.5f, 0.5f}, Border border = {});

/// A sprite drawn from rows of characters, one character a pixel, the first row on top. Characters
/// not in the palette are transparent ('.' and ' ' too, unless mapped); shorter rows are padded.
/// Nothing for no rows or empty rows.
[[nodiscard]] SpritePtr SpriteFromRows(const std::vector<std::string_view>& rows, const std::map<char, Color32>& palette,
                                       std::string name = {}, float pixelsPerUnit = 32.0f, Vec2 pivot = {0.5f, 0.5f},
                                       Border border = {});

}  // namespace engine
