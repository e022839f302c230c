/*
 * Loads three music tracks through SoundCache::LoadAsset from the default asset root and checks
 * their format, length, peak level and the seam where the last sample meets the first.
 */
#include "engine/assets/Assets.hpp"
#include "engine/audio/AudioClip.hpp"

#include "game/audio/SoundCache.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

/// The rendered music tracks as the game loads them: whole bars that loop without a click.
TEST(MusicAssetsTest, RenderedTracksLoadAsWholeBarsAndLoopWithoutAClick) {
    struct Case {
        std::string path;
        int bars;
        double barSeconds;
    };
    engine::Assets assets(engine::Assets::DefaultRoot());
    for (const Case& track : {Case{"Music/tavern_music", 8, 1.8}, Case{"Music/match_music", 8, 4 * 60.0 / 128.0},
                              Case{"Music/match_final", 8, 4 * 60.0 / 150.0}}) {
        SCOPED_TRACE(track.path);
        const game::SoundCache::ClipPtr clip = game::SoundCache::LoadAsset(assets, track.path);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->Channels(), 1);
        EXPECT_EQ(clip->SampleRate(), 22050);
        // With 4 * 60 / 128 = 1.875 s a bar, eight bars make 15 s, which is 330750 frames;
        // rounding absorbs the floating-point error in the product.
        EXPECT_EQ(clip->Frames(), static_cast<std::size_t>(std::lround(track.bars * track.barSeconds * 22050)));
        const auto samples = clip->Samples();
        float largestStep = 0.0f;
        float peak = 0.0f;
        for (std::size_t i = 1; i < samples.size(); ++i) {
            largestStep = std::max(largestStep, std::fabs(samples[i] - samples[i - 1]));
            peak = std::max(peak, std::fabs(samples[i]));
        }
        EXPECT_NEAR(peak, 0.8f, 1e-3f);
        // The jump across the seam may be no bigger than the largest one inside the track, so it
        // does not stand out when the track repeats.
        EXPECT_LE(std::fabs(samples.front() - samples.back()), largestStep);
    }
}

}  // namespace
