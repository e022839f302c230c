#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine::audio {
class AudioClip;
}

namespace game {

enum class SynthWave { Sine, Square, Triangle, Noise };

/// One voice of a synthesised sound: a tone gliding linearly from fromHz to toHz (or noise through
/// a one-pole low-pass), with a 4 ms attack, an exponential decay and a 5 ms fade at its end.
struct SynthVoice {
    SynthWave wave = SynthWave::Sine;
    float start = 0.0f;     ///< seconds
    float duration = 0.1f;  ///< seconds
    float fromHz = 440.0f;
    float toHz = 440.0f;
    float amplitude = 0.5f;
    float decay = 0.1f;      ///< seconds to fall to 1/e
    float lowpass = 1.0f;    ///< noise only: 1 passes white noise, small values give rumble
    std::uint32_t seed = 1;  ///< noise only: the voice's own generator, so a sound is the same every run
};

/// Mono float sounds at 22050 Hz summed from their voices: the same samples on every run.
class SoundSynth {
public:
    static constexpr int Rate = 22050;

    /// The voices summed into `seconds` of samples; samples past the end are dropped.
    [[nodiscard]] static std::vector<float> Render(float seconds, std::span<const SynthVoice> voices);
    /// Scales the peak to 0.9 × gain (a quiet buffer is raised at most fourfold) and clamps to -1..1.
    static void Normalise(std::vector<float>& samples, float gain);
    [[nodiscard]] static std::shared_ptr<const engine::audio::AudioClip> Make(std::string name, float seconds,
                                                                              float gain,
                                                                              std::span<const SynthVoice> voices);

private:
    static void AddVoice(std::vector<float>& samples, const SynthVoice& voice);
};

}  // namespace game
