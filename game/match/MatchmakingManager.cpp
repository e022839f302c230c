#include "game/match/MatchmakingManager.hpp"

#include "game/ui/SceneInstance.hpp"

#include <algorithm>

namespace game {

void MatchmakingManager::Awake() { SceneInstance<MatchmakingManager>::Set(*this); }

MatchmakingManager* MatchmakingManager::Instance(const engine::World& world) {
    return SceneInstance<MatchmakingManager>::Get(world);
}

void MatchmakingManager::CheckSoon() { checkTimer = std::max(checkTimer, SoonTimer); }

}  // namespace game
