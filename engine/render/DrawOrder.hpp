#pragma once

#include <cstdint>
#include <vector>

namespace engine {

class World;
class WorldDrawable;

/// Every active, enabled drawable of the World back to front: by layer, then order, then creation
/// order, each within its nearest enabled sorting group; a group sorts as one among its siblings.
/// Keeps its buffers between sorts, so a frame's sort allocates only when the scene grows.
class DrawOrder {
public:
    /// The order now; valid until the next Sort.
    [[nodiscard]] const std::vector<const WorldDrawable*>& Sort(const World& world);

private:
    struct SortKey {
        int layer;
        std::int32_t order;
        std::uint64_t instanceId;
        int componentIndex;

        auto operator<=>(const SortKey&) const = default;
    };
    /// A drawable's keys from its outermost enclosing sorting group down to itself, in `keys`.
    struct Entry {
        std::uint32_t first;
        std::uint32_t count;
        const WorldDrawable* drawable;
    };

    void AddKeyPath(const WorldDrawable& drawable);

    std::vector<SortKey> keys;
    std::vector<Entry> entries;
    std::vector<const WorldDrawable*> ordered;
};

}  // namespace engine
