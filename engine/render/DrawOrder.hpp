#pragma once

#include <vector>

namespace engine {

class World;
class WorldDrawable;

/// Every active, enabled drawable of the World back to front: by layer, then order, then creation
/// order, each within its nearest enabled sorting group; a group sorts as one among its siblings.
[[nodiscard]] std::vector<const WorldDrawable*> DrawOrder(const World& world);

}  // namespace engine
