#pragma once

#include "engine/core/Component.hpp"
#include "engine/math/Rect.hpp"
#include "engine/render/SortingLayer.hpp"

#include <cstdint>
#include <string_view>

namespace engine {

class Camera;
class DrawContext;

/// A component drawn in world space through the main camera, sorted by layer, then order, then
/// creation order (within its nearest sorting group, if any).
class WorldDrawable : public Component {
public:
    int sortingLayer = SortingLayer::Default;
    std::int32_t sortingOrder = 0;

    void SetSortingLayerName(std::string_view name) { sortingLayer = SortingLayer::FromName(name); }
    [[nodiscard]] std::string_view SortingLayerName() const { return SortingLayer::Name(sortingLayer); }

    /// World-space bounds; empty when there is nothing to draw.
    [[nodiscard]] virtual Rect Bounds() const = 0;
    virtual void Draw(DrawContext& context, const Camera& camera) const = 0;
};

}  // namespace engine
