/*
 * Tests the synthesis and note-parsing helpers of TavernSongs on small buffers first, then the
 * written melodies, then the two finished clips. Buffers are treated as loops of 22050 samples a
 * second: an index outside one wraps round, so sound that runs over the end is expected at the
 * start. Melodies are compared as parsed tokens, cut by Bars and Tail, rather than as text.
 * Expected audio comes from a lower-level call or from a formula written out in the test.
 */
#include "engine/audio/AudioClip.hpp"
#include "engine/math/Random.hpp"

#include "game/audio/TavernSongs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>
#include <string>
#include <vector>

namespace {

using game::TavernSongs;
using LineNote = TavernSongs::LineNote;

// The largest magnitude, so a negative swing counts like a positive one. An empty span gives 0,
// and the tests use a result of exactly 0 to assert silence.
float Peak(std::span<const float> samples) {
    float peak = 0.0f;
    for (float sample : samples) peak = std::max(peak, std::fabs(sample));
    return peak;
}

int Eighths(const std::vector<LineNote>& line) {
    return std::accumulate(line.begin(), line.end(), 0,
                           [](int sum, const LineNote& note) { return sum + note.eighths; });
}

/// The tokens that fill the first `eighths` of a line; empty when no token ends there.
std::vector<LineNote> Bars(const std::vector<LineNote>& line, int eighths) {
    std::vector<LineNote> head;
    int total = 0;
    for (const LineNote& note : line) {
        // Checked before the token is added, so the head stops exactly at the limit. With A4:3
        // D5:2 the total goes 0, 3, 5: asking for 3 gives the first token, asking for 4 never
        // matches and falls through to the empty result.
        if (total == eighths) return head;
        head.push_back(note);
        total += note.eighths;
    }
    // Reached with a match only when the whole line is exactly that long.
    return total == eighths ? head : std::vector<LineNote>{};
}

// The last `count` tokens, counted in notes and not in eighths; count must not exceed the line's
// size.
std::vector<LineNote> Tail(const std::vector<LineNote>& line, std::size_t count) {
    return {line.end() - static_cast<std::ptrdiff_t>(count), line.end()};
}

TEST(TavernSongsTest, AddWrapsIndicesIntoTheBuffer) {
    struct Case {
        std::int64_t index;
        std::size_t lands;
    };
    // In a buffer of 10, -3 lands on 7, -10 on 0, and 25 goes round twice to land on 5.
    for (const Case item : {Case{3, 3}, Case{10 + 5, 5}, Case{-3, 7}, Case{-10, 0}, Case{25, 5}}) {
        std::vector<float> buf(10, 0.0f);
        TavernSongs::Add(buf, item.index, 0.5);
        EXPECT_EQ(buf[item.lands], 0.5f) << item.index;
        EXPECT_EQ(Peak(buf), 0.5f);
    }
}

TEST(TavernSongsTest, NoteNamesAndTokensParse) {
    struct Case {
        const char* name;
        int note;
    };
    // A flat lowers the note without changing the octave it is counted from: C5 is 72, so Cb5 is
    // 71. Lower case, an unknown letter, a missing octave and trailing characters all give -1, the
    // same value a rest has.
    for (const Case item :
         {Case{"A4", 69}, Case{"Bb4", 70}, Case{"F#5", 78}, Case{"C4", 60}, Case{"D6", 86}, Case{"B3", 59},
          Case{"Cb5", 71}, Case{"a4", -1}, Case{"H4", -1}, Case{"A", -1}, Case{"A#", -1}, Case{"A4x", -1}}) {
        EXPECT_EQ(TavernSongs::NoteNumber(item.name), item.note) << item.name;
    }
    // A token without a length, or with one that can't be read as in Bb4:x, lasts one eighth.
    // Extra spaces are skipped.
    const std::vector<LineNote> expected{{69, 3}, {-1, 2}, {74, 1}, {70, 1}, {78, 6}};
    EXPECT_EQ(TavernSongs::Line("  A4:3 r:2  D5 Bb4:x F#5:6 "), expected);
}

TEST(TavernSongsTest, RestAdvancesTheMelodyAndStillConsumesASeed) {
    std::vector<float> played(22050, 0.0f);
    TavernSongs::PlayLine(played, 0.0, 0.1, TavernSongs::Line("r:2 A4"), 0.3, 5);
    std::vector<float> expected(22050, 0.0f);
    // The rest takes two eighths of 0.1 s, so the note starts at 0.2 s, sample 4410, and sounds
    // for 92% of its own eighth. The rest has used seed 5, which leaves 6 for the note.
    TavernSongs::Flute(expected, 0.2, 0.1 * 0.92, 69, 0.3, 6);
    EXPECT_EQ(played, expected);
    EXPECT_EQ(Peak(std::span(played).first(4410)), 0.0f);
}

TEST(TavernSongsTest, HighPluckKeepsTwoDelayValues) {
    std::vector<float> buf(100, 0.0f);
    const int midi = 140;  // above the Nyquist rate: a period below one sample
    TavernSongs::Pluck(buf, 0, midi, 0.5, 0.99, 0.001, 9);
    engine::Random line(9 + 31 * midi);
    // The draws must come in this order from the same seed as the pluck's, since the expected
    // sample is built from the mean of these two values.
    const double first = 2.0 * line.Value01Exclusive() - 1.0;
    const double second = 2.0 * line.Value01Exclusive() - 1.0;
    EXPECT_NEAR(buf[0], (first + second) * 0.5 * 0.99 * 0.55 * 0.5 * (22.0 / 400.0), 1e-6);
}

TEST(TavernSongsTest, TailsPastTheEndSoundAtTheStart) {
    std::vector<float> buf(22050, 0.0f);
    TavernSongs::Pad(buf, 0.9, 0.2, 57, 0.5, false);  // 0.5 s with its release: 0.4 s wrap round
    EXPECT_GT(Peak(std::span(buf).first(8000)), 0.05f);
    // The wrapped 0.4 s end at sample 8820 and the pad starts at 19845, so the stretch from 8900
    // to 18900 lies between them and must be silent.
    EXPECT_EQ(Peak(std::span(buf).subspan(8900, 10000)), 0.0f);
    EXPECT_GT(std::fabs(buf[19845 + 100]), 0.0f);

    std::vector<float> echoes(22050, 0.0f);
    // The impulse sits 50 samples before the end. An echo 0.1 s, or 2205 samples, later lands on
    // index 2155, the first sample of the window checked below.
    echoes[22000] = 1.0f;
    TavernSongs::Reverb(echoes, 0.1, 0.2, 0.5, 1.0);
    EXPECT_GT(Peak(std::span(echoes).subspan(2205 - 50, 100)), 0.0f);  // the echo of the end, at the start
}

TEST(TavernSongsTest, MelodiesKeepTheirLengthsOpeningsEndingsAndSharedBars) {
    const auto& mystic = TavernSongs::MysticMelodies();
    const auto& forest = TavernSongs::ForestMelodies();
    std::vector<std::vector<LineNote>> lines;
    for (auto text : mystic) lines.push_back(TavernSongs::Line(text));
    for (auto text : forest) lines.push_back(TavernSongs::Line(text));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(Eighths(lines[i]), TavernSongs::MelodyEighths) << i;
        for (const LineNote& note : lines[i]) EXPECT_TRUE(note.note == -1 || note.note >= 60) << i;
    }
    // The positions rely on the order of filling: three mystic melodies first, then the forest
    // ones from index 3.
    const auto& [mystic1, mystic2, mystic3] = std::tie(lines[0], lines[1], lines[2]);
    EXPECT_EQ(Bars(mystic1, 6), TavernSongs::Line("A4:3 D5:2 E5:1"));
    EXPECT_EQ(Tail(mystic1, 1), TavernSongs::Line("A5:6"));
    EXPECT_EQ(Bars(mystic2, 6), TavernSongs::Line("G5:3 Bb5:2 A5:1"));
    EXPECT_EQ(Tail(mystic2, 1), TavernSongs::Line("A4:3"));
    // Bars gives an empty list when no token ends at the limit, and two empty lists would compare
    // equal, so the shared part is first shown to exist.
    ASSERT_FALSE(Bars(mystic1, 36).empty());
    EXPECT_EQ(Bars(mystic3, 36), Bars(mystic1, 36));
    EXPECT_NE(Tail(mystic3, mystic3.size() - Bars(mystic3, 36).size()),
              Tail(mystic1, mystic1.size() - Bars(mystic1, 36).size()));
    EXPECT_EQ(Tail(mystic3, 1), TavernSongs::Line("D5:6"));

