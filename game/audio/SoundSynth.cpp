/*
 * Renders short sounds from a list of voices. Make runs the whole path: Render adds each voice
 * into a silent buffer through AddVoice, Normalise sets the level, and the samples become a mono
 * clip. Voices may overlap, since they are summed before the level is set.
 */
#include "game/audio/SoundSynth.hpp"

#include "engine/audio/AudioClip.hpp"
#include "engine/math/Random.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace game {

namespace {

constexpr float AttackSeconds = 0.004f;
constexpr float FadeSeconds = 0.005f;

float Wave(SynthWave wave, double phase) {
    const double cycle = phase - std::floor(phase);
    switch (wave) {
        case SynthWave::Square:
            return cycle < 0.5 ? 1.0f : -1.0f;
        case SynthWave::Triangle:
            // Rises from -1 at the start of the cycle to 1 at its middle, then falls back.
            return static_cast<float>(cycle < 0.5 ? 4.0 * cycle - 1.0 : 3.0 - 4.0 * cycle);
        default:
            return static_cast<float>(std::sin(2.0 * std::numbers::pi * cycle));
    }
}

}  // namespace

std::vector<float> SoundSynth::Render(float seconds, std::span<const SynthVoice> voices) {
    std::vector<float> samples(static_cast<std::size_t>(std::max(0.0f, seconds) * Rate), 0.0f);
    for (const SynthVoice& voice : voices) AddVoice(samples, voice);
    return samples;
}

void SoundSynth::Normalise(std::vector<float>& samples, float gain) {
    // The floor keeps a silent buffer from dividing by zero. A peak of 0.25 with gain 0.5 is
    // scaled by 1.8 to 0.45; a peak of 0.05 hits the limit of 4 and ends at 0.18.
    float peak = 0.001f;
    for (float sample : samples) peak = std::max(peak, std::fabs(sample));
    const float scale = std::min(gain / peak, 4.0f) * 0.9f;
    for (float& sample : samples) sample = std::clamp(sample * scale, -1.0f, 1.0f);
}

std::shared_ptr<const engine::audio::AudioClip> SoundSynth::Make(std::string name, float seconds, float gain,
                                                                 std::span<const SynthVoice> voices) {
    std::vector<float> samples = Render(seconds, voices);
    Normalise(samples, gain);
    return engine::audio::AudioClip::FromSamples(std::move(samples), 1, Rate, std::move(name));
}

void SoundSynth::AddVoice(std::vector<float>& samples, const SynthVoice& voice) {
    const auto first = static_cast<std::size_t>(std::max(0.0f, voice.start) * Rate);
    const auto count = static_cast<std::size_t>(std::max(0.0f, voice.duration) * Rate);
    engine::Random noise(voice.seed);
    double phase = 0.0;
    float lowpassed = 0.0f;
    for (std::size_t i = 0; i < count && first + i < samples.size(); ++i) {
        const float t = static_cast<float>(i) / Rate;
        float value = 0.0f;
        if (voice.wave == SynthWave::Noise) {
            lowpassed += (noise.Range(-1.0f, 1.0f) - lowpassed) * voice.lowpass;
            value = lowpassed;
        } else {
            const float progress = voice.duration > 0.0f ? t / voice.duration : 1.0f;
            // The phase is accumulated from the current frequency, so a glide bends the pitch
            // without jumps in the waveform.
            phase += (voice.fromHz + (voice.toHz - voice.fromHz) * progress) / Rate;
            value = Wave(voice.wave, phase);
        }
        // The attack is zero at the first sample, which hides the step of a square or triangle
        // that does not start at zero.
        const float attack = std::min(1.0f, t / AttackSeconds);
        const float fade = std::min(1.0f, (voice.duration - t) / FadeSeconds);
        // Adding rather than assigning lets voices overlap; the floor on decay avoids a division
        // by zero.
        samples[first + i] += value * voice.amplitude * attack * fade * std::exp(-t / std::max(voice.decay, 0.001f));
    }
}

}  // namespace game
