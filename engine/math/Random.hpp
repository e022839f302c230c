#pragma once

#include "engine/math/Vector.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

/// Seedable random source with one fixed algorithm, so that the same seed draws the same
/// sequence on every machine and compiler: PCG32 (XSH-RR, 64-bit state, multiplier
/// 6364136223846793005), its state and stream both derived from the seed through splitmix64.
/// Every draw below is built from NextU32 by integer arithmetic only; no standard distribution
/// is used, because their output differs between library implementations.
/// Ranges given the wrong way round (min > max) are swapped.
class Random {
public:
    explicit Random(std::uint64_t seed);

    /// The raw 32-bit output of the generator.
    std::uint32_t NextU32();
    /// Two draws of NextU32, the first in the high half.
    std::uint64_t NextU64();

    /// Uniform in [0, 1]; both ends can be drawn (24-bit steps).
    float Value();
    /// Uniform in [0, 1) (24-bit steps).
    float Value01Exclusive();
    /// Uniform in [minInclusive, maxInclusive]; both ends can be drawn, never outside.
    float Range(float minInclusive, float maxInclusive);
    /// Uniform integer in [min, max] without modulo bias.
    int RangeInclusive(int min, int max);
    /// Uniform integer in [min, maxExclusive); returns min when the range is empty
    /// (maxExclusive <= min).
    int RangeExclusive(int min, int maxExclusive);
    /// Uniform point of the unit disc (boundary included), by rejection from the square.
    Vec2 InsideUnitCircle();

    /// Shuffles by random keys: each element gets one NextU32 key in order, then the elements
    /// are stable-sorted by key (equal keys keep their order).
    template <class T>
    void Shuffle(std::vector<T>& items);

private:
    std::uint64_t state = 0;
    std::uint64_t increment = 0;
};

template <class T>
void Random::Shuffle(std::vector<T>& items) {
    std::vector<std::pair<std::uint32_t, std::size_t>> keys;
    keys.reserve(items.size());
    for (std::size_t index = 0; index < items.size(); ++index) keys.emplace_back(NextU32(), index);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& left, const auto& right) { return left.first < right.first; });
    std::vector<T> shuffled;
    shuffled.reserve(items.size());
    for (const auto& key : keys) shuffled.push_back(std::move(items[key.second]));
    items = std::move(shuffled);
}

}  // namespace engine
