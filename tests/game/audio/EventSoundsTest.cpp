/*
 * Checks the sounds built by EventSounds and MonsterSounds from the raw sample level up to their
 * registration. One table pairs clip names with expected lengths and builders, and two tests walk
 * it for format, loudness and repeatability. The tests of Tone, Noise and the two Make functions
 * then work on tiny buffers whose results can be worked out by hand. The last test boots both
 * classes into one World and reads their shared SoundCache, so it depends on Boot running before
 * any lookup.
 */
#include "engine/audio/AudioClip.hpp"
#include "engine/core/World.hpp"

#include "game/audio/EventSounds.hpp"
#include "game/audio/MonsterSounds.hpp"
#include "game/audio/SoundCache.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

using game::EventSounds;
using game::MonsterSounds;
using game::SoundCache;

// Largest absolute sample, so a negative swing counts as much as a positive one. An empty span
// gives 0, the same as silence.
float Peak(std::span<const float> samples) {
    float peak = 0.0f;
    for (float sample : samples) peak = std::max(peak, std::fabs(sample));
    return peak;
}

// The builder is stored as a function, so making the table synthesises nothing and a test can
// build the same clip twice.
struct ClipCase {
    std::string clipName;
    std::size_t samples;
    std::function<SoundCache::ClipPtr()> build;
};

// Lengths are in samples at 22050 Hz: 15435 is 0.7 s. The count is a whole number, so a quarter
// second, 5512.5 samples, stands here as 5512. A changed duration in a builder must be matched
// here.
std::vector<ClipCase> EveryClip() {
    return {
        {"event_alert", 15435, [] { return EventSounds::EventAlert(); }},
        {"monster_rise_1", 17640, [] { return EventSounds::MonsterRise(1); }},
        {"monster_rise_2", 17640, [] { return EventSounds::MonsterRise(2); }},
        {"treasure_jingle_1", 5512, [] { return EventSounds::Jingle(1); }},
        {"treasure_jingle_2", 5512, [] { return EventSounds::Jingle(2); }},
        {"treasure_jingle_3", 5512, [] { return EventSounds::Jingle(3); }},
        {"treasure_escape", 19845, [] { return EventSounds::TreasureEscape(); }},
        {"firefly_bloom", 35280, [] { return EventSounds::FireflyBloom(); }},
        {"fog_whoosh", 52920, [] { return EventSounds::FogWhoosh(); }},
        {"wolf_howl", 57329, [] { return EventSounds::WolfHowl(); }},
        {"craft_done", 17640, [] { return EventSounds::CraftDone(); }},
        {"shrine_bless", 39690, [] { return EventSounds::ShrineBless(); }},
        {"ward_block_1", 5512, [] { return EventSounds::WardBlock(1); }},
        {"ward_block_2", 5512, [] { return EventSounds::WardBlock(2); }},
        {"fire_out", 26460, [] { return EventSounds::FireOut(); }},
        {"bat_screech_1", 7056, [] { return MonsterSounds::Screech(1); }},
        {"bat_screech_2", 7056, [] { return MonsterSounds::Screech(2); }},
        {"slime_splat_1", 4410, [] { return MonsterSounds::Splat(1); }},
        {"slime_splat_2", 4410, [] { return MonsterSounds::Splat(2); }},
        {"slime_splat_3", 4410, [] { return MonsterSounds::Splat(3); }},
        {"cyclops_growl_1", 19845, [] { return MonsterSounds::Growl(1); }},
        {"chest_open_reward", 24255, [] { return MonsterSounds::ChestOpen(); }},
    };
}

TEST(EventSoundsTest, EveryClipHasItsNameLengthAndAudibleSamplesInRange) {
    for (const ClipCase& clip : EveryClip()) {
        SCOPED_TRACE(clip.clipName);
        const SoundCache::ClipPtr built = clip.build();
        // The pointer is dereferenced from here on, so a null clip ends the test instead of
        // crashing it.
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->Name(), clip.clipName);
        EXPECT_EQ(built->Frames(), clip.samples);
        EXPECT_EQ(built->Channels(), 1);
        EXPECT_EQ(built->SampleRate(), 22050);
        const float peak = Peak(built->Samples());
        // The lower bound catches a clip that is built with the right length but is practically
        // silent; the upper one catches samples outside the playable range.
        EXPECT_GT(peak, 0.05f);
        EXPECT_LE(peak, 1.0f);
    }
}

