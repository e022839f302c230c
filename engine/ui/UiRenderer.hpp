#pragma once

namespace engine {
class DrawContext;
class World;
}  // namespace engine

namespace engine::ui {

/// Draws every canvas of a World, by sorting order, through the renderer's overlay pass (over
/// the world's sprites). A World service; Attach it once the renderer is open.
class UiRenderer {
public:
    /// Overlay order of the UI pass: above the world's own overlays at lower orders.
    static constexpr int OverlayOrder = 1000;

    explicit UiRenderer(World& world);

    /// Registers the pass with the World's renderer; false when there is none (headless).
    static bool Attach(World& world);
    /// One pass over the canvases into the context (what the overlay calls).
    void Draw(DrawContext& context) const;

private:
    World& world;
};

}  // namespace engine::ui
