#pragma once

#include <cstdint>

namespace net {

/// Which of the last 64 counters at or below the highest one have been seen. Unreliable packets
/// may arrive late or out of order but never twice.
class ReplayWindow {
public:
    static constexpr std::uint64_t Size = 64;

    /// True when the counter is new and not too old to tell.
    [[nodiscard]] bool IsFresh(std::uint64_t counter) const;
    /// Records a counter that passed IsFresh and decrypted.
    void Mark(std::uint64_t counter);

private:
    bool hasAny = false;
    std::uint64_t highest = 0;
    std::uint64_t seen = 0;  // bit i: highest - i was seen
};

}  // namespace net
