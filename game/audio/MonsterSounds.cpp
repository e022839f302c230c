/*
 * Synthesises the monster and chest sounds in code and registers them with GameAudio at start-up.
 * Each builder fills a sample buffer from oscillators, filtered noise and envelopes, then passes
 * it to Make, which clamps it and wraps it as a mono clip. The random generators have fixed seeds,
 * so a given seed yields the same noise sequence each time.
 */
#include "game/audio/MonsterSounds.hpp"

#include "engine/audio/AudioClip.hpp"
#include "engine/core/World.hpp"
#include "engine/math/Random.hpp"

#include "game/audio/GameAudio.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <string_view>

namespace game {

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double TwoPi = 2.0 * Pi;

double Seconds(std::size_t i) { return static_cast<double>(i) / MonsterSounds::Rate; }

// Maps a draw from 0 up to 1 onto -1 up to 1, so the noise is centred on zero.
double Noise(engine::Random& random) { return 2.0 * random.Value01Exclusive() - 1.0; }

double SmoothStep01(double x) {
    const double clamped = std::clamp(x, 0.0, 1.0);
    return clamped * clamped * (3.0 - 2.0 * clamped);
}

std::string Variant(std::string_view name, int seed) { return std::string(name) + "_" + std::to_string(seed); }

engine::Random SeededBy(int factor, int seed) { return engine::Random(static_cast<std::uint64_t>(factor * seed)); }

// Adds a knock falling from 180 to 110 Hz, mixed with noise. It adds to the buffer instead of
// overwriting it, so layers can be stacked.
void AddThump(std::vector<float>& buffer, engine::Random& random) {
    double theta = 0.0;
    double lp = 0.0;
    for (std::size_t i = 0; i < 2646 && i < buffer.size(); ++i) {
        const double t = Seconds(i);
        theta += TwoPi * (180.0 - 70.0 * std::clamp(t / 0.12, 0.0, 1.0)) / MonsterSounds::Rate;
        // A one-pole low-pass: lp moves 30% of the way to each new noise value, which dulls the
        // hiss. A smaller factor dulls it more.
        lp += (Noise(random) - lp) * 0.3;
        buffer[i] += static_cast<float>(std::exp(-t / 0.03) * (0.5 * std::sin(theta) + 0.6 * lp));
    }
}

void AddChime(std::vector<float>& buffer) {
    constexpr std::array<double, 4> Chime{1046.5, 1318.5, 1568, 2093};
    for (std::size_t k = 0; k < Chime.size(); ++k) {
        const double f = Chime[k];
        const double ring = k + 1 == Chime.size() ? 0.35 : 0.22;
        // The notes start at 0.06, 0.13, 0.20 and 0.27 s and ring on to the end of the buffer, so
        // they overlap; the last decays more slowly.
        const auto first = static_cast<std::size_t>((0.06 + 0.07 * static_cast<double>(k)) * MonsterSounds::Rate);
        for (std::size_t i = 0; first + i < buffer.size(); ++i) {
            const double t = Seconds(i);
            // The quieter partial at 2.76 times the pitch dies away first, giving a metallic
            // strike.
            const double bell = std::sin(TwoPi * f * t) + 0.35 * std::exp(-t / 0.08) * std::sin(TwoPi * 2.76 * f * t);
            buffer[first + i] += static_cast<float>(bell * std::min(1.0, t / 0.004) * std::exp(-t / ring) * 0.22);
        }
    }
}

void AddSparkles(std::vector<float>& buffer, engine::Random& random) {
    for (int sparkle = 0; sparkle < 7; ++sparkle) {
        const double u1 = random.Value01Exclusive();
        const double u2 = random.Value01Exclusive();
        // Starts fall between 0.3 and 0.85 s, with pitches from 2600 to 4400 Hz; the loop bound
        // cuts off a sparkle that would run past the buffer.
        const auto first = static_cast<std::size_t>((0.3 + 0.55 * u1) * MonsterSounds::Rate);
        const double f = 2600.0 + 1800.0 * u2;
        for (std::size_t i = 0; i < 1323 && first + i < buffer.size(); ++i) {
            const double t = Seconds(i);
            buffer[first + i] += static_cast<float>(std::sin(TwoPi * f * t) * std::exp(-t / 0.015) * 0.08);
        }
    }
}

// Builds one clip per seed, in the order given.
SoundCache::ClipArray Variants(std::initializer_list<int> seeds, const std::function<SoundCache::ClipPtr(int)>& build) {
    auto clips = std::make_shared<std::vector<SoundCache::ClipPtr>>();
    for (int seed : seeds) clips->push_back(build(seed));
    return clips;
}

}  // namespace

