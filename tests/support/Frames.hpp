#pragma once

#include "engine/core/World.hpp"

#include <functional>

namespace testsupport {

/// Steps the World the given number of frames of deltaSeconds each.
void StepFrames(engine::World& world, int frames, double deltaSeconds = 0.02);

/// Steps until the condition holds or maxFrames pass; true when it held.
bool StepUntil(engine::World& world, const std::function<bool()>& condition, int maxFrames = 500,
               double deltaSeconds = 0.02);

}  // namespace testsupport
