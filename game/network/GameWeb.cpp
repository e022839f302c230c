/*
 * Registers the client's polling on first use; the flag prevents a second handler from polling it
 * again.
 */
#include "game/network/GameWeb.hpp"

#include "engine/core/World.hpp"

namespace game {

engine::web::WebClient& GameWeb::Of(engine::World& world) {
    GameWeb& web = world.Service<GameWeb>();
    if (!web.isPolled) {
        web.isPolled = true;
        world.AddPhaseHandler(engine::Phase::Input, [&web] { web.client.Poll(); });
    }
    return web.client;
}

}  // namespace game
