/*
 * Turns a per-pixel paint function into a square sprite, and puts sprites on new child objects
 * that draw on the "Effects" layer.
 */
#include "game/visuals/OverlaySprites.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Texture.hpp"

#include <vector>

namespace game {

engine::SpritePtr OverlaySprites::Make(int n, const Paint& paint) {
    std::vector<engine::Color32> pixels(static_cast<std::size_t>(n * n));
    for (int y = 0; y < n; ++y) {
        const int line = n - 1 - y;  // texture rows run from the top
        for (int x = 0; x < n; ++x) pixels[static_cast<std::size_t>(line * n + x)] = paint(x, y);
    }
    return engine::SpriteFromTexture(engine::Texture::FromPixels(n, n, std::move(pixels)), {}, PixelsPerUnit);
}

// The returned renderer belongs to the new child object, so the reference must not be kept beyond
// that object's life.
engine::SpriteRenderer& OverlaySprites::NewRenderer(engine::Object& parent, std::string name, engine::SpritePtr sprite,
                                                    int order, engine::Color color) {
    engine::Object& object = parent.GetWorld().CreateObject(std::move(name), &parent);
    auto& renderer = object.Add<engine::SpriteRenderer>();
    renderer.sprite = std::move(sprite);
    renderer.SetSortingLayerName("Effects");
    renderer.sortingOrder = order;
    renderer.color = color;
    return renderer;
}

}  // namespace game
