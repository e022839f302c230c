/*
 * Renders two songs sample by sample into float buffers and hands them out as clips. Note strings
 * pass through Line and NoteNumber to PlayLine, which plays them on Flute, while the bar helpers
 * lay down plucks, pads and percussion from a chord list. The voices mix through Add and may be
 * written in any order, but Reverb has to follow them, and Finish comes last because it scales the
 * finished sum. Buffer sizes, bar lengths and melody starts depend on one another and must change
 * together.
 */
#include "game/audio/TavernSongs.hpp"

#include "engine/audio/AudioClip.hpp"
#include "engine/math/Random.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace game {

namespace {

constexpr double TwoPi = 2.0 * std::numbers::pi;

using Chord = TavernSongs::Chord;

// "The Hooded Stranger", in D minor, eighth 0.23 s. The third string repeats the first six bars
// of the first and closes on the tonic.
constexpr std::array<std::string_view, 3> MysticLines{
    "A4:3 D5:2 E5:1 F5:2 E5:1 D5:3 F5:2 D5:1 Bb4:3 C5:1 D5:2 F5:3 "
    "E5:3 G5:2 E5:1 C5:2 D5:1 E5:3 C#5:3 E5:2 G5:1 A5:6",
    "G5:3 Bb5:2 A5:1 G5:2 F5:1 D5:3 F5:3 A5:2 F5:1 D5:2 E5:1 F5:3 "
    "D5:2 F5:1 Bb5:3 G5:2 E5:1 C5:3 E5:2 C#5:1 E5:3 r:3 A4:3",
    "A4:3 D5:2 E5:1 F5:2 E5:1 D5:3 F5:2 D5:1 Bb4:3 C5:1 D5:2 F5:3 "
    "E5:3 G5:2 E5:1 C5:2 D5:1 E5:3 C#5:2 E5:1 A4:3 D5:6",
};

// "Mossy Mug Jig", in G major, eighth 0.155 s. The first two strings share seven bars, and so do
// the last two.
constexpr std::array<std::string_view, 4> ForestLines{
    "D5 G5 B5 A5:2 G5 B5:2 D6 B5:2 G5 A5:2 F5 C5:2 F5 G5:3 B5:2 A5 "
    "G5:2 E5 C5:2 E5 G5 E5 G5 C6:3 A5:2 F#5 D5:2 F#5 G5:3 D5:3",
    "D5 G5 B5 A5:2 G5 B5:2 D6 B5:2 G5 A5:2 F5 C5:2 F5 G5:3 B5:2 A5 "
    "G5:2 E5 C5:2 E5 G5 E5 G5 C6:3 A5:2 F#5 D5:2 F#5 G5:6",
    "E5:2 G5 B5:2 G5 E5 F#5 G5 B5:3 C6:2 B5 G5:2 E5 F#5:2 A5 D6:2 A5 "
    "B5:2 G5 E5:2 G5 C6:2 G5 E5:3 D5 F#5 A5 D6:2 C6 G5:6",
    "E5:2 G5 B5:2 G5 E5 F#5 G5 B5:3 C6:2 B5 G5:2 E5 F#5:2 A5 D6:2 A5 "
    "B5:2 G5 E5:2 G5 C6:2 G5 E5:3 D5 F#5 A5 D6:2 C6 G5:3 B5 D6:2",
};

std::int64_t StartIndex(double start) { return static_cast<std::int64_t>(std::floor(start * TavernSongs::Rate)); }

double Seconds(std::int64_t i) { return static_cast<double>(i) / TavernSongs::Rate; }

double Fraction(double value) { return value - std::floor(value); }

// Maps [0, 1) to [-1, 1), so the noise is centred on zero.
double Noise(engine::Random& random) { return 2.0 * random.Value01Exclusive() - 1.0; }

std::int64_t Samples(double seconds) { return static_cast<std::int64_t>(std::floor(seconds * TavernSongs::Rate)); }

// One bar of six eighths at 0.23 s. Dm {50, 53, 57} gives the arpeggio 50, 57, 62, 65, 62, 57, its
// first note louder. A pluck lasts 1.8 s against a bar of 1.38 s, so the notes ring into the next
// bar. The seed 7 * k + j differs for every pluck because j stays below 7.
void AddMysticBar(std::vector<float>& buf, int k, const Chord& chord) {
    const double x = 1.38 * k;
    const std::array<int, 6> arpeggio{chord[0], chord[2], chord[0] + 12, chord[1] + 12, chord[0] + 12, chord[2]};
    for (std::size_t j = 0; j < arpeggio.size(); ++j) {
        TavernSongs::Pluck(buf, x + 0.23 * static_cast<double>(j), arpeggio[j], j == 0 ? 0.32 : 0.22, 0.9965, 1.8,
                           static_cast<std::uint64_t>(7 * k) + j);
    }
    // Held for 0.95 of the bar. The 0.3 s release then runs to 1.611 s and overlaps the attack of
    // the next bar's pad.
    TavernSongs::Pad(buf, x, 1.311, chord[0] - 12, 0.16, true);
    // The drums enter at bar 8, which is 11.04 s, together with the flute.
    if (k < 8) return;
    const auto seed = static_cast<std::uint64_t>(k);
    TavernSongs::Drum(buf, x, 0.35, seed);
    TavernSongs::Drum(buf, x + 0.69, 0.18, seed + 100);
}

// One bar of six eighths at 0.155 s: bass notes on eighths 0 and 3 with the drum, chords on
// eighths 2 and 5 with the shaker.
void AddForestBar(std::vector<float>& buf, int k, const Chord& chord) {
    const double x = 0.93 * k;
    const auto seed = static_cast<std::uint64_t>(k);
    TavernSongs::Pluck(buf, x, chord[0] - 12, 0.38, 0.995, 1.0, 3 * seed);
    TavernSongs::Pluck(buf, x + 0.465, chord[2] - 12, 0.3, 0.995, 1.0, 3 * seed + 1);
    // Starting the strings 12 ms apart makes the chord sound strummed rather than struck at once.
    for (int o : {2, 5}) {
        for (std::size_t j = 0; j < chord.size(); ++j) {
            TavernSongs::Pluck(buf, x + 0.155 * o + 0.012 * static_cast<double>(j), chord[j], 0.13, 0.993, 0.6,
                               static_cast<std::uint64_t>(3 * o) + 11 * seed + j);
        }
    }
    TavernSongs::Drum(buf, x, 0.32, seed);
    TavernSongs::Drum(buf, x + 0.465, 0.16, seed + 50);
    TavernSongs::Shaker(buf, x + 0.31, 0.12, seed + 70);
    TavernSongs::Shaker(buf, x + 0.775, 0.12, seed + 90);
}

// Joins the sections in order. A chord's index in the result is its bar number, which sets its
// start time.
std::vector<Chord> Sections(std::initializer_list<std::vector<Chord>> sections) {
    std::vector<Chord> bars;
    for (const auto& section : sections) bars.insert(bars.end(), section.begin(), section.end());
    return bars;
}

}  // namespace

