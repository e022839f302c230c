/*
 * Drives a source through its mixer on simulated time: a test sets a clip, calls a control, moves
 * the clock and checks position, playing flag or rendered samples. Both Advance and Render move
 * the clock, so rendered time counts towards positions and delays. Nearly all clips hold one
 * constant value, which makes expected samples simple products of value and volume.
 */
#include "engine/audio/AudioSource.hpp"

#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioMixer.hpp"
#include "tests/engine/audio/AudioTestClips.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace engine::audio {
namespace {

// Slack in seconds for a running position. A stopped or finished source is compared with exactly
// 0.0 instead.
constexpr double Tolerance = 1e-3;

class AudioSourceTest : public ::testing::Test {
protected:
    std::vector<float> RenderSeconds(double seconds) {
        // Two floats per frame, left first, so index 0 is a left sample. The cast drops a partial
        // frame before doubling, which keeps the buffer in whole pairs.
        std::vector<float> out(static_cast<std::size_t>(seconds * mixer.OutputRate()) * 2);
        mixer.Render(out);
        return out;
    }

    AudioMixer mixer;
    // Declared after the mixer it is built on, so it is constructed later and destroyed first.
    AudioSource source{mixer};
};

TEST_F(AudioSourceTest, PauseAndUnpauseKeepThePosition) {
    source.SetClip(test::Constant(2.0, 0.5f));
    source.Play();
    mixer.Advance(0.5);
    source.Pause();
    EXPECT_FALSE(source.IsPlaying());
    // A position that ran on during the pause would read 1.5 here.
    mixer.Advance(1.0);
    EXPECT_NEAR(source.Time(), 0.5, Tolerance);
    for (float sample : RenderSeconds(0.1)) ASSERT_EQ(sample, 0.0f);

    source.UnPause();
    EXPECT_TRUE(source.IsPlaying());
    mixer.Advance(0.25);
    EXPECT_NEAR(source.Time(), 0.75, Tolerance);

    source.Pause();
    source.Play();  // Play on a paused source continues too
    mixer.Advance(0.25);
    EXPECT_NEAR(source.Time(), 1.0, Tolerance);
}

TEST_F(AudioSourceTest, DelayedPlayCountsAsPlayingAndStaysSilentUntilItStarts) {
    source.SetClip(test::Constant(1.0, 0.5f));
    source.PlayDelayed(0.4);
    EXPECT_TRUE(source.IsPlaying());
    // This uses up 0.3 s of the 0.4 s delay. The 0.2 s advance below then crosses the start and
    // leaves the position at 0.1.
    const std::vector<float> waiting = RenderSeconds(0.3);
    for (float sample : waiting) ASSERT_EQ(sample, 0.0f);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_NEAR(source.Time(), 0.0, Tolerance);

    mixer.Advance(0.2);
    EXPECT_NEAR(source.Time(), 0.1, Tolerance);
    EXPECT_GT(RenderSeconds(0.01).front(), 0.1f);
}

TEST_F(AudioSourceTest, StopResetsThePosition) {
    source.SetClip(test::Constant(2.0, 0.5f));
    source.Play();
    mixer.Advance(0.7);
    source.Stop();
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(source.Time(), 0.0);
    source.Play();
    mixer.Advance(0.1);
    EXPECT_NEAR(source.Time(), 0.1, Tolerance);
}

TEST_F(AudioSourceTest, PlayRestartsAPlayingSourceAndStartsAtAWrittenTime) {
    source.SetClip(test::Constant(2.0, 0.5f));
    source.SetTime(1.5);
    source.Play();
    EXPECT_NEAR(source.Time(), 1.5, Tolerance);
    mixer.Advance(0.2);
    // Play on a source that is already playing goes to 0, not back to the 1.5 written before the
    // first Play.
    source.Play();
    EXPECT_NEAR(source.Time(), 0.0, Tolerance);
    source.SetTime(1.0);
    mixer.Advance(0.1);
    EXPECT_NEAR(source.Time(), 1.1, Tolerance);
}

TEST_F(AudioSourceTest, PitchChangesTheDuration) {
    struct Case {
        float pitch;
        double seconds;
    };
    // The 1 s clip lasts 1 / pitch seconds. At pitch 2 it must still play at 0.49 s and be over at
    // 0.51 s.
    for (const Case& c : {Case{1.0f, 1.0}, Case{2.0f, 0.5}, Case{0.5f, 2.0}}) {
        SCOPED_TRACE(c.pitch);
        source.SetClip(test::Constant(1.0, 0.5f));
        source.SetPitch(c.pitch);
        source.Play();
        mixer.Advance(c.seconds - 0.01);
        EXPECT_TRUE(source.IsPlaying());
        mixer.Advance(0.02);
        EXPECT_FALSE(source.IsPlaying());
        EXPECT_EQ(source.Time(), 0.0);  // a finished clip is back at its start
    }
}

TEST_F(AudioSourceTest, LoopsWrapAndEndOnceLoopingIsSwitchedOff) {
    source.SetClip(test::Constant(1.0, 0.5f));
    source.SetLoop(true);
    source.Play();
    mixer.Advance(2.25);
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_NEAR(source.Time(), 0.25, Tolerance);

    source.SetLoop(false);
    // 0.25 + 0.7 = 0.95 is still inside the clip; the next 0.1 passes its end.
    mixer.Advance(0.7);
    EXPECT_TRUE(source.IsPlaying());
    mixer.Advance(0.1);
    EXPECT_FALSE(source.IsPlaying());
}

TEST_F(AudioSourceTest, OneShotsOverlapAndStopWithTheSource) {
    const auto shot = test::Constant(1.0, 0.25f);
    source.SetPan(-1.0f);  // all on the left: the left channel then shows the plain sum
    source.PlayOneShot(shot);
    source.PlayOneShot(shot, 0.5f);
    EXPECT_FALSE(source.IsPlaying());  // one-shots are not the source's clip
    EXPECT_NEAR(RenderSeconds(0.01)[0], 0.25f + 0.125f, 1e-4f);

    source.SetVolume(0.5f);  // one-shots follow the source's volume
    EXPECT_NEAR(RenderSeconds(0.01)[0], (0.25f + 0.125f) * 0.5f, 1e-4f);

    // The shots last 1 s and only 0.02 s was rendered, so the silence comes from Stop.
    source.Stop();
    for (float sample : RenderSeconds(0.01)) ASSERT_EQ(sample, 0.0f);
}

TEST_F(AudioSourceTest, NoClipPlaysNothing) {
    source.Play();
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(source.Time(), 0.0);
    source.PlayOneShot(nullptr);
    EXPECT_EQ(mixer.ActiveVoices(), 0);
}

}  // namespace
}  // namespace engine::audio