    const auto& [forest1, forest2, forest3, forest4] = std::tie(lines[3], lines[4], lines[5], lines[6]);
    EXPECT_EQ(Bars(forest1, 6), TavernSongs::Line("D5 G5 B5 A5:2 G5"));
    ASSERT_FALSE(Bars(forest1, 42).empty());
    EXPECT_EQ(Bars(forest2, 42), Bars(forest1, 42));
    EXPECT_EQ(Tail(forest1, 2), TavernSongs::Line("G5:3 D5:3"));
    EXPECT_EQ(Tail(forest2, 1), TavernSongs::Line("G5:6"));
    EXPECT_EQ(Bars(forest3, 6), TavernSongs::Line("E5:2 G5 B5:2 G5"));
    ASSERT_FALSE(Bars(forest3, 42).empty());
    EXPECT_EQ(Bars(forest4, 42), Bars(forest3, 42));
    EXPECT_EQ(Tail(forest3, 1), TavernSongs::Line("G5:6"));
    EXPECT_EQ(Tail(forest4, 3), TavernSongs::Line("G5:3 B5 D6:2"));
}

TEST(TavernSongsTest, EachSongIsRenderedOnceAsWholeBarsPeakingAt08) {
    struct Case {
        std::string name;
        std::size_t samples;
        game::SoundCache::ClipPtr (*get)();
    };
    for (const Case& song :
         {Case{"tavern_mystic", 973728, &TavernSongs::Mystic}, Case{"tavern_forest", 738234, &TavernSongs::Forest}}) {
        SCOPED_TRACE(song.name);
        const game::SoundCache::ClipPtr clip = song.get();
        ASSERT_NE(clip, nullptr);
        // A second call must hand back the very same clip, not an equal one rendered again.
        EXPECT_EQ(song.get(), clip);
        EXPECT_EQ(clip->Name(), song.name);
        EXPECT_EQ(clip->Frames(), song.samples);
        EXPECT_FLOAT_EQ(Peak(clip->Samples()), 0.8f);
        EXPECT_GT(Peak(clip->Samples().first(100)), 0.0f);  // the tails of the last bar
    }
}

}  // namespace
