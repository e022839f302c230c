/*
 * Mixes a fixed pool of voices into interleaved stereo, scales the sum by the master volume and
 * runs it through a peak limiter. Start claims a slot and returns a handle with an index and a
 * generation; later calls by handle do nothing once that slot has ended or been reused. Render
 * produces samples, while Skip moves voices and limiter forward by the same rules without output.
 * The public calls that touch voices, volume or limiter take one mutex, and the private helpers
 * expect it to be held. A voice that plays to its end is only marked inactive during mixing, and
 * Advance drops its clip later.
 */
#include "engine/audio/AudioMixer.hpp"

#include "engine/audio/AudioClip.hpp"
#include "engine/audio/NullAudioBackend.hpp"
#include "engine/audio/SdlAudioBackend.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace engine::audio {
namespace {

// The limiter follows the peak of the sum: it reacts at once to a louder peak, holds the level
// for longer than one period of any audible tone (so the gain does not ripple within a wave) and
// then lets go over a fraction of a second. Loud moments get quieter instead of clipping.
constexpr float LimiterThreshold = 0.95f;
// At 48000 Hz this is 2400 frames.
constexpr float LimiterHoldSeconds = 0.05f;
// A time constant: once the hold is over, the envelope falls to about 37 % in this time unless a
// louder peak stops it.
constexpr float LimiterReleaseSeconds = 0.15f;

struct PanGains {
    float left = 0.0f;
    float right = 0.0f;
};

/// Constant power: left² + right² = 1 for mono. Stereo clips keep both channels at full level when
/// centred and fade the far side out as they are panned.
PanGains Gains(float pan, int channels) {
    // Maps pan -1..1 to an angle of 0..90 degrees. Centre is 45 degrees, about 0.707 per side for
    // mono; the factor of root 2 lifts that to 1 for stereo. At pan 0.5 a stereo clip gets about
    // 0.54 on the left and a capped 1 on the right.
    const float angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0f) * std::numbers::pi_v<float> / 4.0f;
    PanGains gains{std::cos(angle), std::sin(angle)};
    if (channels >= 2) {
        gains.left = std::min(1.0f, gains.left * std::numbers::sqrt2_v<float>);
        gains.right = std::min(1.0f, gains.right * std::numbers::sqrt2_v<float>);
    }
    return gains;
}

}  // namespace

AudioMixer::AudioMixer(const AudioMixerDef& def)
    : outputRate(std::max(def.outputRate, 8000)), masterVolume(std::clamp(def.masterVolume, 0.0f, 1.0f)) {
    if (def.backend == AudioBackendKind::Sdl) {
        if (auto device = SdlAudioBackend::Open(*this, outputRate)) {
            {
                const std::lock_guard lock(mutex);
                // The device may run at another rate than the one requested. Pitch steps, delays
                // and limiter times all derive from this value, so it is set before the device
                // starts.
                outputRate = device->OutputRate();
            }
            device->Start();
            backend = std::move(device);
            return;
        }
    }
    // Reached when the null backend was asked for and also when the SDL device could not be
    // opened, so a backend exists in either case.
    backend = std::make_unique<NullAudioBackend>(*this, outputRate);
}

// The backend holds a reference to this mixer and may pull samples on another thread, so it goes
// first, while the voices and the mutex still exist.
AudioMixer::~AudioMixer() { backend.reset(); }

AudioBackendKind AudioMixer::Backend() const { return backend->Kind(); }

void AudioMixer::Advance(double seconds) {
    // Called before locking, because Render and Skip take the same mutex themselves.
    backend->Advance(seconds);
    const std::lock_guard lock(mutex);
    for (Voice& voice : voices) {
        // Dropping the last reference frees the sample memory, which is done here rather than in
        // the middle of rendering.
        if (!voice.isActive) voice.clip.reset();
    }
}

void AudioMixer::Render(std::span<float> stereoOut) {
    // MixVoice adds to the buffer, so it has to start at zero.
    std::fill(stereoOut.begin(), stereoOut.end(), 0.0f);
    const std::lock_guard lock(mutex);
    for (Voice& voice : voices) {
        if (voice.isActive && !voice.isPaused) MixVoice(voice, stereoOut);
    }
    for (float& sample : stereoOut) sample *= masterVolume;
    // Limiting comes after the master volume, so the limiter reacts to the level that is really
    // sent out.
    Limit(stereoOut);
}

