#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class Component;
class World;
}  // namespace engine

namespace game {

/// The backend calls that the bag and the equipment share: a load with retries and a save with
/// retries. The log texts differ only by the prefix ("[Inventory]", "[Equipment]") and the noun
/// ("Inventory", "Equipment").
struct ItemBackendCall {
    std::string prefix;
    std::string noun;
    std::string url;
    std::string token;
    std::string sessionId;
};

struct LoadOutcome {
    /// The answer's body; none when every attempt failed (or a 401 ended the load).
    std::optional<std::string> answer;
    /// The component or the player's connection went away while waiting: end quietly.
    bool isAbandoned = false;
};

/// GET with the two credential headers and a 10 s limit, up to `attempts` times with waits of
/// 2, 4, 8 … seconds of game time; a 401 ends at once. After each answer it ends quietly when
/// the component is gone, the connection is gone or the connection has no player object.
engine::Task LoadWithRetries(engine::World* world, ItemBackendCall call, int attempts,
                             engine::Handle<engine::Component> owner, int connectionId,
                             std::shared_ptr<LoadOutcome> outcome);

/// JSON POST of `json` with the credential headers and the server key, up to three attempts one
/// second apart, each with a time limit. `userId` names the user in the log lines.
engine::Task SaveWithRetries(engine::World* world, ItemBackendCall call, std::string json, int userId,
                             std::shared_ptr<bool> isSaved);

}  // namespace game
