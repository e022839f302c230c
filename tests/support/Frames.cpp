/*
 * Drives a World frame by frame with a fixed time step.
 */
#include "tests/support/Frames.hpp"

namespace testsupport {

void StepFrames(engine::World& world, int frames, double deltaSeconds) {
    for (int i = 0; i < frames; ++i) world.Step(deltaSeconds);
}

bool StepUntil(engine::World& world, const std::function<bool()>& condition, int maxFrames, double deltaSeconds) {
    for (int i = 0; i < maxFrames; ++i) {
        if (condition()) return true;
        world.Step(deltaSeconds);
    }
    // The last step may have just made it true; with maxFrames 0 this is the only check.
    return condition();
}

}  // namespace testsupport
