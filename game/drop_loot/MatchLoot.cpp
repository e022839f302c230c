/*
 * Appends an item to the loot list of the match with the given id, and quietly does nothing when
 * no such match is found.
 */
#include "game/drop_loot/MatchLoot.hpp"

#include "engine/core/Object.hpp"

#include "game/match/GameManager.hpp"

namespace game {

void MatchLoot::Track(engine::World& world, int matchId, engine::Object& item) {
    if (matchId < 0) return;
    GameManager* manager = GameManager::Instance(world);
    Match* match = manager ? manager->GetMatch(matchId) : nullptr;
    if (match) match->loot.emplace_back(&item);
}

}  // namespace game
