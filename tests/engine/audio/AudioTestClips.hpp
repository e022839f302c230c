/*
 * Builds mono clips in memory from a formula, so tests need no asset files and can predict the
 * samples they hear.
 */
#pragma once

#include "engine/audio/AudioClip.hpp"

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace engine::audio::test {

/// A mono clip at the synthesis rate holding one value throughout.
inline std::shared_ptr<const AudioClip> Constant(double seconds, float value) {
    // Truncated, so a length under one frame gives no samples.
    const auto frames = static_cast<std::size_t>(seconds * AudioClip::SynthRate);
    return AudioClip::FromSamples(std::vector<float>(frames, value), 1, AudioClip::SynthRate, "constant");
}

inline std::shared_ptr<const AudioClip> Sine(double seconds, float hz, float amplitude) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * AudioClip::SynthRate));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The phase is computed from the index each time rather than summed, so rounding errors do
        // not pile up.
        samples[i] = amplitude * std::sin(2.0f * std::numbers::pi_v<float> * hz * static_cast<float>(i) /
                                          AudioClip::SynthRate);
    }
    return AudioClip::FromSamples(std::move(samples), 1, AudioClip::SynthRate, "sine");
}

}  // namespace engine::audio::test
