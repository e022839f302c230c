/*
 * Plays one main sound and its one-shots by passing requests to a shared mixer. An owner number
 * taken at construction marks every voice started here, so settings, pause and stop reach them
 * together, while a handle singles out the main voice for looping and seeking. The mixer may end
 * that voice or reuse it at any moment, so the code asks it for the position and falls back on a
 * locally kept frame when the handle is stale.
 */
#include "engine/audio/AudioSource.hpp"

#include "engine/audio/AudioClip.hpp"

#include <algorithm>
#include <utility>

namespace engine::audio {

AudioSource::AudioSource(AudioMixer& owningMixer) : mixer(owningMixer), owner(owningMixer.NewOwner()) {}

AudioSource::~AudioSource() { mixer.StopOwner(owner); }

void AudioSource::SetClip(std::shared_ptr<const AudioClip> newClip) {
    mixer.Stop(voice);
    voice = {};
    isPaused = false;
    pendingFrame = 0.0;
    clip = std::move(newClip);
}

void AudioSource::SetVolume(float volume) {
    params.volume = std::clamp(volume, 0.0f, 1.0f);
    mixer.SetOwnerParams(owner, params);
}

void AudioSource::SetPitch(float pitch) {
    params.pitch = std::clamp(pitch, AudioMixer::MinPitch, AudioMixer::MaxPitch);
    mixer.SetOwnerParams(owner, params);
}

void AudioSource::SetPan(float pan) {
    params.pan = std::clamp(pan, -1.0f, 1.0f);
    mixer.SetOwnerParams(owner, params);
}

void AudioSource::SetLoop(bool looping) {
    isLooping = looping;
    mixer.SetLooping(voice, looping);
}

void AudioSource::Play() { StartMain(0.0); }

void AudioSource::PlayDelayed(double seconds) { StartMain(std::max(0.0, seconds)); }

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale) {
    (void)mixer.Start(VoiceStart{
        .owner = owner, .clip = std::move(oneShot), .params = params, .volumeScale = volumeScale});
}

void AudioSource::Stop() {
    mixer.StopOwner(owner);
    voice = {};
    isPaused = false;
    pendingFrame = 0.0;
}

void AudioSource::Pause() {
    if (isPaused || !IsPlaying()) return;
    // Saved before pausing because the mixer may give the paused voice to another sound; UnPause
    // then restarts from this frame.
    pendingFrame = CurrentFrame();
    mixer.SetOwnerPaused(owner, true);
    isPaused = true;
}

void AudioSource::UnPause() {
    if (!isPaused) return;
    isPaused = false;
    if (mixer.Position(voice) >= 0.0) {
        mixer.SetOwnerPaused(owner, false);
    } else {
        StartMain(0.0);  // the paused voice was taken for another sound: start again where it was
    }
}

bool AudioSource::IsPlaying() const { return !isPaused && mixer.Position(voice) >= 0.0; }

double AudioSource::Time() const {
    return clip ? CurrentFrame() / clip->SampleRate() : 0.0;
}

void AudioSource::SetTime(double seconds) {
    if (!clip) return;
    // The last frame is the upper limit: in a clip of 48000 frames at 48000 Hz, 2 seconds asks for
    // frame 96000 and gets 47999.
    const double last = static_cast<double>(clip->Frames() > 0 ? clip->Frames() - 1 : 0);
    pendingFrame = std::clamp(seconds * clip->SampleRate(), 0.0, last);
    mixer.Seek(voice, pendingFrame);
}

void AudioSource::StartMain(double delaySeconds) {
    // Must be read before the Stop and the resets below, which lose the position. A paused source
    // counts as not playing and so goes on from its frame, while a playing one returns to 0.
    const double startFrame = IsPlaying() ? 0.0 : CurrentFrame();
    mixer.Stop(voice);
    mixer.SetOwnerPaused(owner, false);  // one-shots paused with the source go on with it
    isPaused = false;
    pendingFrame = 0.0;
    voice = mixer.Start(VoiceStart{.owner = owner,
                                   .clip = clip,
                                   .params = params,
                                   .isLooping = isLooping,
                                   .startFrame = startFrame,
                                   .delaySeconds = delaySeconds});
}

double AudioSource::CurrentFrame() const {
    const double playing = mixer.Position(voice);
    return playing >= 0.0 ? playing : pendingFrame;
}

}  // namespace engine::audio
