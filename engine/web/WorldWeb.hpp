#pragma once

#include "engine/core/Task.hpp"
#include "engine/web/WebClient.hpp"

namespace engine {
class World;
}

namespace engine::web {

/// The World's web client, made on first use; the World polls it every frame in its input phase.
WebClient& WebClientOf(World& world, WebClientDef def = {});

/// Waits, inside a coroutine, until the request is done (checked once a frame). The caller keeps
/// the request alive (a local of the routine); the wait holds only its address, because GCC 12
/// can destroy temporaries of a co_await expression twice.
[[nodiscard]] WaitAwaiter Await(const WebRequestPtr& request);

}  // namespace engine::web
