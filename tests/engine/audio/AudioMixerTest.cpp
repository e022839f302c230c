/*
 * Checks the mixer by pulling its output into arrays and comparing the numbers. Clips are started
 * through sources or directly as voices, and a Render call moves the playing voices on, so the
 * next call continues where the last one stopped. Output is interleaved stereo, with left at even
 * indices and right at odd ones. The earlier tests look at a single mix: pan, resampling, limiter,
 * volume and what happens when voices run out. The later ones give two mixers the same sounds and
 * require that skipping time in one matches rendering it in the other.
 */
#include "engine/audio/AudioMixer.hpp"

#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "tests/engine/audio/AudioTestClips.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <vector>

namespace engine::audio {
namespace {

std::vector<float> Render(AudioMixer& mixer, double seconds) {
    // The frame count is cut to a whole number before it is doubled, so the buffer always holds
    // complete left and right pairs.
    std::vector<float> out(static_cast<std::size_t>(seconds * mixer.OutputRate()) * 2);
    mixer.Render(out);
    return out;
}

float LargestDifference(const std::vector<float>& a, const std::vector<float>& b) {
    // Different lengths start the result at 1, far above the tolerances used here, so they cannot
    // pass as equal.
    float largest = a.size() == b.size() ? 0.0f : 1.0f;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
    return largest;
}

TEST(AudioMixer, DefaultsToTheNullBackendWithoutADevice) {
    AudioMixer mixer;
    // A mixer made without a definition uses the null back-end, so the tests need no sound
    // hardware and ask for the samples themselves.
    EXPECT_EQ(mixer.Backend(), AudioBackendKind::Null);
}

TEST(AudioMixer, PanKeepsConstantPowerForMonoClips) {
    constexpr float Level = 0.5f;
    for (float pan : {-1.0f, -0.5f, 0.0f, 0.3f, 1.0f}) {
        SCOPED_TRACE(pan);
        AudioMixer mixer;
        AudioSource source(mixer);
        source.SetClip(test::Constant(1.0, Level));
        source.SetPan(pan);
        source.Play();
        const std::vector<float> out = Render(mixer, 0.01);
        const float left = out[2];
        const float right = out[3];
        // The squares of both sides add up to the squared level, 0.25, at each pan. In the centre
        // each side gets 0.5 / sqrt(2), about 0.354.
        EXPECT_NEAR(left * left + right * right, Level * Level, 1e-5f);
        EXPECT_EQ(left >= right, pan <= 0.0f);
    }
}

TEST(AudioMixer, PanOfHardLeftAndRightSilencesTheOtherSide) {
    AudioMixer mixer;
    // The source is built on the mixer, so the mixer is declared first and destroyed last.
    AudioSource source(mixer);
    source.SetClip(test::Constant(1.0, 0.5f));
    source.SetPan(1.0f);
    source.Play();
    const std::vector<float> out = Render(mixer, 0.01);
    EXPECT_NEAR(out[0], 0.0f, 1e-6f);
    EXPECT_NEAR(out[1], 0.5f, 1e-6f);
}

TEST(AudioMixer, StereoClipsKeepBothChannelsAtFullLevelWhenCentred) {
    AudioMixer mixer;
    AudioSource source(mixer);
    source.SetClip(AudioClip::FromSamples({0.3f, -0.6f, 0.3f, -0.6f}, 2, AudioClip::SynthRate));
    source.Play();
    std::vector<float> out = Render(mixer, 2.0 / mixer.OutputRate());
    // Unlike a centred mono clip, a stereo one is not lowered by 0.7071; each channel comes out at
    // its own level.
    EXPECT_NEAR(out[0], 0.3f, 1e-6f);
    EXPECT_NEAR(out[1], -0.6f, 1e-6f);
}

TEST(AudioMixer, InterpolatesBetweenSamplesWhenResampling) {
    // At the clip's own rate and pitch 0.5, every other output frame lands halfway between two samples.
    AudioMixer mixer(AudioMixerDef{.outputRate = AudioClip::SynthRate});
    AudioSource source(mixer);
    source.SetClip(AudioClip::FromSamples({0.0f, 0.8f, 0.0f, -0.8f}, 1, AudioClip::SynthRate));  // below the limiter
    // Hard left puts the mono clip into the left channel at full level, so the values need no pan
    // factor.
    source.SetPan(-1.0f);
    source.SetPitch(0.5f);
    source.Play();
    const std::vector<float> out = Render(mixer, 6.0 / AudioClip::SynthRate);
    // The read positions are 0, 0.5, 1, 1.5, 2 and 2.5; halfway between 0 and 0.8 lies 0.4.
    const std::vector<float> expected{0.0f, 0.4f, 0.8f, 0.4f, 0.0f, -0.4f};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(out[i * 2], expected[i], 1e-6f) << i;
}

TEST(AudioMixer, LimiterHoldsTheSumOfFortyEightLoudVoicesInRangeWithoutClipping) {
    AudioMixer mixer;
    std::vector<std::unique_ptr<AudioSource>> sources;
    const auto tone = test::Sine(1.0, 220.0f, 1.0f);
    // All voices play the same full-scale tone from the same frame, so their peaks coincide and
    // the sum without a limiter would be many times over the range.
    for (int i = 0; i < AudioMixer::VoiceCount; ++i) {
        sources.push_back(std::make_unique<AudioSource>(mixer));
        sources.back()->SetClip(tone);
        sources.back()->Play();
    }
    const std::vector<float> out = Render(mixer, 0.5);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s >= -1.0f && s <= 1.0f; }));
    const float peak = *std::max_element(out.begin(), out.end());
    // A limiter that turned the mix down much too far would pass the range check but not this one.
    EXPECT_GT(peak, 0.8f);

    // Limited, not clipped: once the gain has settled the output is the input scaled, so its
    // shape is still a sine (a clipped sum would show flat tops at the peak).
    const float step = 2.0f * std::numbers::pi_v<float> * 220.0f / static_cast<float>(mixer.OutputRate());
    float worst = 0.0f;
    // out.size() / 2 is the number of frames, so the loop covers the second half of the 0.5 s,
    // when the gain has settled.
    for (std::size_t frame = out.size() / 4; frame < out.size() / 2; ++frame) {
        const float input = std::sin(step * static_cast<float>(frame));
        worst = std::max(worst, std::abs(out[frame * 2] - peak * input));
    }
    EXPECT_LT(worst, 0.05f);
}

