#include "game/player/Player.hpp"

#include "engine/core/World.hpp"

namespace game {

std::vector<Player*> Player::ActivePlayers(const engine::World& world) {
    std::vector<Player*> players = world.FindAll<Player>();
    std::erase_if(players, [](const Player* player) { return !player->IsActiveAndEnabled(); });
    return players;
}

}  // namespace game
