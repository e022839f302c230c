#pragma once

#include "engine/math/Color.hpp"
#include "engine/math/Rect.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/Texture.hpp"

#include <cstdint>
#include <memory>
#include <span>

struct SDL_Renderer;
struct SDL_Surface;

namespace engine {

/// How a textured quad is drawn.
struct QuadStyle {
    Color tint = Color::White;   ///< multiplies the texture, alpha included
    bool isFlippedX = false;
    bool isFlippedY = false;
    float rotation = 0.0f;       ///< degrees clockwise on screen, about pivot
    Vec2 pivot{};                ///< pixels from the destination's top-left corner
    bool isFlashWhite = false;   ///< solid white (times tint) keeping the texture's alpha
};

/// A mesh vertex in target pixels; uv in [0, 1] over the texture (ignored without one).
struct MeshVertex {
    Vec2 position{};
    Color color = Color::White;
    Vec2 uv{};
};

/// Draw calls into the current target, in target pixels (origin top-left, y down). Draw order is
/// call order. Made by the Renderer; overlay drawers and world drawables receive it.
class DrawContext {
public:
    /// screen: the software renderer's target surface, when quads may be blended into it directly.
    /// What one frame drew: every quad, rectangle and mesh is a draw call; a draw that samples
    /// another texture (or none) than the draw before it is a change of render state.
    struct DrawCounts {
        int drawCalls = 0;
        int stateChanges = 0;
    };

    explicit DrawContext(SDL_Renderer* renderer, SDL_Surface* screen = nullptr);
    ~DrawContext();
    DrawContext(const DrawContext&) = delete;
    DrawContext& operator=(const DrawContext&) = delete;

    [[nodiscard]] Vec2 PixelSize() const;

    /// source in texture pixels (origin top-left); an empty source means the whole texture.
    void DrawTexture(const Texture& texture, const Rect& source, const Rect& destination, const QuadStyle& style = {});
    void DrawSprite(const Sprite& sprite, const Rect& destination, const QuadStyle& style = {});
    /// Corners keep their size times borderScale, edges stretch along one axis, the centre both
    /// (or is left out: a frame). Borders larger than the destination shrink in proportion.
    void DrawNineSlice(const Texture& texture, const Rect& source, const Border& border, const Rect& destination,
                       const QuadStyle& style = {}, float borderScale = 1.0f, bool fillCenter = true);
    /// Nine-slice with the sprite's border; a sprite without border draws plain.
    void DrawSlicedSprite(const Sprite& sprite, const Rect& destination, const QuadStyle& style = {},
                          float borderScale = 1.0f, bool fillCenter = true);
    void FillRect(const Rect& rect, Color color);
    /// Triangles by index triples; indices out of range drop the mesh with a warning.
    void DrawMesh(std::span<const MeshVertex> vertices, std::span<const int> indices, const Texture* texture = nullptr);

    /// Clips every following draw to rect, intersected with the clip already pushed.
    void PushClip(const Rect& rect);
    void PopClip();
    [[nodiscard]] std::size_t ClipDepth() const;

    /// The counts of the last finished frame.
    [[nodiscard]] DrawCounts LastFrameCounts() const;

    /// Internal: the Renderer calls these around a frame.
    void BeginFrame();
    void EndFrame();
    /// Internal: draws go to a layer of this size, cleared to background, until EndLayer scales it
    /// by the whole factor onto the target from its top-left corner. False (drawing stays on the
    /// target) when the renderer cannot draw into textures.
    [[nodiscard]] bool BeginLayer(int width, int height, Color32 background);
    void EndLayer(int scale);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace engine
