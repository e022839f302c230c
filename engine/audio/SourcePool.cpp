/*
 * Hands out sources from a fixed set in rotation, idle ones first; a rising serial stamped at each
 * hand-out shows which busy one has been out longest.
 */
#include "engine/audio/SourcePool.hpp"

#include <algorithm>

namespace engine::audio {

SourcePool::SourcePool(AudioMixer& mixer, int count) {
    // At least one source is made, so the remainder in Next never divides by zero.
    const auto size = static_cast<std::size_t>(std::max(count, 1));
    sources.reserve(size);
    for (std::size_t i = 0; i < size; ++i) sources.push_back(std::make_unique<AudioSource>(mixer));
    handedOut.assign(size, 0);
}

AudioSource& SourcePool::Next() {
    std::size_t chosen = cursor;
    bool isFree = false;
    for (std::size_t step = 0; step < sources.size() && !isFree; ++step) {
        // Wraps round: with 3 sources and the cursor at 2, the order tried is 2, 0, 1.
        const std::size_t index = (cursor + step) % sources.size();
        isFree = !sources[index]->IsPlaying();
        if (isFree) chosen = index;
    }
    if (!isFree) {
        chosen = static_cast<std::size_t>(
            std::min_element(handedOut.begin(), handedOut.end()) - handedOut.begin());
    }
    handedOut[chosen] = nextSerial++;
    cursor = (chosen + 1) % sources.size();
    return *sources[chosen];
}

}  // namespace engine::audio
