/*
 * Builds audio clips from raw samples, WAV data or Ogg Vorbis data. The file factories read the
 * whole file and pass it to their in-memory counterparts, which decode to interleaved floats
 * through SDL or stb_vorbis. Both decoders finish in FromSamples, the one place that checks the
 * layout, replaces non-finite values and creates the clip. A failing step logs its own warning and
 * returns null, so callers pass the null on without logging again.
 */
#include "engine/audio/AudioClip.hpp"

#include "engine/log/Log.hpp"

#include <SDL.h>
#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>

namespace engine::audio {
namespace {

constexpr std::string_view Tag = "audio";
// Longer than any track the game ships; a file claiming more is broken or hostile.
constexpr double MaxDecodedSeconds = 15.0 * 60.0;

std::optional<std::vector<std::byte>> ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        log::Warn(Tag, "cannot open sound file path={}", path.string());
        return std::nullopt;
    }
    std::vector<char> chars((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::byte> bytes(chars.size());
    std::memcpy(bytes.data(), chars.data(), chars.size());
    return bytes;
}

// The sample buffer comes from SDL's WAV loader and must go back through SDL_FreeWAV, not delete.
struct WavFree {
    void operator()(Uint8* buffer) const { SDL_FreeWAV(buffer); }
};

/// SDL's converter turns any PCM layout it reads into interleaved floats at the same rate.
std::optional<std::vector<float>> WavToFloat(const SDL_AudioSpec& spec, const Uint8* data, Uint32 length) {
    SDL_AudioCVT converter;
    if (SDL_BuildAudioCVT(&converter, spec.format, spec.channels, spec.freq, AUDIO_F32SYS, spec.channels,
                          spec.freq) < 0) {
        return std::nullopt;
    }
    // SDL converts in place, so the buffer needs room for the largest intermediate size, not just
    // the input. For example, 1000 bytes of 16-bit samples grow to 2000 bytes, which is 500
    // floats.
    std::vector<Uint8> work(static_cast<std::size_t>(length) * static_cast<std::size_t>(converter.len_mult));
    std::memcpy(work.data(), data, length);
    converter.buf = work.data();
    converter.len = static_cast<int>(length);
    if (converter.needed != 0 && SDL_ConvertAudio(&converter) < 0) {
        return std::nullopt;
    }
    // len_cvt is the byte count after conversion. Data that is already in the target format skips
    // the conversion and keeps its input length.
    const std::size_t converted = converter.needed != 0 ? static_cast<std::size_t>(converter.len_cvt) : length;
    std::vector<float> samples(converted / sizeof(float));
    std::memcpy(samples.data(), work.data(), samples.size() * sizeof(float));
    return samples;
}

}  // namespace

AudioClip::AudioClip(Key, std::vector<float> samplesValue, int channelCount, int rate, std::string clipName)
    : samples(std::move(samplesValue)), channels(channelCount), sampleRate(rate), name(std::move(clipName)) {}

std::shared_ptr<const AudioClip> AudioClip::FromSamples(std::vector<float> samples, int channels, int sampleRate,
                                                        std::string name) {
    // The channel test comes first so that the remainder is never taken by zero. Five samples in
    // two channels are rejected; an empty list passes and makes a clip of zero frames, which
    // AudioMixer::Start turns away.
    if (channels <= 0 || sampleRate <= 0 || samples.size() % static_cast<std::size_t>(channels) != 0) {
        log::Warn(Tag, "rejected clip name={} channels={} rate={} samples={}", name, channels, sampleRate,
                  samples.size());
        return nullptr;
    }
    for (float& sample : samples) {
        if (!std::isfinite(sample)) sample = 0.0f;
    }
    return std::make_shared<const AudioClip>(Key{}, std::move(samples), channels, sampleRate, std::move(name));
}

std::shared_ptr<const AudioClip> AudioClip::FromWavFile(const std::filesystem::path& path) {
    const auto bytes = ReadFile(path);
    return bytes ? FromWavMemory(*bytes, path.string()) : nullptr;
}

std::shared_ptr<const AudioClip> AudioClip::FromWavMemory(std::span<const std::byte> bytes, std::string name) {
    // SDL takes the size as an int, so a larger buffer would be passed with a wrong length.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        log::Warn(Tag, "WAV too large path={}", name);
        return nullptr;
    }
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_AudioSpec spec;
    Uint8* raw = nullptr;
    Uint32 length = 0;
    // The stream reads the caller's bytes without copying them. The argument 1 makes SDL close the
    // stream on success and failure alike, so it must not be closed again here.
    if (stream == nullptr || SDL_LoadWAV_RW(stream, 1, &spec, &raw, &length) == nullptr) {
        log::Warn(Tag, "cannot read WAV path={}: {}", name, SDL_GetError());
        return nullptr;
    }
    // Takes ownership before the conversion, so the early return below also frees the buffer.
    const std::unique_ptr<Uint8, WavFree> data(raw);
    auto samples = WavToFloat(spec, data.get(), length);
    if (!samples) {
        log::Warn(Tag, "cannot convert WAV path={}: {}", name, SDL_GetError());
        return nullptr;
    }
    return FromSamples(std::move(*samples), spec.channels, spec.freq, std::move(name));
}