void AudioMixer::Skip(std::size_t frames) {
    const std::lock_guard lock(mutex);
    for (Voice& voice : voices) {
        if (voice.isActive && !voice.isPaused) SkipVoice(voice, Step(voice), frames);
    }
    SkipLimiter(frames);
}

void AudioMixer::SetMasterVolume(float volume) {
    const std::lock_guard lock(mutex);
    masterVolume = std::clamp(volume, 0.0f, 1.0f);
}

float AudioMixer::MasterVolume() const {
    const std::lock_guard lock(mutex);
    return masterVolume;
}

int AudioMixer::ActiveVoices() const {
    const std::lock_guard lock(mutex);
    return static_cast<int>(std::count_if(voices.begin(), voices.end(), [](const Voice& v) { return v.isActive; }));
}

std::uint32_t AudioMixer::NewOwner() {
    const std::lock_guard lock(mutex);
    return nextOwner++;
}

VoiceHandle AudioMixer::Start(const VoiceStart& start) {
    // An empty clip has no valid position, and Frames() - 1 below would wrap around. The caller
    // gets a default handle.
    if (!start.clip || start.clip->Frames() == 0) return {};
    const std::lock_guard lock(mutex);
    const int index = PickVoice();
    Voice& voice = voices[static_cast<std::size_t>(index)];
    // Overwrites the whole slot, cutting off any voice still playing there. The new generation
    // makes the old voice's handles stop matching. The delay is kept in output frames (0.01 s at
    // 48000 Hz is 480), while the position counts clip frames.
    voice = Voice{
        .clip = start.clip,
        .owner = start.owner,
        .generation = nextGeneration++,
        .startSerial = nextSerial++,
        .position = std::clamp(start.startFrame, 0.0, static_cast<double>(start.clip->Frames() - 1)),
        .delayFrames = std::max(0.0, start.delaySeconds) * outputRate,
        .params = start.params,
        .volumeScale = std::max(0.0f, start.volumeScale),
        .isActive = true,
        .isPaused = false,
        .isLooping = start.isLooping,
    };
    // Skips 0 when the counter wraps, so that no started voice carries generation 0.
    if (nextGeneration == 0) nextGeneration = 1;
    return {static_cast<std::uint16_t>(index), voice.generation};
}

void AudioMixer::Stop(VoiceHandle handle) {
    const std::lock_guard lock(mutex);
    if (Voice* voice = Find(handle)) *voice = Voice{};
}

void AudioMixer::StopOwner(std::uint32_t owner) {
    const std::lock_guard lock(mutex);
    for (Voice& voice : voices) {
        if (voice.isActive && voice.owner == owner) voice = Voice{};
    }
}

// A paused voice keeps its position and remaining delay but stays active, so it still counts in
// ActiveVoices and can be replaced when the pool is full.
void AudioMixer::SetOwnerPaused(std::uint32_t owner, bool isPaused) {
    const std::lock_guard lock(mutex);
    for (Voice& voice : voices) {
        if (voice.isActive && voice.owner == owner) voice.isPaused = isPaused;
    }
}

// Values are stored as given and clamped where they are used. The volume scale set at Start is
// separate and stays as it was.
void AudioMixer::SetOwnerParams(std::uint32_t owner, VoiceParams params) {
    const std::lock_guard lock(mutex);
    for (Voice& voice : voices) {
        if (voice.isActive && voice.owner == owner) voice.params = params;
    }
}

void AudioMixer::SetLooping(VoiceHandle handle, bool isLooping) {
    const std::lock_guard lock(mutex);
    if (Voice* voice = Find(handle)) voice->isLooping = isLooping;
}

double AudioMixer::Position(VoiceHandle handle) const {
    const std::lock_guard lock(mutex);
    const Voice* voice = Find(handle);
    // Counted in frames of the clip, not of the output. A voice still waiting out its delay
    // reports its start position; -1 means the handle no longer names an active voice.
    return voice ? voice->position : -1.0;
}

