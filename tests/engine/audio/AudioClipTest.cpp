/*
 * Checks that sound files and raw sample buffers become clips of interleaved floats. WAV files are
 * built here byte by byte from raw sample codes, so each expected float can be worked out by hand.
 * The Ogg test decodes a stored tone and measures its length, peak and zero crossings, since lossy
 * samples do not come back exactly. Unusable input must give a null clip, and a bad file also a
 * single warning.
 */
#include "engine/audio/AudioClip.hpp"

#include "engine/log/Log.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace engine::audio {
namespace {

// Writes the low byte first and drops what does not fit: 0x4000 in two bytes becomes 00 40.
void PutLittleEndian(std::vector<char>& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

/// A canonical PCM WAV file: RIFF header, "fmt " chunk, "data" chunk.
std::filesystem::path WriteWav(const std::string& fileName, int channels, int rate, int bits,
                               const std::vector<std::uint32_t>& rawSamples) {
    // The samples are raw codes in the file's own format, already interleaved. No pad byte follows
    // the data, so its size has to be even, as in the tests here with 8 and 4 bytes.
    const int bytesPerSample = bits / 8;
    const auto dataSize = static_cast<std::uint32_t>(rawSamples.size() * static_cast<std::size_t>(bytesPerSample));
    std::vector<char> bytes;
    // Copies exactly four characters and leaves out the terminating zero; the space in "fmt "
    // belongs to the tag.
    const auto text = [&bytes](const char* chunk) { bytes.insert(bytes.end(), chunk, chunk + 4); };
    text("RIFF");
    // The RIFF size does not count the first 8 bytes: 44 bytes of headers less 8 give 36, plus the
    // data.
    PutLittleEndian(bytes, 36 + dataSize, 4);
    text("WAVE");
    text("fmt ");
    PutLittleEndian(bytes, 16, 4);
    PutLittleEndian(bytes, 1, 2);  // PCM
    PutLittleEndian(bytes, static_cast<std::uint32_t>(channels), 2);
    PutLittleEndian(bytes, static_cast<std::uint32_t>(rate), 4);
    // Bytes per second, followed by bytes per frame: 16-bit mono at 22050 Hz gives 44100 and 2.
    PutLittleEndian(bytes, static_cast<std::uint32_t>(rate * channels * bytesPerSample), 4);
    PutLittleEndian(bytes, static_cast<std::uint32_t>(channels * bytesPerSample), 2);
    PutLittleEndian(bytes, static_cast<std::uint32_t>(bits), 2);
    text("data");
    PutLittleEndian(bytes, dataSize, 4);
    for (std::uint32_t sample : rawSamples) PutLittleEndian(bytes, sample, bytesPerSample);

    const auto path = std::filesystem::path(::testing::TempDir()) / fileName;
    // The temporary stream closes at the end of the statement, so the file is complete before its
    // path is returned.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

TEST(AudioClip, LoadsA16BitMonoWavAsFloats) {
    // 0, +0.5, -0.5, -1 as signed 16-bit.
    const auto path = WriteWav("qv_mono16.wav", 1, 22050, 16, {0x0000, 0x4000, 0xC000, 0x8000});
    const auto clip = AudioClip::FromWavFile(path);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Channels(), 1);
    EXPECT_EQ(clip->SampleRate(), 22050);
    ASSERT_EQ(clip->Frames(), 4u);
    EXPECT_NEAR(clip->LengthSeconds(), 4.0 / 22050.0, 1e-9);
    const std::vector<float> expected{0.0f, 0.5f, -0.5f, -1.0f};
    // 0x4000 is 16384, and 16384 / 32768 = 0.5; 0xC000 is -16384. The tolerance also leaves room
    // for a divisor of 32767.
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(clip->Samples()[i], expected[i], 1e-4f) << i;
    std::filesystem::remove(path);
}

TEST(AudioClip, LoadsAn8BitStereoWavKeepingChannelsInterleaved) {
    // Unsigned 8-bit: 128 is silence. Frames (left, right): (0, +0.5), (-0.5, 0).
    const auto path = WriteWav("qv_stereo8.wav", 2, 44100, 8, {128, 192, 64, 128});
    const auto clip = AudioClip::FromWavFile(path);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Channels(), 2);
    EXPECT_EQ(clip->SampleRate(), 44100);
    ASSERT_EQ(clip->Frames(), 2u);
    const std::vector<float> expected{0.0f, 0.5f, -0.5f, 0.0f};
    // (192 - 128) / 128 = 0.5. One 8-bit step is about 0.008, hence the wider tolerance.
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(clip->Samples()[i], expected[i], 1e-2f) << i;
    std::filesystem::remove(path);
}

TEST(AudioClip, DecodesAnOggVorbisTone) {
    // data/tone.ogg (made by data/make_tone_ogg.py): 0.5 s of 441 Hz at amplitude 0.5, mono, 22050 Hz.
    const char* sourceDir = std::getenv("QUORVANE_SOURCE_DIR");
    ASSERT_NE(sourceDir, nullptr);
    const auto clip = AudioClip::FromOggFile(std::filesystem::path(sourceDir) / "tests/engine/audio/data/tone.ogg");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Channels(), 1);
    EXPECT_EQ(clip->SampleRate(), 22050);
    EXPECT_NEAR(clip->LengthSeconds(), 0.5, 0.05);
    const auto samples = clip->Samples();
    float peak = 0.0f;
    int crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        peak = std::max(peak, std::abs(samples[i]));
        // Zero counts as positive, so a sample exactly on zero adds no crossing of its own. 0.5 s
        // of 441 Hz are 220.5 periods, hence about 441 crossings.
        if ((samples[i - 1] < 0.0f) != (samples[i] < 0.0f)) ++crossings;
    }
    EXPECT_NEAR(peak, 0.5f, 0.06f);
    EXPECT_NEAR(crossings, 441, 12);  // two a period
}

