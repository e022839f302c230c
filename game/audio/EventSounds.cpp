/*
 * Synthesises short sound effects and registers them by name for GameAudio to play. Boot runs the
 * builders once; each allocates a zeroed buffer of fixed length, mixes Tone and Noise voices or a
 * special helper into it, and hands it to Make for levelling and wrapping. The voices add to what
 * is already there, so their order hardly matters, but Make must come last because it measures the
 * finished mix. Seeded builders derive pitches, click times or noise from the seed, and Variants
 * collects their clips under one name.
 */
#include "game/audio/EventSounds.hpp"

#include "engine/audio/AudioClip.hpp"
#include "engine/core/World.hpp"
#include "engine/math/Random.hpp"

#include "game/audio/GameAudio.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string_view>

namespace game {

namespace {

constexpr double TwoPi = 2.0 * std::numbers::pi;

// Has no clamp, so `start` must not be negative: the cast to an unsigned type would be undefined.
std::size_t StartIndex(float start) { return static_cast<std::size_t>(static_cast<double>(start) * EventSounds::Rate); }

double Seconds(std::size_t i) { return static_cast<double>(i) / EventSounds::Rate; }

double Fraction(double value) { return value - std::floor(value); }

// Eases with zero slope at both ends, so a pitch glide built on it meets a held pitch without a
// corner; 0.25 gives about 0.156.
double SmoothStep01(double x) {
    const double clamped = std::clamp(x, 0.0, 1.0);
    return clamped * clamped * (3.0 - 2.0 * clamped);
}

// Names the single clip, such as "monster_rise_2"; the cache entry is registered under the name
// without the suffix.
std::string Variant(std::string_view name, int seed) { return std::string(name) + "_" + std::to_string(seed); }

void AddShrineChord(std::vector<float>& buffer) {
    constexpr std::array<double, 4> Chord{523, 659, 784, 1046};
    // The notes enter 0.06 s apart and each rings to the end of the buffer, so the caller's buffer
    // size sets their length.
    for (std::size_t k = 0; k < Chord.size(); ++k) {
        const auto first = static_cast<std::size_t>(0.06 * static_cast<double>(k) * EventSounds::Rate);
        for (std::size_t i = 0; first + i < buffer.size(); ++i) {
            const double t = Seconds(i);
            // The factor multiplies elapsed time inside the sine, so the wobble widens as a note
            // rings: for 523 Hz the phase swings by about 0.2 cycles at 0.1 s and 2 cycles at 1 s.
            const double shimmer = 1.0 + 0.004 * std::sin(TwoPi * 5.0 * t);
            buffer[first + i] += static_cast<float>(std::exp(-t / 0.7) * std::min(1.0, 4.0 * t) *
                                                    std::sin(TwoPi * Chord[k] * t * shimmer) * 0.22);
        }
    }
}

// Pitch in Hz: a rise from 230 to 470 in 0.6 s, a hold until 1.7 s, then a fall to 300 at 2.6 s.
// The pieces meet at 470, so changing one value means changing its neighbour.
double HowlBase(double t) {
    if (t < 0.6) return 230.0 + 240.0 * SmoothStep01(t / 0.6);
    if (t < 1.7) return 470.0;
    return 470.0 - 170.0 * SmoothStep01((t - 1.7) / 0.9);
}

void AddHowl(std::vector<float>& buffer) {
    double phase = 0.0;
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        const double t = Seconds(i);
        // The vibrato of up to 6 Hz fades in between 0.5 s and 1.5 s.
        const double f = HowlBase(t) + 6.0 * std::sin(34.0 * t) * std::clamp(t - 0.5, 0.0, 1.0);
        phase += f / EventSounds::Rate;
        // All three partials read one running phase, which keeps the harmonics locked to the
        // fundamental while the pitch moves.
        const double voice =
            std::sin(TwoPi * phase) + 0.35 * std::sin(2.0 * TwoPi * phase) + 0.12 * std::sin(3.0 * TwoPi * phase);
        // Fades in over 0.25 s and out from 1.7 s to 2.6 s, the same span as the pitch fall.
        buffer[i] += static_cast<float>(std::min(1.0, 4.0 * t) * std::clamp((2.6 - t) / 0.9, 0.0, 1.0) * voice);
    }
}

SoundCache::ClipArray Variants(std::initializer_list<int> seeds, const std::function<SoundCache::ClipPtr(int)>& build) {
    auto clips = std::make_shared<std::vector<SoundCache::ClipPtr>>();
    for (int seed : seeds) clips->push_back(build(seed));
    return clips;
}

// Registration takes a list of clips, so a sound without variants is wrapped as a list of one.
SoundCache::ClipArray One(SoundCache::ClipPtr clip) {
    return std::make_shared<const std::vector<SoundCache::ClipPtr>>(1, std::move(clip));
}

}  // namespace

