/*
 * Draws from one 64-bit state that NextU32 advances by a multiply and an add and scrambles into 32
 * bits; the other methods shape those draws into floats, integers and points. Results therefore
 * depend on the order and number of calls as well as on the seed. That number can vary, since
 * RangeInclusive and InsideUnitCircle draw again after a rejection.
 */
#include "engine/math/Random.hpp"

#include <algorithm>
#include <utility>

namespace engine {

namespace {

constexpr std::uint64_t PcgMultiplier = 6364136223846793005ULL;
constexpr float TwoPow24 = 16777216.0f;

std::uint64_t SplitMix64(std::uint64_t& value) {
    value += 0x9E3779B97F4A7C15ULL;
    std::uint64_t mixed = value;
    mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ULL;
    mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBULL;
    return mixed ^ (mixed >> 31);
}

}  // namespace

Random::Random(std::uint64_t seed) {
    std::uint64_t mixer = seed;
    const std::uint64_t initialState = SplitMix64(mixer);
    increment = (SplitMix64(mixer) << 1U) | 1U;  // the stream must be odd
    // state is still 0, so this step sets it to increment; the seed part is then added and the
    // second step mixes both. Reordering these changes the sequences.
    NextU32();
    state += initialState;
    NextU32();
}

std::uint32_t Random::NextU32() {
    const std::uint64_t old = state;
    state = old * PcgMultiplier + increment;
    const auto xorShifted = static_cast<std::uint32_t>(((old >> 18U) ^ old) >> 27U);
    const auto rotation = static_cast<std::uint32_t>(old >> 59U);
    // The mask turns a shift by 32, undefined for a 32-bit value, into a shift by 0 when rotation
    // is 0.
    return (xorShifted >> rotation) | (xorShifted << ((32U - rotation) & 31U));
}

std::uint64_t Random::NextU64() {
    // A statement of its own, because the operands of | may be evaluated in either order.
    const std::uint64_t high = NextU32();
    return (high << 32U) | NextU32();
}

float Random::Value() {
    // 24 bits fit a float exactly, and dividing by 2^24 - 1 lets the top draw reach 1.
    return static_cast<float>(NextU32() >> 8U) / (TwoPow24 - 1.0f);
}

float Random::Value01Exclusive() {
    return static_cast<float>(NextU32() >> 8U) / TwoPow24;
}

float Random::Range(float minInclusive, float maxInclusive) {
    if (minInclusive > maxInclusive) std::swap(minInclusive, maxInclusive);
    const float t = Value();
    // Returned directly, because min + (max - min) may round to something other than max.
    if (t >= 1.0f) return maxInclusive;
    const float value = minInclusive + (maxInclusive - minInclusive) * t;
    return std::clamp(value, minInclusive, maxInclusive);
}

int Random::RangeInclusive(int min, int max) {
    if (min > max) std::swap(min, max);
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min) + 1U;
    // The full int range has 2^32 values, so each raw draw maps to one result.
    if (span > 0xFFFFFFFFULL) return static_cast<int>(static_cast<std::int64_t>(min) + NextU32());
    // Reject the low values that would make some results one draw more likely than others.
    const auto span32 = static_cast<std::uint32_t>(span);
    // Equals 2^32 % span32. For a span of 10 it is 6, so draws 0..5 are redone and a multiple of
    // 10 remains.
    const std::uint32_t threshold = (0U - span32) % span32;
    std::uint32_t draw = NextU32();
    while (draw < threshold) draw = NextU32();
    return static_cast<int>(static_cast<std::int64_t>(min) + draw % span32);
}

int Random::RangeExclusive(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    return RangeInclusive(min, maxExclusive - 1);
}

Vec2 Random::InsideUnitCircle() {
    while (true) {
        const Vec2 point{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (point.SqrLength() <= 1.0f) return point;
    }
}

}  // namespace engine
