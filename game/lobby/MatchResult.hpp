/*
 * Carries the outcome of one match as plain values and passes them through a stream with a single
 * template.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace game {

/// What the end screen shows after a match.
struct MatchResult {
    bool won = false;
    std::int32_t goldReward = 0;
    std::int32_t placement = 0;
    std::int32_t totalPlayers = 0;
    std::int32_t kills = 0;
    std::int32_t monsterKills = 0;
    std::int32_t damageDealt = 0;
    std::int32_t survivedSeconds = 0;
    std::optional<std::string> killedBy;

    template <class Stream>
    bool Serialize(Stream& stream) {
        // The order here is the stream format, so both ends must share it; the chain stops at the
        // first value that fails.
        return stream.Value(won) && stream.Value(goldReward) && stream.Value(placement) && stream.Value(totalPlayers) &&
               stream.Value(kills) && stream.Value(monsterKills) && stream.Value(damageDealt) &&
               stream.Value(survivedSeconds) && stream.Value(killedBy);
    }
};

}  // namespace game
