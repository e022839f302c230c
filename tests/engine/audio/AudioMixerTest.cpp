#include "engine/audio/AudioMixer.hpp"

#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "tests/engine/audio/AudioTestClips.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace engine::audio {
namespace {

std::vector<float> Render(AudioMixer& mixer, double seconds) {
    std::vector<float> out(static_cast<std::size_t>(seconds * mixer.OutputRate()) * 2);
    mixer.Render(out);
    return out;
}

TEST(AudioMixer, DefaultsToTheNullBackendWithoutADevice) {
    AudioMixer mixer;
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
        EXPECT_NEAR(left * left + right * right, Level * Level, 1e-5f);
        EXPECT_EQ(left >= right, pan <= 0.0f);
    }
}

TEST(AudioMixer, PanOfHardLeftAndRightSilencesTheOtherSide) {
    AudioMixer mixer;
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
    EXPECT_NEAR(out[0], 0.3f, 1e-6f);
    EXPECT_NEAR(out[1], -0.6f, 1e-6f);
}

TEST(AudioMixer, InterpolatesBetweenSamplesWhenResampling) {
    // At the clip's own rate and pitch 0.5, every other output frame lands halfway between two samples.
    AudioMixer mixer(AudioMixerDef{.outputRate = AudioClip::SynthRate});
    AudioSource source(mixer);
    source.SetClip(AudioClip::FromSamples({0.0f, 0.8f, 0.0f, -0.8f}, 1, AudioClip::SynthRate));  // below the limiter
    source.SetPan(-1.0f);
    source.SetPitch(0.5f);
    source.Play();
    const std::vector<float> out = Render(mixer, 6.0 / AudioClip::SynthRate);
    const std::vector<float> expected{0.0f, 0.4f, 0.8f, 0.4f, 0.0f, -0.4f};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(out[i * 2], expected[i], 1e-6f) << i;
}

TEST(AudioMixer, LimiterHoldsTheSumOfFortyEightLoudVoicesInRangeWithoutClipping) {
    AudioMixer mixer;
    std::vector<std::unique_ptr<AudioSource>> sources;
    const auto tone = test::Sine(1.0, 220.0f, 1.0f);
    for (int i = 0; i < AudioMixer::VoiceCount; ++i) {
        sources.push_back(std::make_unique<AudioSource>(mixer));
        sources.back()->SetClip(tone);
        sources.back()->Play();
    }
    const std::vector<float> out = Render(mixer, 0.5);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float s) { return s >= -1.0f && s <= 1.0f; }));
    const float peak = *std::max_element(out.begin(), out.end());
    EXPECT_GT(peak, 0.8f);

    // Limited, not clipped: once the gain has settled the output is the input scaled, so its
    // shape is still a sine (a clipped sum would show flat tops at the peak).
    const float step = 2.0f * std::numbers::pi_v<float> * 220.0f / static_cast<float>(mixer.OutputRate());
    float worst = 0.0f;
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
    EXPECT_EQ(Render(mixer, 0.01)[0], 0.0f);
}

TEST(AudioMixer, AVoiceBeyondTheLastIsTakenFromTheOldestSound) {
    AudioMixer mixer;
    std::vector<std::unique_ptr<AudioSource>> sources;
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

}  // namespace
}  // namespace engine::audio
