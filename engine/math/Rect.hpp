#pragma once

#include "engine/math/Vector.hpp"

namespace engine {

/// Axis-aligned rectangle from its minimum corner (x, y) and a non-negative size.
struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    [[nodiscard]] static Rect FromMinMax(Vec2 min, Vec2 max);
    [[nodiscard]] static Rect FromCenter(Vec2 center, Vec2 size);

    [[nodiscard]] constexpr Vec2 Min() const { return {x, y}; }
    [[nodiscard]] constexpr Vec2 Max() const { return {x + width, y + height}; }
    [[nodiscard]] constexpr Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    [[nodiscard]] constexpr Vec2 Size() const { return {width, height}; }

    /// Half-open: the minimum edges are inside, the maximum edges are not.
    [[nodiscard]] bool Contains(Vec2 point) const;
    /// True when the interiors intersect; rectangles that only touch do not overlap.
    [[nodiscard]] bool Overlaps(const Rect& other) const;

    constexpr bool operator==(const Rect&) const = default;
};

}  // namespace engine
