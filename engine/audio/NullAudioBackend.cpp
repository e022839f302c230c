/*
 * Turns elapsed seconds into whole frames for the mixer to skip and keeps the rest: 445.41 pending
 * frames skip 445 and leave 0.41.
 */
#include "engine/audio/NullAudioBackend.hpp"

#include "engine/audio/AudioMixer.hpp"

#include <cmath>

namespace engine::audio {

NullAudioBackend::NullAudioBackend(AudioMixer& owner, int rate) : mixer(owner), outputRate(rate) {}

void NullAudioBackend::Advance(double seconds) {
    // Written as a negation so that NaN is refused too.
    if (!(seconds > 0.0) || !std::isfinite(seconds)) return;
    pendingFrames += seconds * outputRate;
    const double frames = std::floor(pendingFrames);
    pendingFrames -= frames;
    mixer.Skip(static_cast<std::size_t>(frames));
}

}  // namespace engine::audio