void EventSounds::Boot(engine::World& world) {
    // Returns before any builder runs, because the arguments below synthesise their clips as they
    // are evaluated.
    if (world.app.IsHeadless()) return;
    GameAudio::Register(world, "event_alert", One(EventAlert()));
    GameAudio::Register(world, "monster_rise", Variants({1, 2}, &MonsterRise));
    GameAudio::Register(world, "treasure_jingle", Variants({1, 2, 3}, &Jingle));
    GameAudio::Register(world, "treasure_escape", One(TreasureEscape()));
    GameAudio::Register(world, "firefly_bloom", One(FireflyBloom()));
    GameAudio::Register(world, "fog_whoosh", One(FogWhoosh()));
    GameAudio::Register(world, "wolf_howl", One(WolfHowl()));
    GameAudio::Register(world, "craft_done", One(CraftDone()));
    GameAudio::Register(world, "shrine_bless", One(ShrineBless()));
    GameAudio::Register(world, "ward_block", Variants({1, 2}, &WardBlock));
    GameAudio::Register(world, "fire_out", One(FireOut()));
}

void EventSounds::Tone(std::vector<float>& buffer, float start, float dur, float f0, float f1, float amp, float decay,
                       bool square, float partial) {
    const double length = static_cast<double>(dur) * Rate;
    // Also protects the division by `dur` in the loop.
    if (length <= 0.0) return;
    const std::size_t first = StartIndex(start);
    double phase = 0.0;
    for (std::size_t i = 0; static_cast<double>(i) < length && first + i < buffer.size(); ++i) {
        const double t = Seconds(i);
        // Sums the momentary frequency into a phase, which keeps the wave continuous during a
        // glide; computing f * t with a changing f would bend the pitch wrongly.
        phase += (f0 + (f1 - f0) * std::clamp(t / dur, 0.0, 1.0)) / Rate;
        double wave = square ? (Fraction(phase) < 0.5 ? 1.0 : -1.0) : std::sin(TwoPi * Fraction(phase));
        // Uses the unwrapped phase on purpose: 2.76 is not a whole number, so wrapping at each
        // cycle would make the overtone jump. It dies away with a 0.05 s time constant, leaving
        // the plain tone.
        if (partial > 0.0f) wave += partial * std::sin(TwoPi * 2.76 * phase) * std::exp(-t / 0.05);
        buffer[first + i] += static_cast<float>(std::exp(-t / decay) * std::min(1.0, t / 0.004) * wave * amp);
    }
}

void EventSounds::Noise(std::vector<float>& buffer, float start, float dur, float amp, float lowpass, float attack,
                        float decay, std::uint64_t seed, bool highpass) {
    engine::Random random(seed);
    const double length = static_cast<double>(dur) * Rate;
    if (length <= 0.0) return;
    const std::size_t first = StartIndex(start);
    double lp = 0.0;
    double hp = 0.0;
    double lpPrev = 0.0;
    for (std::size_t i = 0; static_cast<double>(i) < length && first + i < buffer.size(); ++i) {
        const double t = Seconds(i);
        const double r = 2.0 * random.Value01Exclusive() - 1.0;
        lp += (r - lp) * lowpass;
        // The high-pass works on the low-pass output, from the change since the last sample plus
        // its own previous output. It therefore needs `hp` and `lpPrev` from the sample before,
        // and they are updated only after `h` has been used.
        const double h = (hp + lp - lpPrev) * 0.7;
        // Stays at 1 until `attack` has passed and decays from there. With attack 1.1 and decay
        // 0.6, as in FogWhoosh, the ramp gives half level at 0.55 s and the decay leaves about 37%
        // at 1.7 s.
        const double envelope = std::exp(-std::max(0.0, t - attack) / decay);
        // The 1 ms minimum avoids dividing by a zero attack.
        const double ramp = std::min(1.0, t / std::max(static_cast<double>(attack), 0.001));
        buffer[first + i] += static_cast<float>(ramp * envelope * (highpass ? h : lp) * amp);
        if (highpass) {
            hp = h;
            lpPrev = lp;
        }
    }
}