SoundCache::ClipPtr TavernSongs::Mystic() {
    static SoundCache::ClipPtr mystic;
    if (!mystic) mystic = MakeMystic();
    return mystic;
}

SoundCache::ClipPtr TavernSongs::Forest() {
    static SoundCache::ClipPtr forest;
    if (!forest) forest = MakeForest();
    return forest;
}

const std::array<std::string_view, 3>& TavernSongs::MysticMelodies() { return MysticLines; }

const std::array<std::string_view, 4>& TavernSongs::ForestMelodies() { return ForestLines; }

// Equal temperament around note 69 at 440 Hz; twelve semitones lower, 57 gives 220 Hz.
double TavernSongs::Hz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

// The second modulo brings negative indices into range: in a buffer of 10, -3 becomes 7 and 12
// becomes 2. An empty buffer returns early, since the modulo would divide by zero.
void TavernSongs::Add(std::vector<float>& buf, std::int64_t index, double v) {
    const auto n = static_cast<std::int64_t>(buf.size());
    if (n == 0) return;
    buf[static_cast<std::size_t>(((index % n) + n) % n)] += static_cast<float>(v);
}

void TavernSongs::Pluck(std::vector<float>& buf, double start, int midi, double amp, double decay, double dur,
                        std::uint64_t seed) {
    // The length of the noise line sets the pitch: note 69 needs 22050 / 440 = 50.1, so 50
    // samples. At least 2 are kept so that the two averaged neighbours are different samples.
    const auto period = static_cast<std::size_t>(std::max(2.0, std::nearbyint(Rate / Hz(midi))));
    // Mixing in the note number gives two pitches with the same seed different noise.
    engine::Random random(seed + 31 * static_cast<std::uint64_t>(midi));
    std::vector<double> line(period);
    for (double& value : line) value = Noise(random);
    const std::int64_t n = Samples(dur);
    const std::int64_t first = StartIndex(start);
    std::size_t k = 0;
    double lp = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::size_t j = (k + 1) % period;
        // Averaging neighbours wears down the high frequencies on each trip round the line, and a
        // decay just below 1 lets the whole string die away.
        const double v = (line[k] + line[j]) * 0.5 * decay;
        line[k] = v;
        lp += (v - lp) * 0.55;
        // Without this ramp to 1/400 on the last sample, a string still ringing at the end would
        // stop with a click.
        const double fade = i > n - 400 ? static_cast<double>(n - i) / 400.0 : 1.0;
        Add(buf, first + i, lp * amp * fade);
        k = j;
    }
}

