#include "engine/web/WorldWeb.hpp"

#include "engine/core/World.hpp"

namespace engine::web {

WebClient& WebClientOf(World& world, WebClientDef def) {
    if (WebClient* existing = world.FindService<WebClient>()) return *existing;
    WebClient& client = world.SetService(std::make_unique<WebClient>(std::move(def)));
    world.AddPhaseHandler(Phase::Input, [&client] { client.Poll(); });
    return client;
}

WaitAwaiter Await(WebRequestPtr request) {
    return WaitUntil([request = std::move(request)] { return !request || request->IsDone(); });
}

}  // namespace engine::web
