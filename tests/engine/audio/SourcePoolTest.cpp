/*
 * Checks which source a pool hands out: a free one if there is one, otherwise the one that started
 * longest ago.
 */
#include "engine/audio/SourcePool.hpp"

#include "engine/audio/AudioMixer.hpp"
#include "tests/engine/audio/AudioTestClips.hpp"

#include <gtest/gtest.h>

#include <set>

namespace engine::audio {
namespace {

constexpr int PoolSize = 16;

class SourcePoolTest : public ::testing::Test {
protected:
    AudioSource& PlayNext() {
        AudioSource& source = pool.Next();
        // Next may return a source that is still playing, so it is stopped before its clip is
        // replaced.
        source.Stop();
        source.SetClip(clip);
        source.Play();
        return source;
    }

    AudioMixer mixer;
    SourcePool pool{mixer, PoolSize};
    // Its 1 s outlasts the 0.5 s advance, so no source is free when the seventeenth play comes.
    std::shared_ptr<const AudioClip> clip = test::Constant(1.0, 0.1f);
};

TEST_F(SourcePoolTest, SixteenPlaysUseSixteenSourcesAndTheSeventeenthCutsTheOldest) {
    ASSERT_EQ(pool.Size(), PoolSize);
    std::set<AudioSource*> used;
    for (int i = 0; i < PoolSize; ++i) used.insert(&PlayNext());
    EXPECT_EQ(used.size(), static_cast<std::size_t>(PoolSize));
    EXPECT_EQ(mixer.ActiveVoices(), PoolSize);

    mixer.Advance(0.5);  // the seventeenth comes later but all sixteen still play
    EXPECT_EQ(&PlayNext(), &pool.At(0));
    // Zero instead of 0.5 shows that the source was restarted.
    EXPECT_NEAR(pool.At(0).Time(), 0.0, 1e-3);
    EXPECT_EQ(&PlayNext(), &pool.At(1));
}

TEST_F(SourcePoolTest, AFreeSourceIsPreferredOverCuttingOne) {
    for (int i = 0; i < PoolSize; ++i) PlayNext();
    pool.At(5).Stop();
    EXPECT_EQ(&PlayNext(), &pool.At(5));
    EXPECT_TRUE(pool.At(0).IsPlaying());
}

}  // namespace
}  // namespace engine::audio
