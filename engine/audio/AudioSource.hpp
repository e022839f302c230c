#pragma once

#include "engine/audio/AudioMixer.hpp"

#include <cstdint>
#include <memory>

namespace engine::audio {

class AudioClip;

/// One playing sound and its settings, plus any one-shots fired on it. Not spatial: pan only.
///
/// Play starts from the current position: the paused position after Pause, the value given to
/// SetTime, otherwise the start; on a source that is already playing it starts over. The position
/// returns to 0 on Stop and when a non-looping clip ends. Volume, pitch and pan follow the source
/// while it plays, one-shots included; Stop and Pause act on the one-shots too. A source must not
/// outlive its mixer.
class AudioSource {
public:
    explicit AudioSource(AudioMixer& mixer);
    ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    /// Changing the clip stops the source.
    void SetClip(std::shared_ptr<const AudioClip> clip);
    [[nodiscard]] const std::shared_ptr<const AudioClip>& Clip() const { return clip; }

    void SetVolume(float volume);  // clamped to 0..1
    [[nodiscard]] float Volume() const { return params.volume; }
    void SetPitch(float pitch);  // resampling rate, clamped to AudioMixer's range; 2 = twice as fast, half as long
    [[nodiscard]] float Pitch() const { return params.pitch; }
    void SetPan(float pan);  // -1 left .. 1 right
    [[nodiscard]] float Pan() const { return params.pan; }
    void SetLoop(bool isLooping);
    [[nodiscard]] bool IsLooping() const { return isLooping; }

    void Play();
    /// Plays after the given time; the source counts as playing meanwhile.
    void PlayDelayed(double seconds);
    /// Plays a clip over whatever the source plays, at the source's volume times volumeScale.
    void PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale = 1.0f);
    void Stop();
    void Pause();
    /// Continues a paused source where it stopped; does nothing otherwise.
    void UnPause();

    /// True while the clip plays or waits for its delay; false when paused.
    [[nodiscard]] bool IsPlaying() const;
    [[nodiscard]] bool IsPaused() const { return isPaused; }
    /// Position in the clip, seconds.
    [[nodiscard]] double Time() const;
    /// Clamped into the clip; takes effect at once when playing, else at the next Play.
    void SetTime(double seconds);

private:
    void StartMain(double delaySeconds);
    [[nodiscard]] double CurrentFrame() const;

    AudioMixer& mixer;
    std::uint32_t owner;
    std::shared_ptr<const AudioClip> clip;
    VoiceParams params;
    bool isLooping = false;
    bool isPaused = false;
    VoiceHandle voice;
    double pendingFrame = 0.0;  // where the next Play starts when no voice holds the position
};

}  // namespace engine::audio