TEST(AudioMixer, MasterVolumeScalesTheMix) {
    AudioMixer mixer(AudioMixerDef{.masterVolume = 0.5f});
    AudioSource source(mixer);
    source.SetClip(test::Constant(1.0, 0.4f));
    source.SetPan(-1.0f);
    source.Play();
    EXPECT_NEAR(Render(mixer, 0.01)[0], 0.2f, 1e-6f);
    mixer.SetMasterVolume(0.0f);
    // Zero in the very first sample: the new volume applies at once, without a fade.
    EXPECT_EQ(Render(mixer, 0.01)[0], 0.0f);
}

TEST(AudioMixer, AVoiceBeyondTheLastIsTakenFromTheOldestSound) {
    AudioMixer mixer;
    std::vector<std::unique_ptr<AudioSource>> sources;
    // The <= starts one sound more than there are voices. Source 0 is the oldest and loses its
    // voice, while source 1, the next oldest, keeps playing.
    for (int i = 0; i <= AudioMixer::VoiceCount; ++i) {
        sources.push_back(std::make_unique<AudioSource>(mixer));
        sources.back()->SetClip(test::Constant(1.0, 0.01f));
        sources.back()->Play();
    }
    EXPECT_EQ(mixer.ActiveVoices(), AudioMixer::VoiceCount);
    EXPECT_FALSE(sources.front()->IsPlaying());
    EXPECT_TRUE(sources[1]->IsPlaying());
    EXPECT_TRUE(sources.back()->IsPlaying());
}

