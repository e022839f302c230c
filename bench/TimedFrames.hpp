#pragma once
// The timing loop of the client-frame benches: warm-up frames untimed, then one timed frame an
// iteration, reported as the benchmark's manual time.

#include <benchmark/benchmark.h>

#include <chrono>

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

}  // namespace bench
