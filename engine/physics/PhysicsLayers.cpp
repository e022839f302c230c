/*
 * Keeps layer names in a list whose positions are the layer indices, next to a table of bit rows
 * saying which layers collide. Names are only appended, so an index stays valid once given out.
 * Lookups of pairs go through Normalize, which turns an unregistered index into the default layer.
 */
#include "engine/physics/PhysicsLayers.hpp"

#include "engine/log/Log.hpp"

namespace engine {

PhysicsLayers::PhysicsLayers() {
    collisionRows.fill(0xffffffffu);
    for (std::string_view name : {"Default", "World", "Chests", "Hittable", "Player"}) RegisterLayer(name);
}

int PhysicsLayers::RegisterLayer(std::string_view name) {
    // Checked before the size limit, so a known name still gets its index when the table is full.
    if (const int existing = IndexOf(name); existing >= 0) return existing;
    if (Count() >= MaxLayers) {
        log::Error("physics", "layer table full, layer={} not registered", name);
        return -1;
    }
    names.emplace_back(name);
    return Count() - 1;
}

int PhysicsLayers::IndexOf(std::string_view name) const {
    for (int i = 0; i < Count(); ++i) {
        if (names[static_cast<std::size_t>(i)] == name) return i;
    }
    return -1;
}

std::string_view PhysicsLayers::NameOf(int layer) const {
    return layer >= 0 && layer < Count() ? std::string_view(names[static_cast<std::size_t>(layer)])
                                         : std::string_view{};
}

LayerMask PhysicsLayers::MaskOf(std::initializer_list<std::string_view> layerNames) const {
    LayerMask mask;
    for (std::string_view name : layerNames) {
        const int layer = IndexOf(name);
        if (layer < 0) {
            log::Warn("physics", "unknown layer name={} left out of mask", name);
            continue;
        }
        mask = mask | LayerMask::Of(layer);
    }
    return mask;
}

// Both rows are written to keep the table symmetric: turning off (1, 3) clears bit 3 of row 1 and
// bit 1 of row 3. Indices without a name yet are accepted.
void PhysicsLayers::SetLayersCollide(int a, int b, bool doCollide) {
    if (a < 0 || b < 0 || a >= MaxLayers || b >= MaxLayers) return;
    const auto set = [doCollide](std::uint32_t& row, int bit) {
        row = doCollide ? row | (1u << bit) : row & ~(1u << bit);
    };
    set(collisionRows[static_cast<std::size_t>(a)], b);
    set(collisionRows[static_cast<std::size_t>(b)], a);
}

bool PhysicsLayers::DoLayersCollide(int a, int b) const { return CollisionMask(a).Contains(Normalize(b)); }

LayerMask PhysicsLayers::CollisionMask(int layer) const {
    return {collisionRows[static_cast<std::size_t>(Normalize(layer))]};
}

}  // namespace engine
