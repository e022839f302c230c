/*
 * Keeps a 64-bit map that slides up with the highest counter; Mark relies on IsFresh having
 * returned true, since it does not check the age again.
 */
#include "net/crypto/ReplayWindow.hpp"

namespace net {

bool ReplayWindow::IsFresh(std::uint64_t counter) const {
    if (!hasAny || counter > highest) return true;
    const std::uint64_t age = highest - counter;
    return age < Size && (seen & (std::uint64_t{1} << age)) == 0;
}

void ReplayWindow::Mark(std::uint64_t counter) {
    if (!hasAny) {
        hasAny = true;
        highest = counter;
        seen = 1;
    } else if (counter > highest) {
        const std::uint64_t shift = counter - highest;
        // From 10 to 13, old bits move up three places; shifting by 64 would be undefined.
        seen = shift >= Size ? 1 : (seen << shift) | 1;
        highest = counter;
    } else {
        seen |= std::uint64_t{1} << (highest - counter);
    }
}

}  // namespace net
