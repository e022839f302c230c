/*
 * Records where the object has been and draws those positions as a triangle ribbon. LateUpdate
 * drops aged points and adds new ones at the back, so the list stays in time order. Bounds and
 * Draw read that list and, while emitting, add the object's current position as the head, which
 * closes the gap since the last recorded point.
 */
#include "engine/render/TrailRenderer.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/DrawContext.hpp"

#include <algorithm>

namespace engine {

namespace {

struct TrailVertex {
    Vec2 position;
    float width;
    Color color;
};

Vec2 Perpendicular(Vec2 direction) { return {-direction.y, direction.x}; }

}  // namespace

void TrailRenderer::LateUpdate() {
    const double now = GetWorld().GetTime().time;
    // Ageing runs before the emitting check, so a trail that stopped emitting still fades away.
    std::erase_if(points, [&](const Point& point) { return now - point.time > static_cast<double>(lifetime); });
    if (!isEmitting) return;
    const Vec2 here = GetObject().Position().XY();
    if (points.empty() || Vec2::Distance(points.back().position, here) >= minVertexDistance) points.push_back({here, now});
}

Rect TrailRenderer::Bounds() const {
    if (points.empty()) return {};
    const float margin = std::max(startWidth, endWidth) * 0.5f;
    // The inverted start values let the first included point set all four sides.
    Vec2 low{1e30f, 1e30f};
    Vec2 high{-1e30f, -1e30f};
    auto include = [&](Vec2 point) {
        low = {std::min(low.x, point.x - margin), std::min(low.y, point.y - margin)};
        high = {std::max(high.x, point.x + margin), std::max(high.y, point.y + margin)};
    };
    for (const Point& point : points) include(point.position);
    if (isEmitting) include(GetObject().Position().XY());
    return Rect::FromMinMax(low, high);
}

void TrailRenderer::Draw(DrawContext& context, const Camera& camera) const {
    // Head first: the object's own position while emitting, then the recorded points newest first.
    std::vector<Vec2> path;
    if (isEmitting) path.push_back(GetObject().Position().XY());
    for (auto point = points.rbegin(); point != points.rend(); ++point) {
        // The head often equals the point just recorded. Dropping neighbours closer than about
        // 1e-6 units avoids segments without a usable direction.
        if (path.empty() || (path.back() - point->position).SqrLength() > 1e-12f) path.push_back(point->position);
    }
    // At least two points also keep the divisor below from being zero.
    if (path.size() < 2) return;
    std::vector<MeshVertex> vertices;
    std::vector<int> indices;
    vertices.reserve(path.size() * 2);
    const float last = static_cast<float>(path.size() - 1);
    for (std::size_t i = 0; i < path.size(); ++i) {
        // The direction runs between both neighbours, which smooths the joints; at either end the
        // point itself stands in for the absent neighbour.
        const Vec2 before = path[i == 0 ? 0 : i - 1];
        const Vec2 after = path[std::min(i + 1, path.size() - 1)];
        const Vec2 side = Perpendicular((after - before).Normalized());
        // Progress counts points, not distance: the third of five points gets 0.5 however unevenly
        // they are spaced.
        const float along = static_cast<float>(i) / last;
        const float halfWidth = math::Lerp(startWidth, endWidth, along) * 0.5f;
        const Color shade = Color::Lerp(startColor, endColor, along);
        vertices.push_back({camera.WorldToDrawPoint(path[i] + side * halfWidth), shade, {}});
        vertices.push_back({camera.WorldToDrawPoint(path[i] - side * halfWidth), shade, {}});
        if (i + 1 < path.size()) {
            const int base = static_cast<int>(i * 2);
            // Each point owns two vertices, so this quad joins its pair to the next. For i = 1 the
            // triangles are 2, 3, 4 and 3, 5, 4.
            indices.insert(indices.end(), {base, base + 1, base + 2, base + 1, base + 3, base + 2});
        }
    }
    context.DrawMesh(vertices, indices);
}

}  // namespace engine
