/*
 * Draws a sprite, or a plain pixel when there is no sprite with a texture, as a simple, sliced or
 * partly filled picture, and reports its preferred size to the layout. Draw picks the sprite,
 * takes the target from DrawnRect, and passes both to a radial mesh, a horizontal fill or a single
 * DrawPiece call. UnitsPerPixel converts sprite pixels to canvas units for the preferred sizes,
 * the native size and the sliced borders.
 */
#include "engine/ui/Image.hpp"

#include "engine/core/Object.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/render/SpriteShapes.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/LayoutHash.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/UiPainter.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine::ui {
namespace {

// Edge steps for a full turn; a partial fill uses its share, rounded up.
constexpr int RadialSegments = 48;

// Start angle (radians, counter-clockwise from +x) of a radial fill for its origin.
float RadialStart(int origin) {
    switch (origin) {
        case 1:
            return 0.0f;  // right
        case 2:
            return math::Pi * 0.5f;  // top
        case 3:
            return math::Pi;  // left
        // Origin 0 and values without a case of their own start at the bottom.
        default:
            return -math::Pi * 0.5f;  // bottom
    }
}

// Where a ray from the centre at `angle` leaves the unit square [-1, 1]².
Vec2 SquareEdge(float angle) {
    const Vec2 direction{std::cos(angle), std::sin(angle)};
    // Dividing by the larger component puts the point on the edge: at 45 degrees both are about
    // 0.707, so reach is 1.414 and the result is the corner (1, 1). A unit vector's larger
    // component is at least 0.707, so this never divides by zero.
    const float reach = 1.0f / std::max(std::fabs(direction.x), std::fabs(direction.y));
    return direction * reach;
}

}  // namespace

// A reference of 32 and a sprite value of 16 make one sprite pixel 2 canvas units. The value 32
// stands in for a missing canvas on one side, and for a missing sprite or a sprite value that is
// not positive on the other.
float Image::UnitsPerPixel() const {
    const SpritePtr& drawn = ActiveSprite();
    const Canvas* canvas = GetCanvas();
    const float reference = canvas ? canvas->RootCanvas().referencePixelsPerUnit : 32.0f;
    const float spritePixelsPerUnit = drawn && drawn->pixelsPerUnit > 0.0f ? drawn->pixelsPerUnit : 32.0f;
    return reference / spritePixelsPerUnit;
}

void Image::SetNativeSize() {
    const SpritePtr& drawn = ActiveSprite();
    if (!drawn) return;
    Rect().SetSizeDelta(Vec2{drawn->rect.width, drawn->rect.height} * UnitsPerPixel());
}

float Image::PreferredWidth() const {
    const SpritePtr& drawn = ActiveSprite();
    if (!drawn) return 0.0f;
    // The middle of a sliced sprite stretches, so only the borders ask for room.
    if (type == Type::Sliced) return (drawn->border.left + drawn->border.right) * UnitsPerPixel();
    return drawn->rect.width * UnitsPerPixel();
}

float Image::PreferredHeight() const {
    const SpritePtr& drawn = ActiveSprite();
    if (!drawn) return 0.0f;
    if (type == Type::Sliced) return (drawn->border.bottom + drawn->border.top) * UnitsPerPixel();
    return drawn->rect.height * UnitsPerPixel();
}

engine::Rect Image::DrawnRect() const {
    engine::Rect local = Rect().GetRect();
    const SpritePtr& drawn = ActiveSprite();
    // Both heights are divisors below, so zero or negative ones keep the full rect. A sliced image
    // keeps it too, whatever preserveAspect says.
    if (!preserveAspect || !drawn || type == Type::Sliced || drawn->rect.height <= 0.0f || local.height <= 0.0f)
        return local;
    const float spriteAspect = drawn->rect.width / drawn->rect.height;
    const float rectAspect = local.width / local.height;
    const Vec2 pivot = Rect().Pivot();
    // The side that limits the sprite keeps its full length, and the pivot splits the space left
    // on the other: a 200x100 sprite in a 100x100 rect gets height 50, and pivot.y 0.5 moves it up
    // by 25.
    if (spriteAspect > rectAspect) {
        const float height = local.width / spriteAspect;
        local.y += (local.height - height) * pivot.y;
        local.height = height;
    } else {
        const float width = local.height * spriteAspect;
        local.x += (local.width - width) * pivot.x;
        local.width = width;
    }
    return local;
}

void Image::Draw(UiPainter& painter) const {
    const SpritePtr& active = ActiveSprite();
    // A sprite without a texture counts as none here. The pixel is fetched on first need and then
    // kept, which is why this const method needs the member to be mutable.
    if (!(active && active->texture) && !plainSprite) plainSprite = PixelSprite();
    const Sprite& drawn = active && active->texture ? *active : *plainSprite;
    const engine::Rect local = DrawnRect();
    if (type == Type::Filled && fillMethod == FillMethod::Radial360) {
        DrawRadial(painter, drawn, local);
        return;
    }
    if (type == Type::Filled) {
        DrawHorizontal(painter, drawn, local);
        return;
    }
    DrawPiece(painter, drawn, drawn.rect, local);
}

