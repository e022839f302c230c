#pragma once

#include "engine/math/Color.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/WorldDrawable.hpp"

#include <vector>

namespace engine {

/// A ribbon behind its moving object: positions recorded each LateUpdate live `lifetime` seconds
/// (scaled time); width and colour run from the head (start) to the tail (end).
class TrailRenderer : public WorldDrawable {
public:
    struct Point {
        Vec2 position{};
        double time = 0.0;
    };

    float lifetime = 0.5f;
    float startWidth = 0.25f;
    float endWidth = 0.0f;
    Color startColor = Color::White;
    Color endColor = Color::White.WithAlpha(0.0f);
    /// A new point is recorded once the object moved at least this far from the last one.
    float minVertexDistance = 0.05f;
    bool isEmitting = true;

    void Clear() { points.clear(); }
    /// Oldest first.
    [[nodiscard]] const std::vector<Point>& Points() const { return points; }

    void LateUpdate() override;
    [[nodiscard]] Rect Bounds() const override;
    void Draw(DrawContext& context, const Camera& camera) const override;

private:
    std::vector<Point> points;
};

}  // namespace engine