// Skipping is the null back-end's clock: over any stretch it must leave every voice where
// rendering the same stretch would, including the frame a sound ends on and how a loop wraps.
TEST(AudioMixer, SkipLeavesVoicesWhereRenderingWould) {
    struct Case {
        const char* name;
        double clipSeconds;
        float pitch;
        bool isLooping;
        double delaySeconds;
        std::size_t frames;
    };
    // At 48000 frames a second the 0.1 s clip at pitch 2 lasts 2400 frames, so 2399 leave it just
    // alive. Looped at pitch 0.9, 50000 frames play about 0.94 s of sound, a little over nine
    // rounds. The delay of 0.0101 s is 484.8 frames, so it does not end on a whole frame.
    const Case cases[] = {
        {"within the clip", 1.0, 1.0f, false, 0.0, 12'000},
        {"pitched, resampling", 1.0, 1.37f, false, 0.0, 20'001},
        {"ends part way", 0.1, 1.0f, false, 0.0, 48'000},
        {"one frame before the end", 0.1, 2.0f, false, 0.0, 2'399},
        {"loops several times", 0.1, 0.9f, true, 0.0, 50'000},
        {"delay longer than the skip", 1.0, 1.0f, false, 2.0, 48'000},
        {"delay ends part way", 1.0, 1.0f, false, 0.0101, 9'000},
        {"no frames", 1.0, 1.0f, false, 0.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioMixer rendered;
        AudioMixer skipped;
        const auto clip = test::Constant(c.clipSeconds, 0.1f);
        const VoiceStart start{.clip = clip,
                               .params = {.pitch = c.pitch},
                               .isLooping = c.isLooping,
                               .delaySeconds = c.delaySeconds};
        const VoiceHandle renderedVoice = rendered.Start(start);
        const VoiceHandle skippedVoice = skipped.Start(start);
        // In pieces of a device's buffer, as a device would ask.
        std::vector<float> buffer(2 * 512);
        // The last piece may be shorter: 12000 frames are 23 pieces of 512 and one of 224. With 0
        // frames nothing is rendered.
        for (std::size_t left = c.frames; left > 0;) {
            const std::size_t piece = std::min<std::size_t>(left, 512);
            rendered.Render(std::span<float>(buffer.data(), piece * 2));
            left -= piece;
        }
        skipped.Skip(c.frames);
        EXPECT_EQ(skipped.ActiveVoices(), rendered.ActiveVoices());
        // Both handles come from the same start on fresh mixers, so their positions can be
        // compared directly.
        EXPECT_NEAR(skipped.Position(skippedVoice), rendered.Position(renderedVoice), 1e-6);
        // A voice still waiting starts on the same frame after the skip.
        EXPECT_LT(LargestDifference(Render(skipped, 0.25), Render(rendered, 0.25)), 1e-5f);
    }
}

VoiceStart Playing(std::shared_ptr<const AudioClip> clip) {
    VoiceStart start;
    // Everything but the clip keeps its default; the caller's pointer is moved in.
    start.clip = std::move(clip);
    return start;
}

TEST(AudioMixer, TheLimiterRelaxesOverASkipAsOverSilence) {
    AudioMixer rendered;
    AudioMixer skipped;
    const auto loud = test::Constant(0.05, 1.0f);
    for (AudioMixer* mixer : {&rendered, &skipped}) {
        // Four centred voices at full scale add up to about 2.8 on each side, which drives the
        // limiter well down. The clips last 0.05 s, so rendering 0.06 s ends them.
        for (int i = 0; i < 4; ++i) (void)mixer->Start(Playing(loud));
        (void)Render(*mixer, 0.06);  // loud, then the voices end
    }
    constexpr std::size_t Gap = 6'000;  // past the hold, part of the release
    std::vector<float> silence(Gap * 2);
    rendered.Render(silence);
    // One mixer renders the gap as silence and the other skips it; the limiter's hold and release
    // must cover the same 6000 frames in both.
    skipped.Skip(Gap);
    const auto quiet = test::Constant(0.1, 0.9f);
    (void)rendered.Start(Playing(quiet));
    (void)skipped.Start(Playing(quiet));
    const std::vector<float> expected = Render(rendered, 0.05);
    // Without limiting, the first left sample would be 0.9 * 0.7071, about 0.636. Requiring less
    // keeps the comparison below from passing with two limiters that have both fully relaxed.
    EXPECT_LT(expected[0], 0.9f * 0.7071f);  // still limited by the loud moment
    EXPECT_LT(LargestDifference(Render(skipped, 0.05), expected), 1e-4f);
}

}  // namespace
}  // namespace engine::audio
