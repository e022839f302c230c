#pragma once

#include "engine/render/Sprite.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/LayoutInterfaces.hpp"

namespace engine::ui {

/// A sprite on a canvas, tinted by `color`; without a sprite, a plain rectangle of the colour.
class Image : public Graphic, public ILayoutElement {
public:
    enum class Type { Simple, Sliced, Filled };
    enum class FillMethod { Horizontal, Radial360 };
    /// Horizontal: Left, Right. Radial360: Bottom, Right, Top, Left (where the fill starts).
    enum class FillOrigin { Left = 0, Right = 1, Bottom = 0, Top = 2 };

    SpritePtr sprite;
    /// Shown instead of `sprite` while set (a button's sprite swap uses it).
    SpritePtr overrideSprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    float fillAmount = 1.0f;
    int fillOrigin = 0;
    bool fillClockwise = true;
    bool preserveAspect = false;
    bool fillCenter = true;
    /// Sliced borders are divided by this (2 draws them half as thick).
    float pixelsPerUnitMultiplier = 1.0f;

    [[nodiscard]] const SpritePtr& ActiveSprite() const { return overrideSprite ? overrideSprite : sprite; }
    /// Sets the rect's size to the sprite's size in canvas units.
    void SetNativeSize();

    void Draw(UiPainter& painter) const override;
    [[nodiscard]] float PreferredWidth() const override;
    [[nodiscard]] float PreferredHeight() const override;
    [[nodiscard]] float MinWidth() const override { return 0.0f; }
    [[nodiscard]] float MinHeight() const override { return 0.0f; }
    void AddLayoutInputs(LayoutHash& hash) const override;

private:
    /// Canvas units per sprite pixel.
    [[nodiscard]] float UnitsPerPixel() const;
    [[nodiscard]] engine::Rect DrawnRect() const;
    void DrawRadial(UiPainter& painter, const Sprite& drawn, const engine::Rect& local) const;
    /// A horizontal fill: at most two pieces, the texels it covers and the one it cuts.
    void DrawHorizontal(UiPainter& painter, const Sprite& drawn, const engine::Rect& local) const;
    /// Draws source of the sprite into local (rect units), sliced when the sprite has a border.
    void DrawPiece(UiPainter& painter, const Sprite& drawn, const engine::Rect& source,
                   const engine::Rect& local) const;

    mutable SpritePtr plainSprite;  // white pixel drawn for an image without a sprite
};

}  // namespace engine::ui
