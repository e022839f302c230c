/*
 * Builds rectangles from corners or a centre, and tests points and other rectangles against the
 * far corner that Max derives.
 */
#include "engine/math/Rect.hpp"

namespace engine {

// Corners must be in order: swapped ones give a negative size, and Contains is then false for
// every point.
Rect Rect::FromMinMax(Vec2 min, Vec2 max) {
    return {min.x, min.y, max.x - min.x, max.y - min.y};
}

Rect Rect::FromCenter(Vec2 center, Vec2 size) {
    return {center.x - size.x * 0.5f, center.y - size.y * 0.5f, size.x, size.y};
}

bool Rect::Contains(Vec2 point) const {
    const Vec2 max = Max();
    return point.x >= x && point.x < max.x && point.y >= y && point.y < max.y;
}

bool Rect::Overlaps(const Rect& other) const {
    const Vec2 max = Max();
    const Vec2 otherMax = other.Max();
    return other.x < max.x && otherMax.x > x && other.y < max.y && otherMax.y > y;
}

}  // namespace engine
