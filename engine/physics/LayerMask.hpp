#pragma once

#include <cstdint>

namespace engine {

/// A set of physics layers (bit i is layer index i), used to filter queries.
struct LayerMask {
    std::uint32_t bits = 0;

    [[nodiscard]] static constexpr LayerMask All() { return {0xffffffffu}; }
    [[nodiscard]] static constexpr LayerMask Of(int layer) {
        return layer >= 0 && layer < 32 ? LayerMask{1u << layer} : LayerMask{};
    }
    [[nodiscard]] constexpr bool Contains(int layer) const { return (bits & Of(layer).bits) != 0; }
    constexpr LayerMask operator|(LayerMask other) const { return {bits | other.bits}; }
    constexpr bool operator==(const LayerMask&) const = default;
};

}  // namespace engine
