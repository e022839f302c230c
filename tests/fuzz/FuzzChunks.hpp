#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace fuzz {

/// One step of a fuzz input: a kind picked by the harness's own table and the bytes that go with it.
struct Chunk {
    std::uint8_t kind = 0;
    std::span<const std::byte> bytes;
};

/// Splits an input into chunks of [kind][length][bytes]; the last one takes what is left.
inline std::vector<Chunk> SplitChunks(std::span<const std::byte> input) {
    std::vector<Chunk> chunks;
    std::size_t at = 0;
    while (at < input.size()) {
        const auto kind = std::to_integer<std::uint8_t>(input[at++]);
        const std::size_t wanted = at < input.size() ? std::to_integer<std::size_t>(input[at++]) : 0;
        const std::size_t length = std::min(wanted, input.size() - at);
        chunks.push_back({kind, input.subspan(at, length)});
        at += length;
    }
    return chunks;
}

}  // namespace fuzz
