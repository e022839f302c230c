/*
 * Synthesises three looping tracks as mono float samples by laying notes and percussion over one
 * another in one buffer per track. The two match tracks share a path: a Groove table is played bar
 * by bar into a buffer with spare room, the overhang is folded onto the start and the peak is
 * scaled. The waltz has its own bar pattern, melody line and reverb, and ends in the same scaling.
 * Seeds are computed from fixed numbers and the bar, beat or note index, so they don't change
 * between runs.
 */
#include "app/music_render/LobbyTracks.hpp"

#include "game/audio/EndingMusic.hpp"
#include "game/audio/TavernSongs.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace {

using game::EndingMusic;
using game::TavernSongs;
using Wave = EndingMusic::Wave;
using Chord = std::array<int, 3>;

// Must equal the Rate in app/music_render/main.cpp, which goes into the WAV header; if they
// differed, the files would play at the wrong speed and pitch.
constexpr int Rate = 22050;
/// Room for the longest tail (releases, the cymbal) before it is folded onto the start.
constexpr double TailSeconds = 2.0;

void Normalise(std::vector<float>& samples) {
    float peak = 0.001f;
    for (float sample : samples) peak = std::max(peak, std::fabs(sample));
    for (float& sample : samples) sample = std::clamp(sample * 0.8f / peak, -1.0f, 1.0f);
}

/// Adds what rang past `length` samples onto the start and keeps `length` samples.
void FoldTail(std::vector<float>& samples, std::size_t length) {
    // The modulo lets a tail longer than the loop wrap round more than once. The length must not
    // be zero.
    for (std::size_t i = length; i < samples.size(); ++i) samples[(i - length) % length] += samples[i];
    samples.resize(length);
}

// ---- Tavern tune ----

constexpr double WaltzBeat = 0.6;
constexpr double WaltzBar = 3.0 * WaltzBeat;

// A number after the colon is a length in half beats, and a note without one lasts a single half
// beat. Each bar needs six, so the line must add up to 48 to stay with the eight chords.
constexpr std::string_view WaltzMelody =
    "C5:2 F5:2 A5:2 A5:2 G5 F5 D5:2 D5:2 F5:2 Bb5:2 A5 G5 E5:2 C5:2 "
    "C5:2 F5 G5 A5:2 Bb5:2 A5 G5 F5:2 E5:2 G5:2 C6:2 A5:4 r:2";

// Puts the low root, an octave down, on the first beat and the chord on the second and third, the
// "oom-pah-pah" of a waltz. Bars count from 0.
void AddWaltzBar(std::vector<float>& buffer, int bar, const Chord& chord) {
    const double x = WaltzBar * bar;
    const auto seed = static_cast<std::uint64_t>(500 + 5 * bar);
    TavernSongs::Pluck(buffer, x, chord[0] - 12, 0.4, 0.995, 1.2, seed);
    for (int beat = 1; beat <= 2; ++beat) {
        for (std::size_t j = 0; j < chord.size(); ++j) {
            // The 0.01 s per note spreads the chord like a strum: its third note starts 0.02 s
            // after its first.
            TavernSongs::Pluck(buffer, x + beat * WaltzBeat + 0.01 * static_cast<double>(j), chord[j], 0.12, 0.993, 0.5,
                               seed + static_cast<std::uint64_t>(beat) + 11 * j);
        }
    }
    TavernSongs::Pad(buffer, x, WaltzBar - 0.3, chord[0] - 12, 0.08, true);
    TavernSongs::Drum(buffer, x, 0.22, seed);
    TavernSongs::Shaker(buffer, x + WaltzBeat, 0.08, seed + 1);
    TavernSongs::Shaker(buffer, x + 2.0 * WaltzBeat, 0.08, seed + 2);
}

// ---- Match grooves ----

struct Groove {
    std::string_view assetName;
    // Seconds per beat.
    double beat;
    std::array<Chord, 8> chords;  ///< one a bar
    int bassPerBeat;              ///< 2 eighths, 4 sixteenths
    // Spread evenly over the four beats: 2 falls on the first and third beat, 4 on every beat.
    int kicksPerBar;
    int hatsPerBeat;
    // Indexed by 4 * bar + beat, so eight bars of four beats fill all 32 places.
    std::array<int, 32> lead;  ///< one note a beat, 0 for none
    int leadOctave;            ///< added to every lead note
};

// A beat is 0.46875 s, so the 32 beats loop after 15 s.
constexpr Groove MatchGroove{
    "match_music",
    60.0 / 128.0,
    {{{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}, {57, 60, 64}, {53, 57, 60}, {50, 53, 57}, {52, 56, 59}}},
    2,
    2,
    2,
    {69, 0, 72, 71, 69, 0, 64, 0, 65, 0,  69, 72, 74, 72, 69, 0,
     67, 0, 72, 0,  71, 0, 67, 0, 74, 72, 71, 69, 68, 0,  71, 0},
    0,
};

