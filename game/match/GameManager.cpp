#include "game/match/GameManager.hpp"

#include "engine/core/World.hpp"

#include "game/player/PlayerInventoryLinks.hpp"
#include "game/ui/SceneInstance.hpp"

namespace game {

void GameManager::Awake() {
    SceneInstance<GameManager>::Set(*this);
    LinkPlaceables();
}

void GameManager::OnStartServer() { SceneInstance<GameManager>::Set(*this); }

GameManager* GameManager::Instance(const engine::World& world) { return SceneInstance<GameManager>::Get(world); }

Match* GameManager::GetMatch(int matchId) {
    const auto found = matches.find(matchId);
    return found == matches.end() ? nullptr : &found->second;
}

const Match* GameManager::GetMatch(int matchId) const {
    const auto found = matches.find(matchId);
    return found == matches.end() ? nullptr : &found->second;
}

// The bag places objects into the list of the placer's match.
void GameManager::LinkPlaceables() {
    engine::World& world = GetWorld();
    PlayerInventoryLinks::Of(world).placeablesOf =
        [&world](int matchId) -> std::vector<engine::Handle<engine::Object>>* {
        GameManager* manager = Instance(world);
        Match* match = manager ? manager->GetMatch(matchId) : nullptr;
        return match ? &match->placeables : nullptr;
    };
}

}  // namespace game
