/*
 * Reads the calling thread's own processor clock, so only readings from one thread compare.
 */
#include "engine/core/ThreadClock.hpp"

#include <ctime>

namespace engine {

double ThreadClock::CpuSeconds() {
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) return 0.0;
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace engine
