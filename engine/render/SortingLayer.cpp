/*
 * Translates sorting layer names to ids and back through one table, falling back to Default for
 * unknown input.
 */
#include "engine/render/SortingLayer.hpp"

#include "engine/log/Log.hpp"

#include <array>

namespace engine {

namespace {

// The index is the id, so the order must match the constants in SortingLayer: "Player" at index 2
// is Player = 2.
constexpr std::array<std::string_view, 4> Names{"Default", "World", "Player", "Effects"};

}  // namespace

int SortingLayer::FromName(std::string_view name) {
    for (std::size_t id = 0; id < Names.size(); ++id) {
        if (Names[id] == name) return static_cast<int>(id);
    }
    log::Warn("render", "unknown sorting layer name={}, using Default", name);
    return Default;
}

std::string_view SortingLayer::Name(int id) {
    if (id < 0 || id >= static_cast<int>(Names.size())) return Names[Default];
    return Names[static_cast<std::size_t>(id)];
}

}  // namespace engine
