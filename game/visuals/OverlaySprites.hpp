#pragma once

#include "engine/math/Color.hpp"
#include "engine/render/Sprite.hpp"

#include <functional>
#include <string>

namespace engine {
class Object;
class SpriteRenderer;
}  // namespace engine

namespace game {

/// Pictures and renderers of the full-view event overlays (fog, blood moon).
class OverlaySprites {
public:
    static constexpr float PixelsPerUnit = 32.0f;

    /// Paints pixel (x, y), y counted from the bottom row.
    using Paint = std::function<engine::Color32(int x, int y)>;

    /// An n × n picture, pivot in the centre, 32 pixels per unit.
    [[nodiscard]] static engine::SpritePtr Make(int n, const Paint& paint);
    /// A child of `parent` drawing the sprite on the "Effects" layer.
    static engine::SpriteRenderer& NewRenderer(engine::Object& parent, std::string name, engine::SpritePtr sprite,
                                               int order, engine::Color color);
};

}  // namespace game
