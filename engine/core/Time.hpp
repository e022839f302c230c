#pragma once

#include <cstdint>

namespace engine {

/// The clocks of one World. The World advances them by the delta it is stepped with, so tests
/// drive every clock by hand.
struct Time {
    double time = 0.0;                  ///< scaled seconds since start (fixed time inside FixedUpdate)
    double unscaledTime = 0.0;          ///< unscaled seconds since start
    double realtimeSinceStartup = 0.0;  ///< real seconds since start, never paused
    double fixedTime = 0.0;             ///< scaled time of the last fixed step
    float deltaTime = 0.0f;             ///< scaled frame delta (the fixed step inside FixedUpdate)
    float unscaledDeltaTime = 0.0f;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1.0f;             ///< 0 freezes scaled time and fixed steps
    float maximumDeltaTime = 0.3333f;   ///< cap of one frame's scaled delta
    std::uint64_t frameCount = 0;
    double utcAtStartSeconds = 0.0;     ///< wall clock (seconds since 1970, UTC) when the World started
    bool isInFixedStep = false;

    [[nodiscard]] double UtcNowSeconds() const { return utcAtStartSeconds + realtimeSinceStartup; }
};

}  // namespace engine
