#pragma once

#include "engine/audio/AudioBackend.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

namespace engine::audio {

class AudioClip;

/// Names one voice of the mixer; stale once the voice ends or is taken for another sound.
struct VoiceHandle {
    std::uint16_t index = 0;
    std::uint32_t generation = 0;  // 0 = null
    [[nodiscard]] bool IsNull() const { return generation == 0; }
};

/// Per-owner parameters that follow the source while its sounds play.
struct VoiceParams {
    float volume = 1.0f;
    float pitch = 1.0f;
    float pan = 0.0f;
};

struct VoiceStart {
    std::uint32_t owner = 0;
    std::shared_ptr<const AudioClip> clip;
    VoiceParams params;
    float volumeScale = 1.0f;
    bool isLooping = false;
    double startFrame = 0.0;    // in clip frames
    double delaySeconds = 0.0;  // scheduled voices count as playing
};

struct AudioMixerDef {
    AudioBackendKind backend = AudioBackendKind::Null;
    int outputRate = 48000;
    float masterVolume = 1.0f;
};

/// Mixes up to VoiceCount voices into interleaved stereo floats: linear interpolation, constant-power
/// pan, master volume, then a peak limiter so the sum stays within [-1, 1] without clipping.
/// All methods are thread-safe; the SDL back-end calls Render from its audio thread.
class AudioMixer {
public:
    static constexpr int VoiceCount = 48;
    /// Pitch is clamped to this range (a resampling rate; 2 plays twice as fast).
    static constexpr float MinPitch = 0.05f;
    static constexpr float MaxPitch = 4.0f;

    /// Opens the SDL device when asked; falls back to the null back-end (one warning) when it cannot.
    /// A headless process asks for the null back-end and so never opens a device.
    explicit AudioMixer(const AudioMixerDef& def = {});
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    [[nodiscard]] AudioBackendKind Backend() const;
    [[nodiscard]] int OutputRate() const { return outputRate; }

    /// Once a frame, unscaled time. Null back-end: skips that much audio so positions follow the
    /// World clock. Both: releases clips of finished voices on this thread.
    void Advance(double seconds);
    /// Mixes stereoOut.size() / 2 frames and advances every voice. For the device thread, and for
    /// tests on the null back-end that inspect the mix.
    void Render(std::span<float> stereoOut);
    /// Advances every voice by `frames` as Render would, and the limiter as after silence,
    /// without mixing a sample: delays run down, positions move, loops wrap and sounds end at the
    /// frame Render would end them. What the null back-end does, as no one hears its output.
    void Skip(std::size_t frames);

    void SetMasterVolume(float volume);
    [[nodiscard]] float MasterVolume() const;
    [[nodiscard]] int ActiveVoices() const;

    // Used by AudioSource.
    [[nodiscard]] std::uint32_t NewOwner();
    /// Takes a free voice, else the one started longest ago. Null for an empty clip.
    [[nodiscard]] VoiceHandle Start(const VoiceStart& start);
    void Stop(VoiceHandle voice);
    void StopOwner(std::uint32_t owner);
    void SetOwnerPaused(std::uint32_t owner, bool isPaused);
    void SetOwnerParams(std::uint32_t owner, VoiceParams params);
    void SetLooping(VoiceHandle voice, bool isLooping);
    /// Clip frame the voice plays now, or -1 when the handle is stale.
    [[nodiscard]] double Position(VoiceHandle voice) const;
    void Seek(VoiceHandle voice, double frame);

private:
    struct Voice {
        std::shared_ptr<const AudioClip> clip;  // released on the owner's thread, never in Render
        std::uint32_t owner = 0;
        std::uint32_t generation = 0;
        std::uint64_t startSerial = 0;
        double position = 0.0;
        double delayFrames = 0.0;
        VoiceParams params;
        float volumeScale = 1.0f;
        bool isActive = false;
        bool isPaused = false;
        bool isLooping = false;
    };

    Voice* Find(VoiceHandle voice);
    const Voice* Find(VoiceHandle voice) const;
    int PickVoice() const;
    [[nodiscard]] double Step(const Voice& voice) const;
    void MixVoice(Voice& voice, std::span<float> stereoOut);
    static void SkipVoice(Voice& voice, double step, std::size_t frames);
    void Limit(std::span<float> stereoOut);
    void SkipLimiter(std::size_t frames);

    mutable std::mutex mutex;
    std::array<Voice, VoiceCount> voices;
    int outputRate = 48000;
    float masterVolume = 1.0f;
    float limiterEnvelope = 0.0f;  // recent peak of the sum
    int limiterHold = 0;           // frames left before the envelope may fall
    std::uint64_t nextSerial = 1;
    std::uint32_t nextOwner = 1;
    std::uint32_t nextGeneration = 1;
    std::unique_ptr<AudioBackend> backend;  // declared last: destroyed first, so the device thread stops before the voices go
};

}  // namespace engine::audio