std::shared_ptr<const AudioClip> AudioClip::FromOggFile(const std::filesystem::path& path) {
    const auto bytes = ReadFile(path);
    return bytes ? FromOggMemory(*bytes, path.string()) : nullptr;
}

std::shared_ptr<const AudioClip> AudioClip::FromOggMemory(std::span<const std::byte> bytes, std::string name) {
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        log::Warn(Tag, "Ogg Vorbis too large path={}", name);
        return nullptr;
    }
    int error = 0;
    // The decoder reads straight from the caller's bytes, which must stay alive until
    // stb_vorbis_close.
    stb_vorbis* vorbis = stb_vorbis_open_memory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                static_cast<int>(bytes.size()), &error, nullptr);
    if (vorbis == nullptr) {
        log::Warn(Tag, "cannot read Ogg Vorbis path={} error={}", name, error);
        return nullptr;
    }
    const stb_vorbis_info info = stb_vorbis_get_info(vorbis);
    // Decoded frame by frame: the length a file claims is not trusted for the allocation.
    const auto channels = static_cast<std::size_t>(std::max(info.channels, 0));
    // The limit is in frames, not samples: at 44100 Hz it is 900 * 44100 = 39,690,000 frames,
    // whatever the channel count.
    const double maxFrames = MaxDecodedSeconds * info.sample_rate;
    std::vector<float> samples;
    bool isTooLong = false;
    float** output = nullptr;
    // Each call decodes one block and returns its frame count, with 0 ending the loop. The output
    // arrays belong to the decoder and hold one channel each, so they are copied into interleaved
    // order before the next call.
    for (int frames = 0; (frames = stb_vorbis_get_frame_float(vorbis, nullptr, &output)) > 0;) {
        // Tested before the block is appended, so the samples kept never exceed the limit. The
        // divisor is at least 1 to survive a channel count of zero.
        if (static_cast<double>(samples.size() / std::max<std::size_t>(channels, 1) + frames) > maxFrames) {
            isTooLong = true;
            break;
        }
        for (int frame = 0; frame < frames; ++frame) {
            for (std::size_t channel = 0; channel < channels; ++channel) samples.push_back(output[channel][frame]);
        }
    }
    // Runs after a normal end and after the break, so the decoder is released on both paths. The
    // info used below is a copy and stays valid.
    stb_vorbis_close(vorbis);
    if (isTooLong) {
        log::Warn(Tag, "Ogg Vorbis longer than {} s refused path={}", MaxDecodedSeconds, name);
        return nullptr;
    }
    return FromSamples(std::move(samples), info.channels, static_cast<int>(info.sample_rate), std::move(name));
}

}  // namespace engine::audio