// A beat is 0.4 s, so the loop lasts 12.8 s. Bass, kicks and hats are twice as dense as in
// MatchGroove.
constexpr Groove FinalGroove{
    "match_final",
    60.0 / 150.0,
    {{{50, 53, 57}, {50, 53, 57}, {46, 50, 53}, {48, 52, 55}, {50, 53, 57}, {46, 50, 53}, {48, 52, 55}, {45, 49, 52}}},
    4,
    4,
    4,
    {74, 74, 77, 74, 72, 74, 69, 0,  74, 74, 77, 79, 81, 79, 77, 0,
     70, 72, 74, 77, 72, 74, 76, 79, 77, 76, 74, 72, 73, 0,  76, 0},
    0,
};

// Lays one bar of all voices at its place in the buffer. The bar indexes the chord and lead tables
// unchecked, so it must be 0 to 7.
void AddGrooveBar(std::vector<float>& buffer, const Groove& groove, int bar) {
    const double b = groove.beat;
    const double x = 4.0 * b * bar;
    const Chord& chord = groove.chords[static_cast<std::size_t>(bar)];
    const int bassNotes = 4 * groove.bassPerBeat;
    const double bassStep = b / groove.bassPerBeat;
    for (int i = 0; i < bassNotes; ++i) {
        // Alternates the chord's first and third note, an octave down: 57, 60, 64 gives a bass of
        // 45, 52, 45, 52.
        const int note = chord[static_cast<std::size_t>(i % 2 == 0 ? 0 : 2)] - 12;
        EndingMusic::Note(buffer, x + i * bassStep, bassStep * 0.8, note, Wave::Triangle, 0.26, 0.005, 0.05, 0.7, 0.03,
                          0);
    }
    for (int k = 0; k < groove.kicksPerBar; ++k) EndingMusic::Kick(buffer, x + k * 4.0 * b / groove.kicksPerBar, 0.4);
    // Beats count from 0, so the noise hits fall on the second and fourth beat of the bar.
    for (int beat : {1, 3}) {
        EndingMusic::Noise(buffer, x + beat * b, 0.12, 0.16, 0.05, static_cast<std::uint64_t>(700 + 4 * bar + beat),
                           0.7);
    }
    const int hats = 4 * groove.hatsPerBeat;
    for (int h = 0; h < hats; ++h) {
        // Even hits are louder, which accents the beat. The seed runs on across bars: with 8 hats,
        // bar 0 uses 900 to 907 and bar 1 starts at 908, so no hat repeats another's seed.
        EndingMusic::Noise(buffer, x + h * b / groove.hatsPerBeat, 0.03, h % 2 == 0 ? 0.05 : 0.03, 0.01,
                           static_cast<std::uint64_t>(900 + hats * bar + h), 1.0);
    }
    for (int note : chord)
        EndingMusic::Note(buffer, x, 4.0 * b * 0.9, note, Wave::Pulse25, 0.025, 0.02, 0.3, 0.6, 0.2, 0);
    for (int beat = 0; beat < 4; ++beat) {
        const int lead = groove.lead[static_cast<std::size_t>(4 * bar + beat)];
        // Rests are skipped before leadOctave is added; otherwise an octave shift would turn a 0
        // into a note.
        if (lead <= 0) continue;
        EndingMusic::Note(buffer, x + beat * b, b * 0.85, lead + groove.leadOctave, Wave::Square, 0.1, 0.005, 0.06, 0.7,
                          0.05, 0.005);
    }
}

LobbyTracks::Track RenderGroove(const Groove& groove) {
    // Rounded once for the whole loop, so no error builds up from bar to bar: 15 s at 22050 Hz is
    // 330750 samples.
    const auto length = static_cast<std::size_t>(std::lround(32.0 * groove.beat * Rate));
    std::vector<float> buffer(length + static_cast<std::size_t>(TailSeconds * Rate), 0.0f);
    for (int bar = 0; bar < 8; ++bar) AddGrooveBar(buffer, groove, bar);
    // Folding comes before scaling, because the added tail can raise the peak at the start.
    FoldTail(buffer, length);
    Normalise(buffer);
    return {groove.assetName, std::move(buffer)};
}

}  // namespace

LobbyTracks::Track LobbyTracks::TavernTune() {
    const std::array<Chord, 8> bars{{TavernSongs::F, TavernSongs::Dm, TavernSongs::Bb, TavernSongs::C, TavernSongs::F,
                                     TavernSongs::Bb, TavernSongs::C, TavernSongs::F}};
    // Holds exactly 14.4 s, or 317520 samples. Unlike RenderGroove, it adds no tail room and
    // doesn't use FoldTail.
    std::vector<float> buffer(static_cast<std::size_t>(std::lround(8 * WaltzBar * Rate)), 0.0f);
    for (std::size_t k = 0; k < bars.size(); ++k) AddWaltzBar(buffer, static_cast<int>(k), bars[k]);
    TavernSongs::PlayLine(buffer, 0.0, WaltzBeat / 2.0, TavernSongs::Line(WaltzMelody), 0.2, 5000);
    // Applied to the full mix and before Normalise, so the final peak includes the reverb.
    TavernSongs::Reverb(buffer, 0.23, 0.41, 0.35, 0.35);
    Normalise(buffer);
    return {"tavern_music", std::move(buffer)};
}

LobbyTracks::Track LobbyTracks::MatchMusic() { return RenderGroove(MatchGroove); }

LobbyTracks::Track LobbyTracks::MatchFinal() { return RenderGroove(FinalGroove); }