SoundCache::ClipPtr EventSounds::Make(std::string name, std::vector<float> buffer, float gain) {
    float peak = 0.001f;
    for (float sample : buffer) peak = std::max(peak, std::fabs(sample));
    // With gain 0.7, a peak of 0.5 gives k = 1.26 and ends at 0.63; a peak of 0.1 would need a
    // factor of 7, is held at 4 and ends at 0.36.
    const float k = std::min(gain / peak, 4.0f) * 0.9f;
    for (float& sample : buffer) sample = std::clamp(k * sample, -1.0f, 1.0f);
    return engine::audio::AudioClip::FromSamples(std::move(buffer), 1, Rate, std::move(name));
}

SoundCache::ClipPtr EventSounds::EventAlert() {
    // Buffer lengths are seconds times Rate, here 0.7 s. A voice running past the end is cut, so a
    // longer voice needs a longer buffer.
    std::vector<float> buffer(15435, 0.0f);
    Tone(buffer, 0, 0.22f, 392, 392, 0.5f, 0.25f, true, 0);
    Tone(buffer, 0.2f, 0.45f, 523, 523, 0.5f, 0.35f, true, 0);
    Tone(buffer, 0.2f, 0.45f, 659, 659, 0.18f, 0.3f, false, 0);
    return Make("event_alert", std::move(buffer), 0.7f);
}

SoundCache::ClipPtr EventSounds::MonsterRise(int seed) {
    std::vector<float> buffer(17640, 0.0f);
    const auto unsignedSeed = static_cast<std::uint64_t>(seed);
    Noise(buffer, 0, 0.8f, 1.2f, 0.03f, 0.25f, 0.3f, 7 * unsignedSeed, false);
    Tone(buffer, 0, 0.6f, 70, 50, 0.5f, 0.35f, false, 0);
    engine::Random clicks(unsignedSeed);
    // Nine clicks at random times between 0.25 s and 0.7 s. Their noise seeds run from 63 to 71
    // for seed 1 and from 76 to 84 for seed 2, so the variants share none.
    for (std::uint64_t k = 0; k < 9; ++k) {
        const float u = clicks.Value01Exclusive();
        Noise(buffer, 0.25f + 0.45f * u, 0.05f, 0.5f, 0.5f, 0.001f, 0.012f, 13 * unsignedSeed + k + 50, true);
    }
    return Make(Variant("monster_rise", seed), std::move(buffer), 0.8f);
}

SoundCache::ClipPtr EventSounds::Jingle(int seed) {
    std::vector<float> buffer(5512, 0.0f);
    engine::Random random(3 * static_cast<std::uint64_t>(seed));
    for (int k = 0; k < 3; ++k) {
        // Each ping draws its own pitch between 2400 and 4000 Hz; passing it as both f0 and f1
        // holds it steady.
        const float f = 2400.0f + 1600.0f * random.Value01Exclusive();
        Tone(buffer, 0.045f * static_cast<float>(k), 0.15f, f, f, 0.35f, 0.04f, false, 0.6f);
    }
    return Make(Variant("treasure_jingle", seed), std::move(buffer), 0.6f);
}

SoundCache::ClipPtr EventSounds::TreasureEscape() {
    std::vector<float> buffer(19845, 0.0f);
    Noise(buffer, 0, 0.3f, 1, 0.35f, 0.01f, 0.08f, 5, false);
    constexpr std::array<float, 4> Falling{1568, 1318, 1046, 784};
    for (std::size_t k = 0; k < Falling.size(); ++k) {
        // The notes start 0.1 s apart but last 0.3 s, so they overlap. The last ends at 0.7 s,
        // inside the 0.9 s buffer.
        Tone(buffer, 0.1f + 0.1f * static_cast<float>(k), 0.3f, Falling[k], Falling[k], 0.35f, 0.12f, false, 0.4f);
    }
    return Make("treasure_escape", std::move(buffer), 0.7f);
}

