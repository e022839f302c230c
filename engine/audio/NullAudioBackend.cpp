#include "engine/audio/NullAudioBackend.hpp"

#include "engine/audio/AudioMixer.hpp"

#include <algorithm>
#include <cmath>

namespace engine::audio {

NullAudioBackend::NullAudioBackend(AudioMixer& owner, int rate) : mixer(owner), outputRate(rate) {}

void NullAudioBackend::Advance(double seconds) {
    if (!(seconds > 0.0) || !std::isfinite(seconds)) return;
    pendingFrames += seconds * outputRate;
    auto frames = static_cast<long long>(std::floor(pendingFrames));
    pendingFrames -= static_cast<double>(frames);
    while (frames > 0) {
        const auto chunk = std::min<long long>(frames, ChunkFrames);
        mixer.Render(std::span<float>(scratch.data(), static_cast<std::size_t>(chunk) * 2));
        frames -= chunk;
    }
}

}  // namespace engine::audio
