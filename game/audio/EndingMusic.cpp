/*
 * Renders two tunes into float buffers by adding oscillator, noise and kick voices sample by
 * sample, then scales each buffer and wraps it as a clip. Victory() and Defeat() keep the results
 * in function statics; on a miss they call the Make functions, which run the Add helpers over one
 * shared buffer. The voices mix with += and stop at the buffer's end, so they may overlap, and
 * their amplitudes count only relative to each other until Finish scales the peak. The victory
 * melody has to be laid down before the chords and the close, which take their timing from the end
 * time it returns.
 */
#include "game/audio/EndingMusic.hpp"

#include "engine/audio/AudioClip.hpp"
#include "engine/math/Random.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace game {

namespace {

constexpr double TwoPi = 2.0 * std::numbers::pi;

using Wave = EndingMusic::Wave;
using MelodyNote = EndingMusic::MelodyNote;

// Over C C F G F G Am G, two beats a chord, closing on C under the final chord.
constexpr std::array<MelodyNote, 17> VictoryNotes{{
    {67, 0.5f},
    {67, 0.5f},
    {67, 0.5f},
    {72, 1.5f},
    {76, 0.5f},  //
    {74, 0.5f},
    {72, 0.5f},
    {69, 0.5f},
    {72, 1.0f},  //
    {74, 1.0f},
    {71, 0.5f},
    {67, 0.5f},  //
    {69, 0.5f},
    {72, 0.5f},
    {77, 1.0f},
    {74, 0.5f},  //
    {72, 3.0f},
}};

// Over Am F Dm E Am, falling from E5 to A4.
constexpr std::array<MelodyNote, 8> DefeatNotes{{
    {76, 1.0f},
    {74, 1.0f},
    {72, 1.0f},
    {69, 1.0f},
    {74, 1.0f},
    {71, 1.0f},
    {68, 1.0f},
    {69, 3.0f},
}};

struct Chord {
    std::array<int, 3> notes;
};

constexpr std::array<Chord, 8> VictoryChords{{
    {{48, 52, 55}},
    {{48, 52, 55}},
    {{53, 57, 60}},
    {{55, 59, 62}},
    {{53, 57, 60}},
    {{55, 59, 62}},
    {{57, 60, 64}},
    {{55, 59, 62}},
}};

// Holds its notes in a vector because the last defeat chord has four of them. The first note must
// be the bass: AddDefeatChords doubles front() two octaves down, so the list may not be empty.
struct HeldChord {
    std::vector<int> notes;
    double startBeat;
    double beats;
};

// Clamps before the cast, since converting a negative double to an unsigned type is undefined.
std::size_t StartIndex(double start) { return static_cast<std::size_t>(std::max(0.0, start) * EndingMusic::Rate); }

// Level at t seconds into a note. With attack 0.01, decay 0.08 and sustain 0.7, t = 0.05 is
// halfway down the decay and gives 0.85. The notes in these tunes last longer than attack + decay;
// a shorter one would jump from the decay curve into a release already under way. A zero attack or
// decay skips its stage, so neither divides by zero.
double Envelope(double t, double dur, double attack, double decay, double sustain, double release) {
    if (t < attack) return t / attack;
    if (t < attack + decay) return 1.0 + (sustain - 1.0) * std::clamp((t - attack) / decay, 0.0, 1.0);
    if (t < dur) return sustain;
    if (release <= 0.0) return 0.0;
    return sustain * std::max(0.0, 1.0 - (t - dur) / release);
}

void AddVictoryIntro(std::vector<float>& buf, double b) {
    for (int k = 0; k < 8; ++k) {
        EndingMusic::Noise(buf, k * b / 4.0, 0.06, 0.22 + 0.02 * k, 0.03, static_cast<std::uint64_t>(10 + k), 0.6);
    }
    constexpr std::array<int, 4> Arpeggio{60, 64, 67, 72};
    for (std::size_t j = 0; j < Arpeggio.size(); ++j) {
        EndingMusic::Note(buf, static_cast<double>(j) * b / 2.0, 0.20454545, Arpeggio[j], Wave::Pulse25, 0.16, 0.01,
                          0.08, 0.7, 0.08, 0);
    }
}

// Returns the time at which the last note's slot ends: 2 intro beats plus 13.5 melody beats, so
// beat 15.5, or about 7.05 s.
double AddVictoryMelody(std::vector<float>& buf, double b) {
    double time = 2.0 * b;
    for (const MelodyNote& note : VictoryNotes) {
        // A note sounds for 92% of its slot while `time` moves on by the whole slot, which
        // separates repeated pitches.
        const double length = note.beats * b * 0.92;
        const double vibrato = note.beats >= 1.5f ? 0.006 : 0.0;
        EndingMusic::Note(buf, time, length, note.midi, Wave::Square, 0.13, 0.005, 0.06, 0.75, 0.06, vibrato);
        EndingMusic::Note(buf, time, length, note.midi + 12, Wave::Pulse25, 0.035, 0.01, 0.08, 0.7, 0.08, 0);
        time += note.beats * b;
    }
    return time;
}

void AddVictoryChords(std::vector<float>& buf, double b, double end) {
    for (std::size_t k = 0; k < VictoryChords.size(); ++k) {
        const double g = 2.0 * b + 2.0 * static_cast<double>(k) * b;
        // Stops before a chord that would start in the tune's last beat. With `end` at beat 15.5
        // the limit is beat 14.5, so the chord at beat 14 plays and the one at beat 16 does not.
        if (g >= end - b) break;
        const auto& notes = VictoryChords[k].notes;
        // Four bass notes half a beat apart, an octave down; j % 3 brings the root back for the
        // fourth.
        for (std::size_t j = 0; j < 4; ++j) {
            EndingMusic::Note(buf, g + static_cast<double>(j) * b / 2.0, 0.18181819, notes[j % 3] - 12, Wave::Triangle,
                              0.22, 0.01, 0.08, 0.7, 0.08, 0);
        }
        for (int note : notes) EndingMusic::Note(buf, g, 0.8636364, note, Wave::Pulse25, 0.03, 0.02, 0.2, 0.6, 0.08, 0);
        EndingMusic::Kick(buf, g, 0.35);
        // The seed changes with k so that the hits are not identical copies.
        EndingMusic::Noise(buf, g + b, 0.12, 0.18, 0.05, 100 + k, 0.7);
    }
}

void AddVictoryClose(std::vector<float>& buf, double b, double end) {
    // Three beats back from `end` is where the melody's final three-beat note starts, so the
    // closing chord lands with it. The two must change together.
    const double last = end - 3.0 * b;
    for (int note : {48, 60, 64, 67, 72}) {
        const bool isLow = note < 55;
        EndingMusic::Note(buf, last, 1.3636364, note, isLow ? Wave::Triangle : Wave::Pulse25, isLow ? 0.25 : 0.05, 0.02,
                          0.3, 0.6, 0.9, 0);
    }
    // A roll of twelve hits an eighth of a beat apart, growing from 0.08 to 0.168 and leading to
    // the final hit at `end`.
    for (int k = 0; k < 12; ++k) {
        EndingMusic::Noise(buf, last + k * b / 8.0, 0.05, 0.08 + 0.008 * k, 0.03, static_cast<std::uint64_t>(300 + k),
                           0.6);
    }
    EndingMusic::Kick(buf, end, 0.45);
    EndingMusic::Noise(buf, end, 1.2, 0.25, 0.45, 999, 0.9);
}

void AddDefeatMelody(std::vector<float>& buf, double b) {
    double offset = 0.0;
    for (const MelodyNote& note : DefeatNotes) {
        const double start = 0.2 + offset * b;
        const double length = note.beats * b * 0.95;
        EndingMusic::Note(buf, start, length, note.midi, Wave::Triangle, 0.22, 0.03, 0.25, 0.55, 0.35, 0.008);
        EndingMusic::Note(buf, start, length, note.midi, Wave::Pulse25, 0.025, 0.05, 0.3, 0.4, 0.3, 0);
        offset += note.beats;
    }
}

void AddDefeatChords(std::vector<float>& buf, double b) {
    // The chords join without gaps and cover 10 beats, the same total as DefeatNotes. The 0.2 s
    // lead-in below matches the one in AddDefeatMelody and keeps the two parts aligned.
    const std::array<HeldChord, 5> chords{{
        {{57, 60, 64}, 0, 2},
        {{53, 57, 60}, 2, 2},
        {{50, 53, 57}, 4, 1.5},
        {{52, 56, 59}, 5.5, 1.5},
        {{45, 52, 57, 60}, 7, 3},
    }};
    for (const HeldChord& chord : chords) {
        const double start = 0.2 + chord.startBeat * b;
        const double length = chord.beats * b;
        for (int note : chord.notes) {
            EndingMusic::Note(buf, start, length, note - 12, Wave::Sine, 0.12, 0.15, 0.4, 0.6, 0.8, 0);
        }
        EndingMusic::Note(buf, start, length, chord.notes.front() - 24, Wave::Triangle, 0.18, 0.05, 0.5, 0.5, 0.6, 0);
    }
}

}  // namespace

