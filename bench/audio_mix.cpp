// Mixing cost of a full voice table: 48 voices at slightly different pitches (so every sample is
// interpolated) for one second of 48 kHz stereo, rendered in device-sized blocks, against a plain
// copy of the same clip samples. The counter mix_over_copy is the ratio of the two.
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioMixer.hpp"
#include "engine/audio/AudioSource.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using engine::audio::AudioClip;
using engine::audio::AudioMixer;
using engine::audio::AudioSource;

// Each iteration times two phases back to back: rendering blocks through the mixer, then copying
// the clip once per voice. The sources are created and started once before the loop, so setup
// stays out of both timings and the voices play on from one iteration to the next. Only the mixing
// phase is handed to the benchmark as iteration time; the copy phase feeds the ratio counter.
constexpr int BlockFrames = 1024;

std::shared_ptr<const AudioClip> Noise() {
    std::vector<float> samples(AudioClip::SynthRate);
    unsigned state = 12345;
    for (float& sample : samples) {
        state = state * 1664525u + 1013904223u;
        sample = static_cast<float>(state >> 8) / static_cast<float>(1u << 24) - 0.5f;
    }
    return AudioClip::FromSamples(std::move(samples), 1, AudioClip::SynthRate, "noise");
}

void MixFortyEightVoicesForOneSecond(benchmark::State& state) {
    AudioMixer mixer;
    const auto clip = Noise();
    // Declared after the mixer, so the sources are destroyed before the mixer they were built
    // with.
    std::vector<std::unique_ptr<AudioSource>> sources;
    for (int i = 0; i < AudioMixer::VoiceCount; ++i) {
        auto source = std::make_unique<AudioSource>(mixer);
        source->SetClip(clip);
        source->SetLoop(true);
        // Voice 0 gets pitch 0.9 and voice 47 about 1.096.
        source->SetPitch(0.9f + 0.2f * static_cast<float>(i) / AudioMixer::VoiceCount);
        source->SetPan(-1.0f + 2.0f * static_cast<float>(i) / AudioMixer::VoiceCount);
        source->Play();
        sources.push_back(std::move(source));
    }
    std::vector<float> block(BlockFrames * 2);
    std::vector<float> copy(clip->Samples().size());
    double mixSeconds = 0.0;
    double copySeconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Only whole blocks are rendered: at 48000 Hz that is 47 blocks or 48128 frames, slightly
        // over a second.
        for (int done = 0; done < mixer.OutputRate(); done += BlockFrames) {
            mixer.Render(block);
            benchmark::DoNotOptimize(block.data());
        }
        const auto mixed = std::chrono::steady_clock::now();
        for (int voice = 0; voice < AudioMixer::VoiceCount; ++voice) {
            std::copy(clip->Samples().begin(), clip->Samples().end(), copy.begin());
            benchmark::DoNotOptimize(copy.data());
            benchmark::ClobberMemory();
        }
        const auto copied = std::chrono::steady_clock::now();
        const double mix = std::chrono::duration<double>(mixed - start).count();
        mixSeconds += mix;
        copySeconds += std::chrono::duration<double>(copied - mixed).count();
        state.SetIterationTime(mix);
    }
    state.counters["mix_over_copy"] = copySeconds > 0.0 ? mixSeconds / copySeconds : 0.0;
    state.counters["realtime_factor"] = mixSeconds > 0.0 ? state.iterations() / mixSeconds : 0.0;
}
BENCHMARK(MixFortyEightVoicesForOneSecond)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