TEST(EventSoundsTest, TwoBuildsAreSampleIdenticalAndVariantsDiffer) {
    for (const ClipCase& clip : EveryClip()) {
        SCOPED_TRACE(clip.clipName);
        const SoundCache::ClipPtr a = clip.build();
        const SoundCache::ClipPtr b = clip.build();
        // The comparison is exact, without a tolerance, so noise that took its random state from
        // an earlier build would fail here.
        EXPECT_TRUE(std::ranges::equal(a->Samples(), b->Samples()));
    }
    const auto rise1 = EventSounds::MonsterRise(1);
    const auto rise2 = EventSounds::MonsterRise(2);
    // Both rise variants have 17640 samples, so the inequality must come from the sample values
    // and not from the length. The same holds for the splats at 4410.
    EXPECT_FALSE(std::ranges::equal(rise1->Samples(), rise2->Samples()));
    const auto splat1 = MonsterSounds::Splat(1);
    const auto splat3 = MonsterSounds::Splat(3);
    EXPECT_FALSE(std::ranges::equal(splat1->Samples(), splat3->Samples()));
}

TEST(EventSoundsTest, ToneStartingPastTheEndAddsNothingAndOneRunningPastItIsCut) {
    std::vector<float> buffer(100, 0.0f);
    EventSounds::Tone(buffer, 0.01f, 0.1f, 440, 440, 0.5f, 1.0f, false, 0);  // starts at sample 220
    EXPECT_EQ(Peak(buffer), 0.0f);

    // 0.004 s × 22050 is 88.2, cut to 88. Only 12 of the 2205 samples fit, and they must be
    // written without growing the buffer or touching the first 88.
    EventSounds::Tone(buffer, 0.004f, 0.1f, 440, 440, 0.5f, 1.0f, true, 0);  // starts at 88, would run 2205
    EXPECT_EQ(buffer.size(), 100u);
    EXPECT_EQ(Peak(std::span(buffer).first(88)), 0.0f);
    EXPECT_NE(buffer[99], 0.0f);

    std::vector<float> silent(100, 0.0f);
    // A tone of zero length, and noise given -1 in the same position, must leave the buffer as it
    // was.
    EventSounds::Tone(silent, 0, 0, 440, 440, 0.5f, 1.0f, true, 0);
    EventSounds::Noise(silent, 0, -1, 1, 1, 0.01f, 1, 5, false);
    EXPECT_EQ(Peak(silent), 0.0f);
}

TEST(EventSoundsTest, ToneStartIsTruncatedAndItsAttackRisesFromZero) {
    std::vector<float> buffer(50, 0.0f);
    // 0.00099 s is 21.8 samples: the tone's first sample is index 21, silent at t = 0.
    EventSounds::Tone(buffer, 0.00099f, 0.001f, 440, 440, 0.5f, 1.0f, true, 0);
    // The first 22 samples are indexes 0 to 21, so this includes the tone's own silent first
    // sample. Were the start rounded to 22 instead of truncated, index 22 would be the silent one
    // and the next check would fail.
    EXPECT_EQ(Peak(std::span(buffer).first(22)), 0.0f);
    EXPECT_GT(std::fabs(buffer[22]), 0.0f);
}

// The expected values follow sample × min(gain / peak, 4) × 0.9, clamped to ±1. For the second row
// the peak is 2, so the factor is 0.7 / 2 × 0.9 = 0.315 and 2.0 becomes 0.63. The all-zero row
// shows that a peak of 0 stays silent and yields no NaN.
TEST(EventSoundsTest, EventMakeNormalisesToTheGainAndRaisesAtMostFourfold) {
    struct Case {
        std::vector<float> samples;
        float gain;
        std::vector<float> expected;
    };
    const std::vector<Case> cases{
        {{0.0f, 0.0f, 0.0f}, 0.7f, {0.0f, 0.0f, 0.0f}},
        {{2.0f, -1.0f, 0.5f}, 0.7f, {0.63f, -0.315f, 0.1575f}},
        {{0.01f, -0.005f}, 0.6f, {0.036f, -0.018f}},  // 60x wanted, 4x given
        {{0.5f, 0.25f}, 1.5f, {1.0f, 0.675f}},        // 2.7x, clamped at 1
    };
    for (const Case& item : cases) {
        const auto clip = EventSounds::Make("test", item.samples, item.gain);
        ASSERT_EQ(clip->Frames(), item.expected.size());
        for (std::size_t i = 0; i < item.expected.size(); ++i) EXPECT_NEAR(clip->Samples()[i], item.expected[i], 1e-5f);
    }
}

