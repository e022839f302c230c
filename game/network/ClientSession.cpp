/*
 * Hands out the World's shared login credentials and empties them when a session ends.
 */
#include "game/network/ClientSession.hpp"

#include "engine/core/World.hpp"

namespace game {

ClientSession& ClientSession::Of(engine::World& world) { return world.Service<ClientSession>(); }

void ClientSession::Clear() {
    jwtToken = std::string();
    sessionId = std::string();
}

}  // namespace game
