#pragma once

#include "engine/math/Color.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/Texture.hpp"
#include "engine/render/WorldDrawable.hpp"

#include <vector>

namespace engine {

/// A run-time mesh in its object's local space (world units).
struct Mesh {
    std::vector<Vec2> vertices{};
    /// One colour a vertex; missing entries are white.
    std::vector<Color> colors{};
    /// Texture coordinates 0..1, used with a texture; missing entries are (0, 0).
    std::vector<Vec2> uvs{};
    /// Index triples.
    std::vector<int> triangles{};

    void Clear() { vertices.clear(); colors.clear(); uvs.clear(); triangles.clear(); }
};

/// Draws a Mesh with vertex colours (times `color`) through the object's transform.
class MeshRenderer : public WorldDrawable {
public:
    Mesh mesh;
    Color color = Color::White;
    TexturePtr texture;

    [[nodiscard]] Rect Bounds() const override;
    void Draw(DrawContext& context, const Camera& camera) const override;
};

}  // namespace engine