// Sums three harmonics and filtered noise under a 35 ms attack and a 0.12 s release that begins at
// dur.
void TavernSongs::Flute(std::vector<float>& buf, double start, double dur, int midi, double amp, std::uint64_t seed) {
    engine::Random random(seed);
    const std::int64_t n = Samples(dur + 0.12);
    const std::int64_t first = StartIndex(start);
    const double hz = Hz(midi);
    double phase = 0.0;
    double lp = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        const double t = Seconds(i);
        double envelope = 1.0;
        if (t < 0.035) {
            envelope = t / 0.035;
        } else if (t >= dur) {
            envelope = std::max(0.0, 1.0 - (t - dur) / 0.12);
        }
        // The note sinks to 0.85 of its level by dur. The floor of 0.2 s slows this for short
        // notes and keeps the divisor above zero.
        const double fall = 1.0 - 0.15 * std::min(1.0, t / std::max(dur, 0.2));
        // Vibrato of 0.6 % starts after 0.18 s, so a single eighth of the jig, 0.1426 s long, has
        // it only in its release.
        const double factor = t > 0.18 ? 1.0 + 0.006 * std::sin(TwoPi * 5.2 * t) : 1.0;
        // The phase is accumulated rather than computed from t, because the frequency varies and
        // the wave has to stay continuous.
        phase += hz * factor / Rate;
        const double tone = 0.85 * (std::sin(TwoPi * phase) + 0.18 * std::sin(2.0 * TwoPi * phase) +
                                    0.05 * std::sin(3.0 * TwoPi * phase));
        lp += (Noise(random) - lp) * 0.3;
        // The breath starts at 0.37 and settles towards 0.12, which gives the note its puff of
        // air.
        const double breath = (0.12 + 0.25 * std::exp(-t / 0.05)) * lp;
        Add(buf, first + i, fall * envelope * (tone + breath) * amp);
    }
}

void TavernSongs::Pad(std::vector<float>& buf, double start, double dur, int midi, double amp, bool triangle) {
    const std::int64_t n = Samples(dur + 0.3);
    const std::int64_t first = StartIndex(start);
    const double hz = Hz(midi);
    double phase = 0.0;
    for (std::int64_t i = 0; i < n; ++i) {
        const double t = Seconds(i);
        const double release = t < dur ? 1.0 : std::max(0.0, 1.0 - (t - dur) / 0.3);
        phase += hz / Rate;
        const double p = Fraction(phase);
        // The triangle runs from 1 at p = 0 through -1 at p = 0.5 and back. It starts at its peak,
        // so the attack rising from zero is what prevents a click.
        const double wave = triangle ? std::fabs(p - 0.5) * 4.0 - 1.0 : std::sin(TwoPi * p);
        Add(buf, first + i, std::min(1.0, 4.0 * t) * release * wave * amp);
    }
}