SoundCache::ClipPtr EventSounds::FireflyBloom() {
    std::vector<float> buffer(35280, 0.0f);
    constexpr std::array<float, 6> Rising{784, 988, 1175, 1568, 1976, 2349};
    for (std::size_t k = 0; k < Rising.size(); ++k) {
        Tone(buffer, 0.11f * static_cast<float>(k), 0.9f, Rising[k], Rising[k], 0.25f, 0.35f, false, 0.3f);
    }
    Noise(buffer, 0, 1.4f, 0.15f, 0.9f, 0.3f, 0.5f, 77, true);
    return Make("firefly_bloom", std::move(buffer), 0.6f);
}

SoundCache::ClipPtr EventSounds::FogWhoosh() {
    std::vector<float> buffer(52920, 0.0f);
    // A slow swell that peaks at 1.1 s, with a quieter, brighter layer below peaking at the same
    // moment, 0.2 + 0.9 s.
    Noise(buffer, 0, 2.4f, 1, 0.04f, 1.1f, 0.6f, 21, false);
    Noise(buffer, 0.2f, 2, 0.3f, 0.12f, 0.9f, 0.5f, 22, false);
    return Make("fog_whoosh", std::move(buffer), 0.6f);
}

SoundCache::ClipPtr EventSounds::WolfHowl() {
    // About 2.6 s, the point where AddHowl's fade reaches zero; a shorter buffer would cut the
    // howl off.
    std::vector<float> buffer(57329, 0.0f);
    AddHowl(buffer);
    return Make("wolf_howl", std::move(buffer), 0.8f);
}

SoundCache::ClipPtr EventSounds::CraftDone() {
    std::vector<float> buffer(17640, 0.0f);
    // Two strikes 0.16 s apart, each a bell-like tone with a very short noise click on its onset,
    // followed by three rising sparkles.
    Tone(buffer, 0, 0.25f, 1850, 1800, 0.5f, 0.06f, false, 0.8f);
    Noise(buffer, 0, 0.03f, 0.4f, 0.6f, 0.001f, 0.01f, 3, true);
    Tone(buffer, 0.16f, 0.3f, 2200, 2150, 0.5f, 0.08f, false, 0.8f);
    Noise(buffer, 0.16f, 0.03f, 0.4f, 0.6f, 0.001f, 0.01f, 4, true);
    constexpr std::array<float, 3> Sparkle{2637, 3136, 3951};
    for (std::size_t k = 0; k < Sparkle.size(); ++k) {
        Tone(buffer, 0.32f + 0.07f * static_cast<float>(k), 0.25f, Sparkle[k], Sparkle[k], 0.18f, 0.08f, false, 0);
    }
    return Make("craft_done", std::move(buffer), 0.65f);
}

SoundCache::ClipPtr EventSounds::ShrineBless() {
    std::vector<float> buffer(39690, 0.0f);
    AddShrineChord(buffer);
    Noise(buffer, 0, 1.6f, 0.12f, 0.9f, 0.4f, 0.5f, 99, true);
    return Make("shrine_bless", std::move(buffer), 0.6f);
}

SoundCache::ClipPtr EventSounds::WardBlock(int seed) {
    std::vector<float> buffer(5512, 0.0f);
    // Only this start pitch and the noise seed differ between variants: seed 1 starts at 980 Hz
    // and seed 2 at 1060 Hz, both gliding to 600.
    const float f0 = 900.0f + 80.0f * static_cast<float>(seed);
    Tone(buffer, 0, 0.12f, f0, 600, 0.6f, 0.02f, true, 0);
    Noise(buffer, 0, 0.08f, 0.8f, 0.5f, 0.001f, 0.015f, 11 * static_cast<std::uint64_t>(seed), true);
    Tone(buffer, 0.05f, 0.1f, 650, 500, 0.3f, 0.02f, true, 0);
    return Make(Variant("ward_block", seed), std::move(buffer), 0.6f);
}

SoundCache::ClipPtr EventSounds::FireOut() {
    std::vector<float> buffer(26460, 0.0f);
    // A bright hiss carries the full 1.2 s over a duller burst that ends at half that time.
    Noise(buffer, 0, 1.2f, 1, 0.8f, 0.02f, 0.35f, 13, true);
    Noise(buffer, 0, 0.6f, 0.4f, 0.05f, 0.01f, 0.2f, 14, false);
    return Make("fire_out", std::move(buffer), 0.55f);
}

}  // namespace game
