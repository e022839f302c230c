#pragma once

#include "game/audio/SoundCache.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace game {

/// The two short tunes that close a match for a player: a bright victory fanfare and a slow,
/// falling defeat tune, synthesised from chiptune voices. Each is built the first time it is asked
/// for and kept for the rest of the process.
class EndingMusic {
public:
    static constexpr int Rate = 22050;
    /// Both tunes: 9.5 s.
    static constexpr std::size_t TuneSamples = 209475;
    static constexpr float VictoryBeat = 0.45454547f;
    static constexpr float DefeatBeat = 0.7894737f;

    enum class Wave { Square = 0, Pulse25 = 1, Triangle = 2, Sine = 3 };

    /// One melody note: a MIDI number and its length in beats.
    struct MelodyNote {
        int midi = 0;
        float beats = 0.0f;
    };

    /// The stored tune, built on the first call.
    [[nodiscard]] static SoundCache::ClipPtr Victory();
    [[nodiscard]] static SoundCache::ClipPtr Defeat();

    [[nodiscard]] static std::span<const MelodyNote> VictoryMelody();
    [[nodiscard]] static std::span<const MelodyNote> DefeatMelody();

    [[nodiscard]] static double Hz(int midi);
    /// One sample of a wave at a phase counted in cycles.
    [[nodiscard]] static double Osc(Wave wave, double phase);
    /// An enveloped note (attack, decay to sustain, release after `dur`); cut at the buffer's end.
    static void Note(std::vector<float>& buf, double start, double dur, int midi, Wave wave, double amp, double attack,
                     double decay, double sustain, double release, double vibrato);
    /// Seeded low-passed noise with an exponential decay (snares, rolls, cymbals).
    static void Noise(std::vector<float>& buf, double start, double dur, double amp, double decay, std::uint64_t seed,
                      double tone);
    /// A 0.18 s kick whose pitch falls from 140 to 45 Hz.
    static void Kick(std::vector<float>& buf, double start, double amp);
    /// Scales the peak to 0.85 and makes the clip.
    [[nodiscard]] static SoundCache::ClipPtr Finish(std::string name, std::vector<float> buf);

    [[nodiscard]] static SoundCache::ClipPtr MakeVictory();
    [[nodiscard]] static SoundCache::ClipPtr MakeDefeat();
};

}  // namespace game