TEST(AudioClip, BadFilesGiveNoClipAndOneWarningNamingThePath) {
    const auto garbage = std::filesystem::path(::testing::TempDir()) / "qv_garbage.ogg";
    std::ofstream(garbage, std::ios::binary) << "not a sound at all";
    struct Case {
        std::filesystem::path path;
        bool isOgg;
    };
    for (const Case& c : {Case{garbage, true}, Case{garbage, false}, Case{"/nonexistent/qv_missing.wav", false}}) {
        SCOPED_TRACE(c.path.string());
        // One sink per case, so the count of one line applies to this file alone. The same garbage
        // goes through both decoders.
        log::CaptureSink sink;
        const auto clip = c.isOgg ? AudioClip::FromOggFile(c.path) : AudioClip::FromWavFile(c.path);
        EXPECT_EQ(clip, nullptr);
        ASSERT_EQ(sink.Lines().size(), 1u);
        EXPECT_TRUE(sink.Contains(log::Level::Warning, c.path.string()));
    }
    std::filesystem::remove(garbage);
}

TEST(AudioClip, SampleBuffersAreCheckedAndCleaned) {
    EXPECT_EQ(AudioClip::FromSamples({0.1f, 0.2f, 0.3f}, 2, 22050), nullptr);  // not whole frames
    EXPECT_EQ(AudioClip::FromSamples({0.1f}, 0, 22050), nullptr);
    EXPECT_EQ(AudioClip::FromSamples({0.1f}, 1, 0), nullptr);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const auto clip = AudioClip::FromSamples({0.25f, nan, std::numeric_limits<float>::infinity()}, 1,
                                             AudioClip::SynthRate, "tone");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Name(), "tone");
    EXPECT_EQ(clip->Samples()[0], 0.25f);
    // NaN and infinity become silence and the clip is kept, so a bad sample neither rejects the
    // whole sound nor reaches the mix.
    EXPECT_EQ(clip->Samples()[1], 0.0f);
    EXPECT_EQ(clip->Samples()[2], 0.0f);
}

}  // namespace
}  // namespace engine::audio