void AudioMixer::Seek(VoiceHandle handle, double frame) {
    const std::lock_guard lock(mutex);
    if (Voice* voice = Find(handle)) {
        // The clip can be used unchecked because Find returns only active voices, and those still
        // hold theirs. A pending delay is not changed.
        voice->position = std::clamp(frame, 0.0, static_cast<double>(voice->clip->Frames() - 1));
    }
}

AudioMixer::Voice* AudioMixer::Find(VoiceHandle handle) {
    return const_cast<Voice*>(std::as_const(*this).Find(handle));
}

// The result points into the voice pool, so it may be used only while the caller holds the mutex.
// The generation test rejects a handle whose slot has since been given to another voice.
const AudioMixer::Voice* AudioMixer::Find(VoiceHandle handle) const {
    if (handle.IsNull() || handle.index >= voices.size()) return nullptr;
    const Voice& voice = voices[handle.index];
    return voice.isActive && voice.generation == handle.generation ? &voice : nullptr;
}

// Takes the first free slot, otherwise the voice started longest ago: with active serials 7, 3 and
// 9 it picks index 1. It always returns a slot, so a new sound replaces an old one instead of
// being dropped.
int AudioMixer::PickVoice() const {
    int oldest = 0;
    for (int i = 0; i < VoiceCount; ++i) {
        const Voice& voice = voices[static_cast<std::size_t>(i)];
        if (!voice.isActive) return i;
        if (voice.startSerial < voices[static_cast<std::size_t>(oldest)].startSerial) oldest = i;
    }
    return oldest;
}

// Clip frames to move per output frame: a 22050 Hz clip at pitch 1 on a 44100 Hz output advances
// by 0.5.
double AudioMixer::Step(const Voice& voice) const {
    return std::clamp(voice.params.pitch, MinPitch, MaxPitch) * voice.clip->SampleRate() /
           static_cast<double>(outputRate);
}

void AudioMixer::MixVoice(Voice& voice, std::span<float> stereoOut) {
    const AudioClip& clip = *voice.clip;
    const std::span<const float> samples = clip.Samples();
    const int channels = clip.Channels();
    const std::size_t frames = clip.Frames();
    const double length = static_cast<double>(frames);
    const double step = Step(voice);
    const PanGains pan = Gains(voice.params.pan, channels);
    const float volume = std::clamp(voice.params.volume, 0.0f, 1.0f) * voice.volumeScale;
    const auto stride = static_cast<std::size_t>(channels);
    // A mono clip feeds its one channel to both sides. Channels after the second are not played.
    const std::size_t rightChannel = channels >= 2 ? 1 : 0;

    // Work on locals: the compiler cannot keep the voice's fields in registers across the stores.
    double position = voice.position;
    std::size_t out = 0;
    // A fractional delay is rounded up and may span several buffers. With 2.5 frames left and a
    // buffer of 2, this call stays silent and carries over 0.5, and the next one waits 1 more
    // frame.
    const auto delayed = std::min(static_cast<std::size_t>(std::ceil(voice.delayFrames)), stereoOut.size() / 2);
    voice.delayFrames = std::max(0.0, voice.delayFrames - static_cast<double>(delayed));
    out = delayed * 2;
    bool isActive = true;
    for (; out + 1 < stereoOut.size(); out += 2) {
        // The whole part picks the frame and the rest is the blend towards the next: position
        // 10.25 gives three quarters of frame 10 and one quarter of frame 11.
        const auto frame = static_cast<std::size_t>(position);
        const auto fraction = static_cast<float>(position - static_cast<double>(frame));
        // The frame after the last is the first again when looping, silence otherwise.
        const bool hasNext = frame + 1 < frames || voice.isLooping;
        const std::size_t next = frame + 1 < frames ? frame + 1 : 0;
        const auto interpolate = [&](std::size_t channel) {
            const float a = samples[frame * stride + channel];
            const float b = hasNext ? samples[next * stride + channel] : 0.0f;
            return (a + (b - a) * fraction) * volume;
        };
        const float left = interpolate(0);
        const float right = rightChannel == 0 ? left : interpolate(rightChannel);
        stereoOut[out] += left * pan.left;
        stereoOut[out + 1] += right * pan.right;
        position += step;
        if (position >= length) {
            if (!voice.isLooping) {
                isActive = false;  // the clip is released on the owner's thread
                break;
            }
            // Keeps the overshoot so that the loop stays in time: with length 100, 100.25 becomes
            // 0.25. The remainder also copes with a step longer than the whole clip.
            position = std::fmod(position, length);
        }
    }
    voice.position = position;
    voice.isActive = isActive;
}

