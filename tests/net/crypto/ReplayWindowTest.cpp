/*
 * Checks that a replay window takes a counter once, even out of order, and refuses counters far
 * behind the highest mark.
 */
#include "net/crypto/ReplayWindow.hpp"

#include <gtest/gtest.h>

namespace {

TEST(ReplayWindow, AcceptsLateCountersOnceAndForgetsVeryOldOnes) {
    net::ReplayWindow window;
    for (std::uint64_t counter : {5u, 3u, 70u}) {
        ASSERT_TRUE(window.IsFresh(counter));
        window.Mark(counter);
        EXPECT_FALSE(window.IsFresh(counter));
    }
    EXPECT_TRUE(window.IsFresh(7));    // 63 behind: still tracked, never seen
    EXPECT_FALSE(window.IsFresh(6));   // 64 behind: too old to tell, refused
    EXPECT_FALSE(window.IsFresh(5));
    EXPECT_TRUE(window.IsFresh(69));
    // This jump leaves 70 930 behind, while 999 is one behind and unseen.
    window.Mark(1000);
    EXPECT_FALSE(window.IsFresh(70));
    EXPECT_TRUE(window.IsFresh(999));
}

}  // namespace
