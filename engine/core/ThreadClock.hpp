#pragma once

namespace engine {

/// The processor time the calling thread has used, for measuring a frame's work on the main
/// thread apart from the time it waited.
class ThreadClock {
public:
    /// Seconds of processor time of this thread since it started; 0 where the platform has no such
    /// clock.
    [[nodiscard]] static double CpuSeconds();
};

}  // namespace engine
