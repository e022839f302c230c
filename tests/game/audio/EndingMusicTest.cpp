/*
 * Checks the two ending tunes from the finished clips down to single notes. The clips must be
 * cached, equally long and normalised, and the melodies must keep their notes and lengths. The
 * lower tests call the oscillator and the note mixer directly on small buffers, so that single
 * samples can be worked out by hand.
 */
#include "engine/audio/AudioClip.hpp"

#include "game/audio/EndingMusic.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>
#include <string>
#include <vector>

namespace {

using game::EndingMusic;
using Wave = EndingMusic::Wave;
using MelodyNote = EndingMusic::MelodyNote;

float Peak(std::span<const float> samples) {
    float peak = 0.0f;
    for (float sample : samples) peak = std::max(peak, std::fabs(sample));
    return peak;
}

float Beats(std::span<const MelodyNote> notes) {
    return std::accumulate(notes.begin(), notes.end(), 0.0f,
                           [](float sum, const MelodyNote& note) { return sum + note.beats; });
}

TEST(EndingMusicTest, EachTuneIsBuiltOnceAndPeaksAtExactly085) {
    struct Case {
        std::string name;
        // A plain function pointer, so one loop can call the getter twice and check that the
        // second call returns the same clip object.
        game::SoundCache::ClipPtr (*get)();
    };
    for (const Case& tune :
         {Case{"ending_victory", &EndingMusic::Victory}, Case{"ending_defeat", &EndingMusic::Defeat}}) {
        SCOPED_TRACE(tune.name);
        const game::SoundCache::ClipPtr first = tune.get();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(tune.get(), first);
        EXPECT_EQ(first->Name(), tune.name);
        EXPECT_EQ(first->Frames(), EndingMusic::TuneSamples);
        EXPECT_EQ(first->SampleRate(), 22050);
        EXPECT_FLOAT_EQ(Peak(first->Samples()), 0.85f);
    }
}

TEST(EndingMusicTest, VictoryMelodyKeepsItsCountLengthOpeningAndEnding) {
    const std::span<const MelodyNote> melody = EndingMusic::VictoryMelody();
    ASSERT_EQ(melody.size(), 17u);
    EXPECT_FLOAT_EQ(Beats(melody), 13.5f);
    // Pairs of MIDI number and beats: three short G4, a long C5, then E5, 3.5 beats in all.
    const std::vector<std::pair<int, float>> opening{{67, 0.5f}, {67, 0.5f}, {67, 0.5f}, {72, 1.5f}, {76, 0.5f}};
    for (std::size_t i = 0; i < opening.size(); ++i) {
        EXPECT_EQ(melody[i].midi, opening[i].first) << i;
        EXPECT_FLOAT_EQ(melody[i].beats, opening[i].second) << i;
    }
    EXPECT_EQ(melody.back().midi, 72);
    EXPECT_FLOAT_EQ(melody.back().beats, 3.0f);
}

TEST(EndingMusicTest, DefeatMelodyFallsFromE5ToA4HoldingTheLastNote) {
    const std::span<const MelodyNote> melody = EndingMusic::DefeatMelody();
    ASSERT_EQ(melody.size(), 8u);
    // Seven notes of one beat and a last one of three.
    EXPECT_FLOAT_EQ(Beats(melody), 10.0f);
    EXPECT_EQ(melody[0].midi, 76);
    EXPECT_EQ(melody[1].midi, 74);
    EXPECT_EQ(melody[2].midi, 72);
    EXPECT_EQ(melody[6].midi, 68);
    EXPECT_EQ(melody[7].midi, 69);
    for (std::size_t i = 0; i + 1 < melody.size(); ++i) EXPECT_FLOAT_EQ(melody[i].beats, 1.0f) << i;
    EXPECT_FLOAT_EQ(melody.back().beats, 3.0f);
}

TEST(EndingMusicTest, OscillatorsFollowTheirWaveOverAWrappedPhase) {
    struct Case {
        Wave wave;
        double phase;
        double expected;
    };
    // One period runs from 0 to 1. The exact edges 0.5 and 0.25 already belong to the low part of
    // the pulse waves. Phases outside wrap first: 3.75 acts as 0.75, the sine's trough, and -0.9
    // as 0.1.
    const std::vector<Case> cases{
        {Wave::Square, 0.49, 1.0},   {Wave::Square, 0.5, -1.0},  {Wave::Pulse25, 0.24, 1.0},
        {Wave::Pulse25, 0.25, -1.0}, {Wave::Triangle, 0.0, 1.0}, {Wave::Triangle, 0.5, -1.0},
        {Wave::Triangle, 0.25, 0.0}, {Wave::Sine, 0.25, 1.0},    {Wave::Sine, 3.75, -1.0},
        {Wave::Pulse25, -0.9, 1.0},
    };
    for (const Case& item : cases) {
        EXPECT_NEAR(EndingMusic::Osc(item.wave, item.phase), item.expected, 1e-9)
            << static_cast<int>(item.wave) << " at " << item.phase;
    }
    EXPECT_DOUBLE_EQ(EndingMusic::Hz(69), 440.0);
    // Twelve semitones above A4 doubles the frequency.
    EXPECT_DOUBLE_EQ(EndingMusic::Hz(81), 880.0);
}

TEST(EndingMusicTest, NoteWithoutAttackStartsAtFullLevelAndOneWithAttackFromSilence) {
    std::vector<float> direct(100, 0.0f);
    EndingMusic::Note(direct, 0, 0.5, 69, Wave::Square, 0.4, 0, 0.1, 0.5, 0.1, 0);
    // With no attack the envelope starts at the full 0.4, and a square wave is at +1 at phase 0,
    // so the first sample is exactly the volume.
    EXPECT_FLOAT_EQ(direct[0], 0.4f);

    std::vector<float> ramped(100, 0.0f);
    EndingMusic::Note(ramped, 0, 0.5, 69, Wave::Square, 0.4, 0.01, 0.1, 0.5, 0.1, 0);
    EXPECT_EQ(ramped[0], 0.0f);
    // Sample 22 is 22 / 22050 = 0.998 ms in. A period at 440 Hz has about 50 samples, so the wave
    // is still in its high half and the sample shows the envelope alone.
    EXPECT_NEAR(ramped[22], 0.4f * 0.1f, 1e-4f);  // a tenth into its 10 ms attack
}

TEST(EndingMusicTest, ReleasePastTheEndIsCutNotWrappedAndRestsAddNothing) {
    std::vector<float> buf(1000, 0.0f);
    // Starting half a sample past 900 keeps rounding errors from moving the start to 899. The 2 s
    // release would need 44100 samples, far more than the buffer has left.
    EndingMusic::Note(buf, 900.5 / 22050.0, 0.2, 69, Wave::Triangle, 0.5, 0, 0.1, 0.5, 2.0, 0);
    EXPECT_EQ(buf.size(), 1000u);
    // Anything wrapped round from the end would show up in these samples.
    EXPECT_EQ(Peak(std::span(buf).first(900)), 0.0f);
    EXPECT_GT(Peak(std::span(buf).subspan(900)), 0.2f);

    std::vector<float> silent(1000, 0.0f);
    // MIDI number 0 is a rest, and the next call has a negative length. Both go into the same
    // buffer, which must stay at zero.
    EndingMusic::Note(silent, 0, 0.2, 0, Wave::Square, 0.5, 0, 0.1, 0.5, 0.1, 0);
    EndingMusic::Note(silent, 0, -0.5, 69, Wave::Square, 0.5, 0, 0.1, 0.5, 0.1, 0);
    EXPECT_EQ(Peak(silent), 0.0f);
}

}  // namespace
