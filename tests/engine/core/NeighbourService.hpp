#pragma once

#include "engine/core/World.hpp"

#include <string>

// A service type of the same name as one in WorldTest.cpp, declared in another file's unnamed
// namespace: two distinct types that a World must keep apart.
void SetNeighbourService(engine::World& world, std::string text);
[[nodiscard]] std::string NeighbourService(engine::World& world);