// Has to reach the same position and active state as MixVoice would over the same number of
// frames, but computes them directly instead of stepping. A change to delay, looping or ending in
// one belongs in the other too.
void AudioMixer::SkipVoice(Voice& voice, double step, std::size_t frames) {
    const double delayed = std::min(std::ceil(voice.delayFrames), static_cast<double>(frames));
    voice.delayFrames = std::max(0.0, voice.delayFrames - delayed);
    const double played = static_cast<double>(frames) - delayed;
    if (played <= 0.0) return;
    const auto length = static_cast<double>(voice.clip->Frames());
    // Render steps once a frame and stops at the first step that reaches the end.
    const double stepsToEnd = std::max(1.0, std::ceil((length - voice.position) / step));
    // With length 100, position 90 and step 3, the end takes ceil(10 / 3) = 4 steps. Skipping 10
    // frames leaves a looping voice at 120 mod 100 = 20, while a one-shot stops at 102, past the
    // end just as in MixVoice.
    if (voice.isLooping) {
        voice.position = std::fmod(voice.position + step * played, length);
    } else if (played >= stepsToEnd) {
        voice.position += step * stepsToEnd;
        voice.isActive = false;  // the clip is released on the owner's thread
    } else {
        voice.position += step * played;
    }
}

void AudioMixer::Limit(std::span<float> stereoOut) {
    const auto holdFrames = static_cast<int>(LimiterHoldSeconds * static_cast<float>(outputRate));
    const float decay = std::exp(-1.0f / (LimiterReleaseSeconds * static_cast<float>(outputRate)));
    for (std::size_t out = 0; out + 1 < stereoOut.size(); out += 2) {
        // Both channels share one peak and one gain, so limiting does not shift the stereo
        // balance.
        const float peak = std::max(std::abs(stereoOut[out]), std::abs(stereoOut[out + 1]));
        // An equal peak restarts the hold too, so a steady loud tone keeps its gain constant.
        if (peak >= limiterEnvelope) {
            limiterEnvelope = peak;
            limiterHold = holdFrames;
        } else if (limiterHold > 0) {
            --limiterHold;
        } else {
            limiterEnvelope = std::max(peak, limiterEnvelope * decay);
        }
        // The envelope is never below the current peak, so the scaled sample stays within the
        // threshold. A peak of 1.9 gives a gain of 0.5 and comes out at 0.95.
        const float gain = limiterEnvelope > LimiterThreshold ? LimiterThreshold / limiterEnvelope : 1.0f;
        stereoOut[out] = std::clamp(stereoOut[out] * gain, -1.0f, 1.0f);
        stereoOut[out + 1] = std::clamp(stereoOut[out + 1] * gain, -1.0f, 1.0f);
    }
}

void AudioMixer::SkipLimiter(std::size_t frames) {
    if (frames == 0) return;
    // Silence: the envelope holds, then falls by the release factor each frame.
    const auto holdFrames = static_cast<std::size_t>(LimiterHoldSeconds * static_cast<float>(outputRate));
    // With a zero envelope, Limit treats each silent frame as a new peak and rearms the hold, so
    // the same state is set here.
    if (limiterEnvelope <= 0.0f) {
        limiterHold = static_cast<int>(holdFrames);
        return;
    }
    // The hold is used up first and only the remaining frames decay: with 100 held frames and 300
    // skipped, the envelope is multiplied by decay to the power of 200.
    const std::size_t held = std::min(frames, static_cast<std::size_t>(std::max(limiterHold, 0)));
    limiterHold -= static_cast<int>(held);
    const float decay = std::exp(-1.0f / (LimiterReleaseSeconds * static_cast<float>(outputRate)));
    limiterEnvelope = static_cast<float>(limiterEnvelope * std::pow(double{decay}, static_cast<double>(frames - held)));
}

}  // namespace engine::audio