// A sine gliding from 120 to 60 Hz in 0.15 s, plus a short burst of dull noise. The 7718 samples
// are 0.35 s, by which time the slower decay has fallen to about 4 %.
void TavernSongs::Drum(std::vector<float>& buf, double start, double amp, std::uint64_t seed) {
    engine::Random random(seed);
    const std::int64_t first = StartIndex(start);
    double phase = 0.0;
    double lp = 0.0;
    for (std::int64_t i = 0; i < 7718; ++i) {
        const double t = Seconds(i);
        phase += (120.0 - 60.0 * std::clamp(t / 0.15, 0.0, 1.0)) / Rate;
        lp += (Noise(random) - lp) * 0.08;
        Add(buf, first + i, (std::exp(-t / 0.11) * std::sin(TwoPi * phase) + 0.8 * std::exp(-t / 0.03) * lp) * amp);
    }
}

void TavernSongs::Shaker(std::vector<float>& buf, double start, double amp, std::uint64_t seed) {
    engine::Random random(seed);
    const std::int64_t first = StartIndex(start);
    double h = 0.0;
    double previous = 0.0;
    for (std::int64_t i = 0; i < 1985; ++i) {
        const double r = Noise(random);
        // A high-pass filter: it passes changes between samples and lets a steady level fade,
        // leaving the hiss.
        h = (h + r - previous) * 0.85;
        previous = r;
        Add(buf, first + i, std::exp(-Seconds(i) / 0.025) * h * amp);
    }
}

// Each trip through the first tap is scaled by 0.5 * feedback, 0.225 with a feedback of 0.45, so
// the echoes die out. The second tap reads only the dry signal. buf stays untouched until both
// passes are done.
void TavernSongs::Reverb(std::vector<float>& buf, double delay1, double delay2, double feedback, double mix) {
    const auto n = static_cast<std::int64_t>(buf.size());
    if (n == 0) return;
    std::vector<double> wet(buf.size(), 0.0);
    const std::int64_t d1 = Samples(delay1);
    const std::int64_t d2 = Samples(delay2);
    const auto wrap = [n](std::int64_t index) { return static_cast<std::size_t>(((index % n) + n) % n); };
    // In the first pass the opening samples read the end of wet while it is still zero. The second
    // pass finds the tail there, so echoes from the end of the song carry over into its start.
    for (int pass = 0; pass < 2; ++pass) {
        for (std::int64_t k = 0; k < n; ++k) {
            const std::size_t a = wrap(k - d1);
            const std::size_t c = wrap(k - d2);
            wet[static_cast<std::size_t>(k)] = 0.5 * (buf[a] + feedback * wet[a]) + 0.3 * buf[c];
        }
    }
    double lp = 0.0;
    for (std::size_t k = 0; k < buf.size(); ++k) {
        lp += (wet[k] - lp) * 0.35;
        buf[k] += static_cast<float>(lp * mix);
    }
}

SoundCache::ClipPtr TavernSongs::Finish(std::string name, std::vector<float> buf) {
    // The floor keeps a silent buffer from dividing by zero. A peak of 2.0 brings a sample of 0.5
    // to 0.2.
    float peak = 0.001f;
    for (float sample : buf) peak = std::max(peak, std::fabs(sample));
    for (float& sample : buf) sample = std::clamp(sample * 0.8f / peak, -1.0f, 1.0f);
    return engine::audio::AudioClip::FromSamples(std::move(buf), 1, Rate, std::move(name));
}

// "A4:3 D5" becomes {69, 3} and {62 + 12, 1}. Repeated spaces give empty tokens, which are
// skipped, and a length that is unreadable or below 1 counts as 1.
std::vector<TavernSongs::LineNote> TavernSongs::Line(std::string_view s) {
    std::vector<LineNote> notes;
    std::size_t position = 0;
    while (position < s.size()) {
        const std::size_t end = std::min(s.find(' ', position), s.size());
        const std::string_view token = s.substr(position, end - position);
        position = end + 1;
        if (token.empty()) continue;
        const std::size_t colon = token.find(':');
        const std::string_view name = token.substr(0, colon);
        // An unknown name also gives -1, so it is silent like a rest but keeps its length, and the
        // notes after it stay in time.
        LineNote note{name == "r" ? -1 : NoteNumber(name), 1};
        if (colon != std::string_view::npos) {
            const std::string_view length = token.substr(colon + 1);
            int eighths = 0;
            const auto parsed = std::from_chars(length.data(), length.data() + length.size(), eighths);
            if (parsed.ec == std::errc{} && eighths > 0) note.eighths = eighths;
        }
        notes.push_back(note);
    }
    return notes;
}

