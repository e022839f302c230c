#pragma once

#include "engine/audio/AudioSource.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine::audio {

class AudioMixer;

/// A fixed set of sources made once; sounds never wait for one and never create one.
class SourcePool {
public:
    SourcePool(AudioMixer& mixer, int count);

    /// The first source, in creation order from the one after the last handed out, that is not
    /// playing; when all play, the one handed out longest ago.
    [[nodiscard]] AudioSource& Next();
    [[nodiscard]] AudioSource& At(int index) { return *sources.at(static_cast<std::size_t>(index)); }
    [[nodiscard]] int Size() const { return static_cast<int>(sources.size()); }

private:
    std::vector<std::unique_ptr<AudioSource>> sources;
    std::vector<std::uint64_t> handedOut;  // serial of the last hand-out per source, 0 = never
    std::uint64_t nextSerial = 1;
    std::size_t cursor = 0;
};

}  // namespace engine::audio
