#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace engine::audio {

/// Immutable float samples (channels interleaved) at one sample rate. Shared by reference between
/// the caches that hold it and the voices that play it; never changes after creation.
class AudioClip {
public:
    /// Everything the game synthesises is mono at this rate.
    static constexpr int SynthRate = 22050;

    /// Takes the samples as given; non-finite samples become 0 so one bad value cannot poison the
    /// mixer. Null when the channel count or rate is not positive or the length is not whole frames.
    [[nodiscard]] static std::shared_ptr<const AudioClip> FromSamples(std::vector<float> samples,
                                                                      int channels, int sampleRate,
                                                                      std::string name = {});
    /// A WAV file of any PCM format SDL reads, converted to float. Null (and one log line) on failure.
    [[nodiscard]] static std::shared_ptr<const AudioClip> FromWavFile(const std::filesystem::path& path);
    [[nodiscard]] static std::shared_ptr<const AudioClip> FromWavMemory(std::span<const std::byte> bytes,
                                                                        std::string name);
    /// An Ogg Vorbis file. Null (and one log line) on failure.
    [[nodiscard]] static std::shared_ptr<const AudioClip> FromOggFile(const std::filesystem::path& path);
    [[nodiscard]] static std::shared_ptr<const AudioClip> FromOggMemory(std::span<const std::byte> bytes,
                                                                        std::string name);

    [[nodiscard]] const std::string& Name() const { return name; }
    [[nodiscard]] int Channels() const { return channels; }
    [[nodiscard]] int SampleRate() const { return sampleRate; }
    /// Number of frames (one sample per channel each).
    [[nodiscard]] std::size_t Frames() const { return samples.size() / static_cast<std::size_t>(channels); }
    [[nodiscard]] double LengthSeconds() const { return static_cast<double>(Frames()) / sampleRate; }
    [[nodiscard]] std::span<const float> Samples() const { return samples; }

    /// Only the factories above can make the key, so clips are always checked and shared.
    class Key {
        friend class AudioClip;
        Key() = default;
    };
    AudioClip(Key key, std::vector<float> samples, int channels, int sampleRate, std::string name);

private:

    std::vector<float> samples;
    int channels = 1;
    int sampleRate = SynthRate;
    std::string name;
};

}  // namespace engine::audio
