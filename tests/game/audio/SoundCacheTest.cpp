/*
 * Checks how SoundCache finds the clips for a name and picks one of them. Clips come either from
 * Register, which hands over a ready list, or from WAV files that a test writes under its own
 * temporary SFX folder and the cache reads through Assets. The tests cover which source wins, how
 * numbered files are collected, and what is remembered when nothing is found.
 */
#include "engine/assets/Assets.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/log/Log.hpp"
#include "engine/math/Random.hpp"

#include "game/audio/SoundCache.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using game::SoundCache;

/// A 16-bit mono PCM WAV of `frames` silent frames, enough for SDL to read.
void WriteWav(const std::filesystem::path& path, std::uint32_t frames) {
    // Copies the bytes in host order, which matches the little-endian WAV format on little-endian
    // machines.
    auto put32 = [](std::ofstream& out, std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [](std::ofstream& out, std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    const std::uint32_t dataBytes = frames * 2;
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 36 bytes of remaining headers plus the data.
    // Ten frames give 20 data bytes and a size of 56 in a 64-byte file.
    put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    put32(out, 22050);
    put32(out, 22050 * 2);
    put16(out, 2);
    put16(out, 16);
    out.write("data", 4);
    put32(out, dataBytes);
    for (std::uint32_t i = 0; i < frames; ++i) put16(out, 0);
}

// The samples are the same for every name, so the tests tell clips apart by pointer or name.
SoundCache::ClipPtr Clip(const char* name) {
    return engine::audio::AudioClip::FromSamples(std::vector<float>(100, 0.1f), 1, 22050, name);
}

class SoundCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so tests do not share files, and the first removal
        // clears what an aborted run left behind.
        root = std::filesystem::temp_directory_path() /
               ("qv-sfx-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "SFX");
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    std::filesystem::path root;
    // The fixed seed makes the picks repeat from run to run.
    engine::Random random{7};
};

TEST_F(SoundCacheTest, RegisteredVariantsArePickedEvenlyAndNoAssetIsLookedFor) {
    // This file would be found if the cache looked on disk; the zero lookups at the end show that
    // a registered name never gets that far.
    WriteWav(root / "SFX" / "hit.wav", 10);
    engine::Assets assets(root);
    SoundCache cache;
    const auto a = Clip("a");
    const auto b = Clip("b");
    cache.Register("hit", std::make_shared<const std::vector<SoundCache::ClipPtr>>(std::vector{a, b}));
    cache.Register("hit", std::make_shared<const std::vector<SoundCache::ClipPtr>>());  // ignored
    cache.Register("hit", nullptr);                                                     // ignored
    int aCount = 0;
    int bCount = 0;
    for (int i = 0; i < 2000; ++i) {
        const auto picked = cache.Clip("hit", &assets, random);
        aCount += picked == a;
        bCount += picked == b;
    }
    // A full total means no pick was null, so the empty and null registrations did not displace
    // the first one.
    EXPECT_EQ(aCount + bCount, 2000);
    // For 2000 even picks the standard deviation is about 22, so 100 is a wide margin.
    EXPECT_NEAR(aCount, 1000, 100);
    EXPECT_EQ(assets.DiskLookups(), 0u);
}

TEST_F(SoundCacheTest, AssetVariantsStopAtTheFirstGap) {
    for (const char* file : {"hit.wav", "hit_1.wav", "hit_2.wav", "hit_4.wav"}) WriteWav(root / "SFX" / file, 10);
    engine::Assets assets(root);
    SoundCache cache;
    const auto& variants = cache.Variants("hit", &assets);
    // The plain name, _1 and _2 count; _3 is absent, so _4 is not reached.
    ASSERT_EQ(variants.size(), 3u);
    std::set<std::string> names;
    for (const auto& clip : variants) names.insert(clip->Name());
    EXPECT_EQ(names, (std::set<std::string>{"SFX/hit", "SFX/hit_1", "SFX/hit_2"}));
}

TEST_F(SoundCacheTest, NumberedVariantsCountWithoutThePlainName) {
    WriteWav(root / "SFX" / "swing_1.wav", 10);
    engine::Assets assets(root);
    SoundCache cache;
    EXPECT_EQ(cache.Variants("swing", &assets).size(), 1u);
}

TEST_F(SoundCacheTest, AMissingNameWarnsOnceAndThenPlaysNothingSilently) {
    engine::log::CaptureSink log;
    engine::Assets assets(root);
    SoundCache cache;
    EXPECT_EQ(cache.Clip("nope", &assets, random), nullptr);
    EXPECT_EQ(cache.Clip("nope", &assets, random), nullptr);
    EXPECT_EQ(log.Count("[GameAudio] Sound fehlt: Resources/SFX/nope"), 1);
    // The failed search is stored as an empty entry, which is why the second request does not warn
    // again.
    EXPECT_TRUE(cache.Holds("nope"));
    // A later registration replaces the empty entry.
    cache.Register("nope", std::make_shared<const std::vector<SoundCache::ClipPtr>>(1, Clip("late")));
    ASSERT_NE(cache.Clip("nope", &assets, random), nullptr);
}

}  // namespace
