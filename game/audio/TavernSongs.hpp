#pragma once

#include "game/audio/SoundCache.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace game {

/// The two lobby songs composed by code: "The Hooded Stranger" (Mystic), a slow minor-key piece of
/// plucked arpeggios, drone and flute, and "Mossy Mug Jig" (Forest), a quicker major-key jig of
/// strummed strings, drum, shaker and flute. Each song is one looping clip of whole bars; every
/// voice writes with wrap-around, so tails past the end sound at the start and the loop has no
/// seam. A song is rendered on its first request and kept for the rest of the process.
class TavernSongs {
public:
    static constexpr int Rate = 22050;
    static constexpr std::size_t MysticSamples = 973728;
    static constexpr std::size_t ForestSamples = 738234;
    /// Eighths in every melody string: eight bars of six.
    static constexpr int MelodyEighths = 48;

    using Chord = std::array<int, 3>;
    static constexpr Chord Dm{50, 53, 57};
    static constexpr Chord Gm{55, 58, 62};
    static constexpr Chord Bb{46, 50, 53};
    static constexpr Chord C{48, 52, 55};
    static constexpr Chord Amaj{45, 49, 52};
    static constexpr Chord G{55, 59, 62};
    static constexpr Chord F{53, 57, 60};
    static constexpr Chord D{50, 54, 57};
    static constexpr Chord Em{52, 55, 59};

    /// One token of a note string: a MIDI note (-1 for a rest) and its length in eighths.
    struct LineNote {
        int note = -1;
        int eighths = 1;
        bool operator==(const LineNote&) const = default;
    };

    [[nodiscard]] static SoundCache::ClipPtr Mystic();
    [[nodiscard]] static SoundCache::ClipPtr Forest();
    /// The flute's note strings, in playing order.
    [[nodiscard]] static const std::array<std::string_view, 3>& MysticMelodies();
    [[nodiscard]] static const std::array<std::string_view, 4>& ForestMelodies();

    [[nodiscard]] static double Hz(int midi);
    /// Adds v at `index` wrapped into the buffer.
    static void Add(std::vector<float>& buf, std::int64_t index, double v);

    /// A plucked string (Karplus-Strong) with a 400-sample fade at its end.
    static void Pluck(std::vector<float>& buf, double start, int midi, double amp, double decay, double dur,
                      std::uint64_t seed);
    /// A breathy flute note with vibrato; rings 0.12 s past `dur`.
    static void Flute(std::vector<float>& buf, double start, double dur, int midi, double amp, std::uint64_t seed);
    /// A soft sine or triangle pad with a 0.25 s attack and a 0.3 s release.
    static void Pad(std::vector<float>& buf, double start, double dur, int midi, double amp, bool triangle);
    static void Drum(std::vector<float>& buf, double start, double amp, std::uint64_t seed);
    static void Shaker(std::vector<float>& buf, double start, double amp, std::uint64_t seed);
    /// A circular two-tap echo, low-passed and mixed back in.
    static void Reverb(std::vector<float>& buf, double delay1, double delay2, double feedback, double mix);
    /// Scales the peak to 0.8 and makes the clip.
    [[nodiscard]] static SoundCache::ClipPtr Finish(std::string name, std::vector<float> buf);

    /// Tokens "note:eighths" separated by spaces; "r" is a rest, a missing length is one eighth.
    [[nodiscard]] static std::vector<LineNote> Line(std::string_view s);
    /// "A4" 69, "Bb4" 70, "F#5" 78; -1 for a name that is no note.
    [[nodiscard]] static int NoteNumber(std::string_view n);
    /// Plays a note string on the flute, each note for 0.92 of its length; every token uses a seed.
    static void PlayLine(std::vector<float>& buf, double startTime, double eighth, const std::vector<LineNote>& line,
                         double amp, std::uint64_t seedBase);

    [[nodiscard]] static SoundCache::ClipPtr MakeMystic();
    [[nodiscard]] static SoundCache::ClipPtr MakeForest();
};

}  // namespace game
