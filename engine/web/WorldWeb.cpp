/*
 * Ties a WebClient to a World and lets coroutines wait for its requests.
 */
#include "engine/web/WorldWeb.hpp"

#include "engine/core/World.hpp"

namespace engine::web {

// Only the first call's `def` takes effect; later calls return the existing client unchanged.
WebClient& WebClientOf(World& world, WebClientDef def) {
    if (WebClient* existing = world.FindService<WebClient>()) return *existing;
    WebClient& client = world.SetService(std::make_unique<WebClient>(std::move(def)));
    world.AddPhaseHandler(Phase::Input, [&client] { client.Poll(); });
    return client;
}

WaitAwaiter Await(const WebRequestPtr& request) {
    const WebRequest* waited = request.get();
    // A null request counts as done.
    return WaitUntil([waited] { return !waited || waited->IsDone(); });
}

}  // namespace engine::web