void MonsterSounds::Boot(engine::World& world) {
    if (world.app.IsHeadless()) return;
    GameAudio::Register(world, "bat_screech", Variants({1, 2}, &Screech));
    GameAudio::Register(world, "slime_splat", Variants({1, 2, 3}, &Splat));
    GameAudio::Register(world, "cyclops_growl", Variants({1}, &Growl));
    GameAudio::Register(world, "chest_open", std::make_shared<const std::vector<SoundCache::ClipPtr>>(1, ChestOpen()));
}

SoundCache::ClipPtr MonsterSounds::Make(std::string name, std::vector<float> buffer) {
    // Summed layers can exceed full scale, so samples are limited to -1..1.
    for (float& sample : buffer) sample = std::clamp(sample, -1.0f, 1.0f);
    return engine::audio::AudioClip::FromSamples(std::move(buffer), 1, Rate, std::move(name));
}

SoundCache::ClipPtr MonsterSounds::Screech(int seed) {
    std::vector<float> buffer(7056, 0.0f);
    engine::Random random = SeededBy(31, seed);
    // Seed 1 starts at 3250 Hz and seed 2 at 3500 Hz; both sweep to 1700 Hz in 0.32 s with a 6%
    // wobble.
    const double f0 = 3000.0 + 250.0 * seed;
    double theta = 0.0;
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        const double t = Seconds(i);
        const double f =
            (f0 + (1700.0 - f0) * std::clamp(t / 0.32, 0.0, 1.0)) * (1.0 + 0.06 * std::sin(TwoPi * 38.0 * t));
        theta += TwoPi * f / Rate;
        const double s = std::sin(theta);
        const double x = 0.6 * s + (s >= 0.0 ? 0.15 : -0.15) + 0.08 * Noise(random);
        // The lower bound of zero matters: pow with a negative base and the exponent 1.6 gives
        // NaN.
        const double tail = std::pow(std::max(0.0, 1.0 - t / 0.32), 1.6);
        buffer[i] = static_cast<float>(std::min(1.0, t / 0.015) * tail * x * 0.55);
    }
    return Make(Variant("bat_screech", seed), std::move(buffer));
}

SoundCache::ClipPtr MonsterSounds::Splat(int seed) {
    std::vector<float> buffer(4410, 0.0f);
    engine::Random random = SeededBy(97, seed);
    // Seeds 1 to 3 start at 235, 260 and 285 Hz and sink to 70 Hz; the noise decays faster than
    // the tone.
    const double f0 = 210.0 + 25.0 * seed;
    double theta = 0.0;
    double lp = 0.0;
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        const double t = Seconds(i);
        theta += TwoPi * (f0 + (70.0 - f0) * std::clamp(t / 0.12, 0.0, 1.0)) / Rate;
        lp += (Noise(random) - lp) * 0.25;
        buffer[i] = static_cast<float>(0.7 * std::sin(theta) * std::exp(-t / 0.05) + 0.9 * lp * std::exp(-t / 0.035));
    }
    return Make(Variant("slime_splat", seed), std::move(buffer));
}

SoundCache::ClipPtr MonsterSounds::Growl(int seed) {
    std::vector<float> buffer(19845, 0.0f);
    engine::Random random = SeededBy(13, seed);
    double theta = 0.0;
    double lp = 0.0;
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        const double t = Seconds(i);
        // Progress through the growl, reaching 1 at 0.9 s; pitch, rise and fall all depend on it.
        const double v = t / 0.9;
        theta += TwoPi * (62.0 + 18.0 * v) / Rate;
        // Turns the phase into a sawtooth from -1 to 1, one ramp per 2π.
        const double saw = std::fmod(theta / Pi, 2.0) - 1.0;
        const double tremolo = 0.75 + 0.25 * std::sin(TwoPi * 9.0 * t);
        lp += (Noise(random) - lp) * 0.04;
        const double rise = SmoothStep01(2.5 * v);
        // The rise is complete at v = 0.4; the fall runs from 0.85 to 1, so v = 0.925 gives half
        // volume.
        const double fall = v > 0.85 ? (1.0 - v) / 0.15 : 1.0;
        buffer[i] = static_cast<float>(tremolo * (0.45 * saw + 2.2 * lp) * rise * fall * 0.6);
    }
    return Make(Variant("cyclops_growl", seed), std::move(buffer));
}

SoundCache::ClipPtr MonsterSounds::ChestOpen() {
    std::vector<float> buffer(24255, 0.0f);
    // The thump and the sparkles draw from this one generator in turn, so changing the number of
    // draws in AddThump, or the call order, also changes the sparkles.
    engine::Random random(7);
    AddThump(buffer, random);
    AddChime(buffer);
    AddSparkles(buffer, random);
    return Make("chest_open_reward", std::move(buffer));
}

}  // namespace game
