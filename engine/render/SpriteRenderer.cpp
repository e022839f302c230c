/*
 * Places a sprite in the world from its object's position, rotation and lossy scale. Bounds gives
 * the upright world box that the renderer culls with, and Draw turns the same placement into a
 * screen rectangle, a pivot and flips for the DrawContext.
 */
#include "engine/render/SpriteRenderer.hpp"

#include "engine/core/Object.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/DrawContext.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {

namespace {

/// The pivot after the flips: mirroring about the object's origin mirrors the pivot too.
Vec2 FlippedPivot(Vec2 pivot, bool isFlippedX, bool isFlippedY) {
    // A pivot of 0.25 becomes 0.75, while a centred one stays put.
    return {isFlippedX ? 1.0f - pivot.x : pivot.x, isFlippedY ? 1.0f - pivot.y : pivot.y};
}

}  // namespace

Rect SpriteRenderer::Bounds() const {
    if (!sprite || !sprite->texture) return {};
    const Object& object = GetObject();
    const Vec3 scale = object.LossyScale();
    const Vec2 size = sprite->WorldSize();
    // Corners are relative to the object's origin. A negative scale swaps them: width 2, pivot 0.5
    // and scale -1 give min.x 1 and max.x -1, which the search over all four corners puts right.
    const Vec2 min{-sprite->pivot.x * size.x * scale.x, -sprite->pivot.y * size.y * scale.y};
    const Vec2 max{min.x + size.x * scale.x, min.y + size.y * scale.y};
    const float radians = object.Rotation() * math::Deg2Rad;
    const float cosine = std::cos(radians);
    const float sine = std::sin(radians);
    const std::array<Vec2, 4> corners{Vec2{min.x, min.y}, Vec2{max.x, min.y}, Vec2{min.x, max.y}, Vec2{max.x, max.y}};
    const Vec2 origin = object.Position().XY();
    Vec2 low{1e30f, 1e30f};
    Vec2 high{-1e30f, -1e30f};
    for (const Vec2 corner : corners) {
        const Vec2 turned{corner.x * cosine - corner.y * sine, corner.x * sine + corner.y * cosine};
        low = {std::min(low.x, origin.x + turned.x), std::min(low.y, origin.y + turned.y)};
        high = {std::max(high.x, origin.x + turned.x), std::max(high.y, origin.y + turned.y)};
    }
    return Rect::FromMinMax(low, high);
}

void SpriteRenderer::Draw(DrawContext& context, const Camera& camera) const {
    if (!sprite || !sprite->texture) return;
    const Object& object = GetObject();
    const Vec3 scale = object.LossyScale();
    // A flip and a negative scale cancel out, so the picture is mirrored only when exactly one
    // applies.
    const bool isMirroredX = isFlippedX != (scale.x < 0.0f);
    const bool isMirroredY = isFlippedY != (scale.y < 0.0f);
    const float screenUnit = camera.PixelsPerUnit();
    const Vec2 size = sprite->WorldSize();
    // The sign of the scale already went into the mirroring, so sizes use its magnitude.
    const float width = size.x * std::abs(scale.x) * screenUnit;
    const float height = size.y * std::abs(scale.y) * screenUnit;
    const Vec2 pivot = FlippedPivot(sprite->pivot, isMirroredX, isMirroredY);
    const Vec2 anchor = camera.WorldToDrawPoint(object.Position().XY());
    QuadStyle style;
    style.tint = color;
    style.isFlippedX = isMirroredX;
    style.isFlippedY = isMirroredY;
    // World angles run counter-clockwise with y up; draw space has y down, so the sign turns.
    style.rotation = -object.Rotation();
    // Measured from the top-left corner: pivot y 0 at height 64 gives 64, the bottom edge.
    style.pivot = {pivot.x * width, (1.0f - pivot.y) * height};
    style.isFlashWhite = isFlashWhite;
    const Rect destination{anchor.x - style.pivot.x, anchor.y - style.pivot.y, width, height};
    context.DrawTexture(*sprite->texture, sprite->rect, destination, style);
}

}  // namespace engine