SoundCache::ClipPtr EndingMusic::Victory() {
    static SoundCache::ClipPtr victory;
    // Tests the pointer instead of building in the static's initialiser, so a null result is tried
    // again on the next call.
    if (!victory) victory = MakeVictory();
    return victory;
}

SoundCache::ClipPtr EndingMusic::Defeat() {
    static SoundCache::ClipPtr defeat;
    if (!defeat) defeat = MakeDefeat();
    return defeat;
}

std::span<const MelodyNote> EndingMusic::VictoryMelody() { return VictoryNotes; }

std::span<const MelodyNote> EndingMusic::DefeatMelody() { return DefeatNotes; }

// Equal temperament around MIDI 69 = 440 Hz; twelve steps down, 57 gives 220 Hz.
double EndingMusic::Hz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

double EndingMusic::Osc(Wave wave, double phase) {
    // Subtracting the floor wraps any phase, negative ones too, into 0 to 1.
    const double p = phase - std::floor(phase);
    switch (wave) {
        case Wave::Square:
            return p < 0.5 ? 1.0 : -1.0;
        case Wave::Pulse25:
            return p < 0.25 ? 1.0 : -1.0;
        case Wave::Triangle:
            // Starts at 1, crosses 0 at p = 0.25 and reaches -1 at p = 0.5.
            return std::fabs(p - 0.5) * 4.0 - 1.0;
        default:
            return std::sin(TwoPi * p);
    }
}

