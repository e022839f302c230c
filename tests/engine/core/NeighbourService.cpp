/*
 * Stores and reads a text in a World service whose type only this file can name.
 */
#include "tests/engine/core/NeighbourService.hpp"

#include <utility>

namespace {

struct SameNamedService {
    std::string text = "unset";
};

}  // namespace

void SetNeighbourService(engine::World& world, std::string text) {
    world.Service<SameNamedService>().text = std::move(text);
}

std::string NeighbourService(engine::World& world) {
    return world.Service<SameNamedService>().text;
}
