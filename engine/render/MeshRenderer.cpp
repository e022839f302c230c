/*
 * Transforms the mesh's vertices afresh on every call, to world space for the bounds and on
 * through the camera for drawing, so changes to the mesh or transform need no notification.
 */
#include "engine/render/MeshRenderer.hpp"

#include "engine/core/Object.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/DrawContext.hpp"

#include <algorithm>

namespace engine {

Rect MeshRenderer::Bounds() const {
    if (mesh.vertices.empty() || mesh.triangles.empty()) return {};
    const Object& object = GetObject();
    // Starts inside out, so the first vertex sets both corners; this holds for coordinates within
    // ±1e30.
    Vec2 low{1e30f, 1e30f};
    Vec2 high{-1e30f, -1e30f};
    for (const Vec2 vertex : mesh.vertices) {
        const Vec2 point = object.TransformPoint(vertex).XY();
        low = {std::min(low.x, point.x), std::min(low.y, point.y)};
        high = {std::max(high.x, point.x), std::max(high.y, point.y)};
    }
    return Rect::FromMinMax(low, high);
}

void MeshRenderer::Draw(DrawContext& context, const Camera& camera) const {
    const Object& object = GetObject();
    std::vector<MeshVertex> vertices;
    vertices.reserve(mesh.vertices.size());
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Color vertexColor = i < mesh.colors.size() ? mesh.colors[i] : Color::White;
        const Vec2 uv = i < mesh.uvs.size() ? mesh.uvs[i] : Vec2{};
        vertices.push_back({camera.WorldToDrawPoint(object.TransformPoint(mesh.vertices[i]).XY()), vertexColor * color, uv});
    }
    // Vertices were converted one for one in order, so the mesh's own indices still match them.
    context.DrawMesh(vertices, mesh.triangles, texture.get());
}

}  // namespace engine
