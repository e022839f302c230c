#pragma once

#include "engine/core/Component.hpp"
#include "engine/render/SortingLayer.hpp"

#include <cstdint>
#include <string_view>

namespace engine {

/// Drawables in this object's subtree sort only among themselves; the group sorts as one by its
/// own layer and order against its siblings. Groups nest.
class SortingGroup : public Component {
public:
    int sortingLayer = SortingLayer::Default;
    std::int32_t sortingOrder = 0;

    void SetSortingLayerName(std::string_view name) { sortingLayer = SortingLayer::FromName(name); }
};

}  // namespace engine
