#pragma once

#include "engine/web/WebClient.hpp"

namespace engine {
class World;
}

namespace game {

/// The World's web client, polled once a frame from the input phase.
class GameWeb {
public:
    [[nodiscard]] static engine::web::WebClient& Of(engine::World& world);

    engine::web::WebClient client;
    bool isPolled = false;
};

}  // namespace game
