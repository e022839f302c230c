/*
 * Builds sprites that cover a whole texture. Character rows are first turned into pixels and a
 * texture, then take the same path as a ready texture, so a texture that cannot be made ends as a
 * null sprite.
 */
#include "engine/render/Sprite.hpp"

#include <algorithm>

namespace engine {

SpritePtr SpriteFromTexture(TexturePtr texture, std::string name, float pixelsPerUnit, Vec2 pivot, Border border) {
    if (!texture) return nullptr;
    auto sprite = std::make_shared<Sprite>();
    // The size must be read before the texture is moved into the sprite.
    sprite->rect = {0.0f, 0.0f, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
    sprite->texture = std::move(texture);
    sprite->pivot = pivot;
    // WorldSize divides by this, so zero and negative values are replaced.
    sprite->pixelsPerUnit = pixelsPerUnit > 0.0f ? pixelsPerUnit : 32.0f;
    sprite->border = border;
    sprite->name = std::move(name);
    return sprite;
}

SpritePtr SpriteFromRows(const std::vector<std::string_view>& rows, const std::map<char, Color32>& palette,
                         std::string name, float pixelsPerUnit, Vec2 pivot, Border border) {
    std::size_t width = 0;
    for (std::string_view row : rows) width = std::max(width, row.size());
    if (width == 0) return nullptr;
    // Starts transparent, which pads short rows: "ab" over "a" gives width 2 and leaves pixel (1,
    // 1) clear.
    std::vector<Color32> pixels(width * rows.size(), Color32{0, 0, 0, 0});
    for (std::size_t y = 0; y < rows.size(); ++y) {
        for (std::size_t x = 0; x < rows[y].size(); ++x) {
            const auto colour = palette.find(rows[y][x]);
            if (colour != palette.end()) pixels[y * width + x] = colour->second;
        }
    }
    return SpriteFromTexture(Texture::FromPixels(static_cast<int>(width), static_cast<int>(rows.size()), std::move(pixels)),
                             std::move(name), pixelsPerUnit, pivot, border);
}

}  // namespace engine