void EndingMusic::Note(std::vector<float>& buf, double start, double dur, int midi, Wave wave, double amp,
                       double attack, double decay, double sustain, double release, double vibrato) {
    // Numbers of zero or below make no sound, so they can serve as rests.
    if (midi <= 0) return;
    const double length = std::floor((dur + release) * Rate);
    if (length <= 0.0) return;
    const auto n = static_cast<std::size_t>(length);
    const std::size_t first = StartIndex(start);
    const double hz = Hz(midi);
    double phase = 0.0;
    for (std::size_t i = 0; i < n && first + i < buf.size(); ++i) {
        const double t = static_cast<double>(i) / Rate;
        const double factor = vibrato > 0.0 && t > 0.15 ? 1.0 + vibrato * std::sin(TwoPi * 5.5 * t) : 1.0;
        // The phase is accumulated rather than computed as hz * t, so the vibrato bends the pitch
        // without a jump in the wave. Vibrato sets in after 0.15 s; a depth of 0.006 moves 523 Hz
        // by about 3 Hz each way.
        phase += hz * factor / Rate;
        buf[first + i] +=
            static_cast<float>(Envelope(t, dur, attack, decay, sustain, release) * Osc(wave, phase) * amp);
    }
}

// `decay` must be above zero, since the first sample would otherwise compute 0 / 0. The seed fixes
// the whole sequence, so equal arguments add equal samples.
void EndingMusic::Noise(std::vector<float>& buf, double start, double dur, double amp, double decay, std::uint64_t seed,
                        double tone) {
    engine::Random random(seed);
    const auto n = static_cast<std::size_t>(std::max(0.0, std::floor(dur * Rate)));
    const std::size_t first = StartIndex(start);
    double lp = 0.0;
    for (std::size_t i = 0; i < n && first + i < buf.size(); ++i) {
        const double t = static_cast<double>(i) / Rate;
        // One-pole low-pass: a tone of 1 lets the raw noise through, and smaller values follow it
        // more slowly and sound duller.
        lp += ((2.0 * random.Value01Exclusive() - 1.0) - lp) * tone;
        buf[first + i] += static_cast<float>(std::exp(-t / decay) * lp * amp);
    }
}

void EndingMusic::Kick(std::vector<float>& buf, double start, double amp) {
    const std::size_t first = StartIndex(start);
    double phase = 0.0;
    // 3970 samples are 0.18 s at Rate, the time the pitch takes to fall; by then the level is down
    // to about 5%.
    for (std::size_t i = 0; i < 3970 && first + i < buf.size(); ++i) {
        const double t = static_cast<double>(i) / Rate;
        phase += (140.0 - 95.0 * std::clamp(t / 0.18, 0.0, 1.0)) / Rate;
        buf[first + i] += static_cast<float>(std::exp(-t / 0.06) * std::sin(TwoPi * phase) * amp);
    }
}

SoundCache::ClipPtr EndingMusic::Finish(std::string name, std::vector<float> buf) {
    // The floor keeps a silent buffer from dividing by zero.
    float peak = 0.001f;
    for (float sample : buf) peak = std::max(peak, std::fabs(sample));
    for (float& sample : buf) sample = std::clamp(sample * 0.85f / peak, -1.0f, 1.0f);
    return engine::audio::AudioClip::FromSamples(std::move(buf), 1, Rate, std::move(name));
}

SoundCache::ClipPtr EndingMusic::MakeVictory() {
    std::vector<float> buf(TuneSamples, 0.0f);
    const double b = VictoryBeat;
    AddVictoryIntro(buf, b);
    const double end = AddVictoryMelody(buf, b);
    AddVictoryChords(buf, b, end);
    AddVictoryClose(buf, b, end);
    return Finish("ending_victory", std::move(buf));
}

SoundCache::ClipPtr EndingMusic::MakeDefeat() {
    std::vector<float> buf(TuneSamples, 0.0f);
    const double b = DefeatBeat;
    AddDefeatMelody(buf, b);
    AddDefeatChords(buf, b);
    Kick(buf, 0.2, 0.25);
    // 0.2 + 7 × DefeatBeat, the start of the last chord and last melody note; a new tempo needs a
    // new value here.
    Kick(buf, 5.726316, 0.2);
    return Finish("ending_defeat", std::move(buf));
}

}  // namespace game