void Image::DrawHorizontal(UiPainter& painter, const Sprite& drawn, const engine::Rect& local) const {
    const float amount = math::Clamp01(fillAmount);
    if (amount <= 0.0f || drawn.rect.width <= 0.0f) return;
    // Texels are drawn whole: the ones the fill covers completely keep their full width, and the
    // one it cuts is stretched over what is left of it, so the picture is never squeezed and a
    // sprite one texel wide still fills any part of its rect.
    const float texels = drawn.rect.width * amount;
    // For 10 texels, amount 0.45 and a rect 100 wide, texels is 4.5 and whole is 4. Those four
    // fill 40 units, and the fifth is drawn whole into the 5 units up to filledWidth 45.
    const float whole = std::floor(texels);
    const float unitsPerTexel = local.width / drawn.rect.width;
    const float wholeWidth = whole * unitsPerTexel;
    const float filledWidth = local.width * amount;
    // A right origin mirrors source and target alike, so offsets count from the right edge and the
    // picture itself is not flipped.
    const bool fromRight = fillOrigin == static_cast<int>(FillOrigin::Right);
    const auto sourceAt = [&](float offset, float width) {
        const float x = fromRight ? drawn.rect.x + drawn.rect.width - offset - width : drawn.rect.x + offset;
        return engine::Rect{x, drawn.rect.y, width, drawn.rect.height};
    };
    const auto localAt = [&](float offset, float width) {
        const float x = fromRight ? local.x + local.width - offset - width : local.x + offset;
        return engine::Rect{x, local.y, width, local.height};
    };
    if (whole > 0.0f) DrawPiece(painter, drawn, sourceAt(0.0f, whole), localAt(0.0f, wholeWidth));
    // With no cut texel there is no second piece. At amount 1 on a sprite of whole texel width,
    // its source would start past the sprite's edge.
    if (texels > whole && filledWidth > wholeWidth)
        DrawPiece(painter, drawn, sourceAt(whole, 1.0f), localAt(wholeWidth, filledWidth - wholeWidth));
}

void Image::DrawPiece(UiPainter& painter, const Sprite& drawn, const engine::Rect& source,
                      const engine::Rect& local) const {
    const UiPainter::Quad quad = painter.Project(Rect(), local);
    const QuadStyle style = painter.StyleFor(quad, DrawColor());
    // The sliced path draws from the whole sprite and does not use source. A sliced image without
    // borders falls through to the plain texture draw.
    if (type == Type::Sliced && !drawn.border.IsZero()) {
        const float borderScale =
            painter.PixelsPerUnit(Rect()) * UnitsPerPixel() / std::max(0.01f, pixelsPerUnitMultiplier);
        painter.Context().DrawSlicedSprite(drawn, quad.destination, style, borderScale, fillCenter);
        return;
    }
    if (drawn.texture) painter.Context().DrawTexture(*drawn.texture, source, quad.destination, style);
}

void Image::DrawRadial(UiPainter& painter, const Sprite& drawn, const engine::Rect& local) const {
    const float amount = math::Clamp01(fillAmount);
    if (amount <= 0.0f || !drawn.texture) return;
    const Color tint = DrawColor();
    // The mesh takes its colour from the vertices and gets no QuadStyle, so the painter's alpha is
    // multiplied in here.
    const Color color = tint.WithAlpha(tint.a * painter.Alpha());
    const float textureWidth = static_cast<float>(drawn.texture->Width());
    const float textureHeight = static_cast<float>(drawn.texture->Height());
    auto vertexAt = [&](Vec2 square) {
        const Vec2 unit{(square.x + 1.0f) * 0.5f, (square.y + 1.0f) * 0.5f};
        MeshVertex vertex;
        vertex.position =
            painter.ProjectPoint(Rect(), {local.x + unit.x * local.width, local.y + unit.y * local.height});
        vertex.color = color;
        // Rect y grows upwards and texture y downwards, hence 1 - unit.y: the top of the rect
        // samples the first row of the sprite.
        vertex.uv = {(drawn.rect.x + unit.x * drawn.rect.width) / textureWidth,
                     (drawn.rect.y + (1.0f - unit.y) * drawn.rect.height) / textureHeight};
        return vertex;
    };
    // Vertex 0 is the centre of a triangle fan. Edge point i therefore sits at index i + 1, and
    // step i joins the centre to the previous and the current point.
    std::vector<MeshVertex> vertices{vertexAt({0.0f, 0.0f})};
    std::vector<int> indices;
    // Angles grow counter-clockwise, so a clockwise fill steps backwards.
    const float direction = fillClockwise ? -1.0f : 1.0f;
    // Half a fill gives 24 segments, and a tiny one still gets 1, which keeps the division below
    // valid.
    const int segments = std::max(1, static_cast<int>(std::ceil(RadialSegments * amount)));
    for (int i = 0; i <= segments; ++i) {
        const float angle = RadialStart(fillOrigin) +
                            direction * 2.0f * math::Pi * amount * static_cast<float>(i) / static_cast<float>(segments);
        vertices.push_back(vertexAt(SquareEdge(angle)));
        if (i > 0) indices.insert(indices.end(), {0, i, i + 1});
    }
    painter.Context().DrawMesh(vertices, indices, drawn.texture.get());
}

// The preferred sizes go in as results, so a change of borders or pixels per unit that alters them
// reaches the hash without being added itself.
void Image::AddLayoutInputs(LayoutHash& hash) const {
    hash.Add(ActiveSprite().get()).Add(type).Add(PreferredWidth()).Add(PreferredHeight());
}

}  // namespace engine::ui
