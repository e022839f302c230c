#pragma once
// The timing loop of the client-frame benches: warm-up frames untimed, then one timed frame an
// iteration, reported as the benchmark's manual time; and what a frame drew.

#include <benchmark/benchmark.h>

#include "engine/core/World.hpp"

#include <chrono>
#include <cstddef>

namespace bench {

/// Runs `frame` warmUpFrames times, then once an iteration; the mean timed frame in microseconds.
template <class Frame>
double TimeFrames(benchmark::State& state, int warmUpFrames, Frame&& frame) {
    for (int i = 0; i < warmUpFrames; ++i) frame();
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        frame();
        const double one = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds += one;
        state.SetIterationTime(one);
    }
    return seconds * 1e6 / static_cast<double>(state.iterations());
}

/// How many components of a kind (UI pictures and texts, canvases) are drawn this frame.
template <class T>
[[nodiscard]] std::size_t CountShown(const engine::World& world) {
    std::size_t shown = 0;
    for (const T* component : world.FindAll<T>()) shown += component->IsActiveAndEnabled() ? 1 : 0;
    return shown;
}

}  // namespace bench