// Semitones above C plus 12 per octave, with 12 more so that C4 is 60. "C#5" is 0 + 1 + 60 + 12 =
// 73. A missing octave or trailing characters give -1.
int TavernSongs::NoteNumber(std::string_view n) {
    constexpr std::array<int, 7> LetterValues{9, 11, 0, 2, 4, 5, 7};  // A to G
    if (n.empty() || n[0] < 'A' || n[0] > 'G') return -1;
    int value = LetterValues[static_cast<std::size_t>(n[0] - 'A')];
    std::size_t octaveAt = 1;
    if (n.size() > 1 && (n[1] == '#' || n[1] == 'b')) {
        value += n[1] == '#' ? 1 : -1;
        octaveAt = 2;
    }
    int octave = 0;
    const char* begin = n.data() + octaveAt;
    const char* end = n.data() + n.size();
    const auto parsed = std::from_chars(begin, end, octave);
    if (parsed.ec != std::errc{} || parsed.ptr != end) return -1;
    return value + 12 * octave + 12;
}

// A three-eighth note at 0.23 s fills 0.69 s but is held for 0.6348 s; its release then runs
// slightly into the next note.
void TavernSongs::PlayLine(std::vector<float>& buf, double startTime, double eighth, const std::vector<LineNote>& line,
                           double amp, std::uint64_t seedBase) {
    double time = startTime;
    for (const LineNote& note : line) {
        const double length = note.eighths * eighth;
        if (note.note > 0) Flute(buf, time, length * 0.92, note.note, amp, seedBase);
        // Rests advance the seed too, so turning a note into a rest leaves the breath noise of
        // later notes unchanged.
        seedBase += 1;
        time += length;
    }
}

SoundCache::ClipPtr TavernSongs::MakeMystic() {
    std::vector<float> buf(MysticSamples, 0.0f);
    const std::vector<Chord> a{Dm, Dm, Bb, Bb, C, C, Amaj, Amaj};
    const std::vector<Chord> b{Gm, Gm, Dm, Dm, Bb, C, Amaj, Amaj};
    // 32 bars of 1.38 s make 44.16 s, exactly MysticSamples at this rate.
    const std::vector<Chord> bars = Sections({a, a, b, a});
    // A drone under the whole song; its release wraps round and overlaps its own attack at the
    // loop point.
    Pad(buf, 0, 44.16, 38, 0.09, false);
    for (std::size_t k = 0; k < bars.size(); ++k) AddMysticBar(buf, static_cast<int>(k), bars[k]);
    // Bars 8, 16 and 24. A melody of 48 eighths lasts 11.04 s, so each one ends where the next
    // begins.
    const std::array<double, 3> starts{11.04, 22.08, 33.12};
    for (std::size_t m = 0; m < MysticLines.size(); ++m) {
        PlayLine(buf, starts[m], 0.23, Line(MysticLines[m]), 0.2, 100 * (m + 1));
    }
    Reverb(buf, 0.29, 0.47, 0.45, 0.45);
    return Finish("tavern_mystic", std::move(buf));
}

SoundCache::ClipPtr TavernSongs::MakeForest() {
    std::vector<float> buf(ForestSamples, 0.0f);
    const std::vector<Chord> intro{G, G, F, G};
    const std::vector<Chord> a{G, G, F, G, C, C, D, G};
    const std::vector<Chord> b{Em, Em, C, D, Em, C, D, G};
    // Four bars of intro and four sections of eight make 36 bars of 0.93 s, 33.48 s or
    // ForestSamples.
    const std::vector<Chord> bars = Sections({intro, a, a, b, b});
    for (std::size_t k = 0; k < bars.size(); ++k) AddForestBar(buf, static_cast<int>(k), bars[k]);
    // Bars 4, 12, 20 and 28: the flute waits for the intro, then plays one string per section.
    const std::array<double, 4> starts{3.72, 11.16, 18.6, 26.04};
    for (std::size_t m = 0; m < ForestLines.size(); ++m) {
        PlayLine(buf, starts[m], 0.155, Line(ForestLines[m]), 0.24, 1000 * (m + 1));
    }
    Reverb(buf, 0.17, 0.31, 0.3, 0.28);
    return Finish("tavern_forest", std::move(buf));
}

}  // namespace game