TEST(EventSoundsTest, MonsterMakeOnlyClamps) {
    // Unlike the Make of EventSounds this one takes no gain, and the quiet 0.01 must come through
    // unchanged. With no scaling involved, the values can be compared exactly.
    const auto clip = MonsterSounds::Make("test", {2.0f, -3.0f, 0.01f, -0.5f});
    const std::vector<float> expected{1.0f, -1.0f, 0.01f, -0.5f};
    EXPECT_TRUE(std::ranges::equal(clip->Samples(), expected));
}

/// How well the first 0.05 s of a clip follow a square wave gliding from f0 to 600 Hz over 0.12 s.
double SquareCorrelation(std::span<const float> samples, double f0) {
    double phase = 0.0;
    double sum = 0.0;
    // 1100 samples are just under 0.05 s, so the span must hold at least that many.
    for (std::size_t i = 0; i < 1100; ++i) {
        const double t = static_cast<double>(i) / 22050.0;
        // Phase is counted in cycles and summed step by step because the frequency changes with
        // time. From 980 Hz it has fallen to about 822 Hz by the end of the window.
        phase += (f0 + (600.0 - f0) * t / 0.12) / 22050.0;
        // The first half of a cycle counts as +1 and the second as -1, so matching signs add up
        // and unrelated ones cancel. The sum is not normalised, so only ratios between two results
        // mean anything.
        sum += samples[i] * (phase - std::floor(phase) < 0.5 ? 1.0 : -1.0);
    }
    return sum;
}

TEST(EventSoundsTest, WardBlockVariantsStartTheirFirstToneAt980And1060Hz) {
    const SoundCache::ClipPtr clip1 = EventSounds::WardBlock(1);
    const SoundCache::ClipPtr clip2 = EventSounds::WardBlock(2);
    const auto seed1 = clip1->Samples();
    const auto seed2 = clip2->Samples();
    // The two glides drift about three cycles apart within the window, so the wrong start
    // frequency largely cancels out. Its sum can be negative, hence the absolute value on that
    // side only.
    EXPECT_GT(SquareCorrelation(seed1, 980), 3.0 * std::fabs(SquareCorrelation(seed1, 1060)));
    EXPECT_GT(SquareCorrelation(seed2, 1060), 3.0 * std::fabs(SquareCorrelation(seed2, 980)));
}

// The order of clips in a bank is checked too, so variant 1 must be stored first. A bank need not
// share its clip's name: chest_open holds chest_open_reward.
TEST(EventSoundsTest, BootRegistersEveryNameWithItsVariantsOnAClientOnly) {
    struct Bank {
        std::string name;
        std::vector<std::string> clips;
    };
    const std::vector<Bank> banks{
        {"event_alert", {"event_alert"}},
        {"monster_rise", {"monster_rise_1", "monster_rise_2"}},
        {"treasure_jingle", {"treasure_jingle_1", "treasure_jingle_2", "treasure_jingle_3"}},
        {"treasure_escape", {"treasure_escape"}},
        {"firefly_bloom", {"firefly_bloom"}},
        {"fog_whoosh", {"fog_whoosh"}},
        {"wolf_howl", {"wolf_howl"}},
        {"craft_done", {"craft_done"}},
        {"shrine_bless", {"shrine_bless"}},
        {"ward_block", {"ward_block_1", "ward_block_2"}},
        {"fire_out", {"fire_out"}},
        {"bat_screech", {"bat_screech_1", "bat_screech_2"}},
        {"slime_splat", {"slime_splat_1", "slime_splat_2", "slime_splat_3"}},
        {"cyclops_growl", {"cyclops_growl_1"}},
        {"chest_open", {"chest_open_reward"}},
    };
    engine::World client;
    EventSounds::Boot(client);
    MonsterSounds::Boot(client);
    SoundCache& cache = client.Service<SoundCache>();
    for (const Bank& bank : banks) {
        SCOPED_TRACE(bank.name);
        // Checked first, so that Variants, called with a null second argument, is reached only for
        // a name the cache already holds.
        ASSERT_TRUE(cache.Holds(bank.name));
        const auto& variants = cache.Variants(bank.name, nullptr);
        ASSERT_EQ(variants.size(), bank.clips.size());
        for (std::size_t i = 0; i < variants.size(); ++i) EXPECT_EQ(variants[i]->Name(), bank.clips[i]);
    }

    engine::World server;
    // The flag has to be set before Boot, which must then register none of the names.
    server.app.isNoGraphics = true;
    EventSounds::Boot(server);
    MonsterSounds::Boot(server);
    for (const Bank& bank : banks) EXPECT_FALSE(server.Service<SoundCache>().Holds(bank.name)) << bank.name;
}

}  // namespace
