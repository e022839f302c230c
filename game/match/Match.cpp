/*
 * Answers questions about a match record from its clock values and its player entries, without
 * changing the record.
 */
#include "game/match/Match.hpp"

#include "engine/core/Object.hpp"

#include "game/combat/Health.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/Player.hpp"

#include <algorithm>
#include <cmath>

namespace game {

int Match::SecondsSinceGo(double serverClock) const {
    if (goTime < 0.0) return 0;
    // Fractions are cut, so 12.9 seconds count as 12, and a clock behind the go gives 0.
    return std::max(0, static_cast<int>(std::trunc(serverClock - goTime)));
}

int Match::GetAlivePlayerCount() const {
    return static_cast<int>(std::count_if(players.begin(), players.end(), [](const engine::Handle<LobbyPlayer>& entry) {
        const LobbyPlayer* player = entry.Get();
        // Entries can outlast their objects, so the handle is checked before anything is read
        // through it.
        if (!player || !player->GetObject().Get<Player>()) return false;
        const game::Health* health = player->Health();
        return health && health->IsAlive();
    }));
}

bool Match::Contains(const LobbyPlayer& player) const {
    const engine::Handle<LobbyPlayer> handle(&player);
    return std::find(players.begin(), players.end(), handle) != players.end();
}

}  // namespace game
