/*
 * Sends the item requests to the backend and repeats them when they fail. Both routines are
 * coroutines that report through a shared object handed in by the caller. A load is tied to a
 * player and gives up when that player is gone, while a save has no such tie and stops only on
 * success or after its last attempt.
 */
#include "game/player/PlayerInventoryBackend.hpp"

#include "engine/core/Component.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/web/WorldWeb.hpp"

#include "net/core/NetworkConnection.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/network/BackendConfig.hpp"
#include "game/network/DebugSettings.hpp"
#include "engine/web/WorldWeb.hpp"

#include <cmath>

namespace game {
namespace {

constexpr const char* Tag = "inventory";
constexpr int LoadTimeoutSeconds = 10;
constexpr int SaveAttempts = 3;
// No limit is given for the saves; a finite one keeps a logout from hanging on a dead backend.
constexpr int SaveTimeoutSeconds = 10;
constexpr double SaveRetrySeconds = 1.0;

bool IsStillPlaying(engine::World& world, const engine::Handle<engine::Component>& owner, int connectionId) {
    if (!owner) return false;
    // The order matters: the server is asked for the connection only once it is known to be
    // active.
    net::NetworkContext& network = net::NetworkContext::Of(world);
    if (!network.IsServerActive()) return false;
    const net::NetworkConnection* connection = network.Server().FindConnection(connectionId);
    return connection && static_cast<bool>(connection->identity);
}

}  // namespace

// The call data and handles are taken by value because they must survive the waits. The world is a
// plain pointer and has to outlive the coroutine.
engine::Task LoadWithRetries(engine::World* world, ItemBackendCall call, int attempts,
                             engine::Handle<engine::Component> owner, int connectionId,
                             std::shared_ptr<LoadOutcome> outcome) {
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        engine::web::WebRequestPtr request = engine::web::WebClientOf(*world).Get(
            call.url, BackendConfig::SessionHeaders(call.token, call.sessionId), LoadTimeoutSeconds);
        co_await engine::web::Await(request);
        // Checked before the result is read, so even a successful answer is dropped once the
        // player has left.
        if (!IsStillPlaying(*world, owner, connectionId)) {
            outcome->isAbandoned = true;
            co_return;
        }
        if (request->IsSuccess()) {
            outcome->answer = request->Body();
            co_return;
        }
        engine::log::Error(Tag, "{0} GET Fehler (Versuch {1}/{2}): {3} {4}", call.prefix, attempt, attempts,
                           request->Status(), request->Error());
        engine::log::Error(Tag, "{}", request->Body());
        // After a 401 the same token would be refused again, so repeating is pointless. Leaving
        // without an answer and without isAbandoned is how the caller recognises a failed load.
        if (request->Status() == 401 || attempt == attempts) co_return;
        // The wait doubles with the attempt number. With 4 attempts the waits are 2, 4 and 8
        // seconds, 14 in total, and none follows the last attempt.
        co_await engine::Seconds(std::pow(2.0, attempt));
        // Saves a request for a component that vanished during the wait; the connection is checked
        // again after the next answer.
        if (!owner) {
            outcome->isAbandoned = true;
            co_return;
        }
    }
}

// Takes no owner or connection, since a save also runs while the player is leaving. In the worst
// case it lasts about 32 seconds: three requests of 10 seconds and two waits of 1.
engine::Task SaveWithRetries(engine::World* world, ItemBackendCall call, std::string json, int userId,
                             std::shared_ptr<bool> isSaved) {
    for (int attempt = 1; attempt <= SaveAttempts; ++attempt) {
        BackendConfig::Headers headers = BackendConfig::SessionHeaders(call.token, call.sessionId);
        DebugSettings::AddServerKey(headers);
        engine::log::Info(Tag, "{0} Save Versuch {1}/3 für User {2}", call.prefix, attempt, userId);
        engine::web::WebRequestPtr request = engine::web::WebClientOf(*world).PostJson(call.url, json, headers, SaveTimeoutSeconds);
        co_await engine::web::Await(request);
        if (request->IsSuccess()) {
            *isSaved = true;
            engine::log::Info(Tag, "{0} {1} erfolgreich gespeichert für User {2}. Versuch {3}/3", call.prefix,
                              call.noun, userId, attempt);
            co_return;
        }
        engine::log::Error(Tag, "{0} Save HTTP Fehler: Versuch {1}/3, HTTP {2}", call.prefix, attempt,
                           request->Status());
        engine::log::Error(Tag, "{}", request->Error());
        engine::log::Error(Tag, "{}", request->Body());
        // Every failure is retried, a 401 included, and the last one skips the wait.
        if (attempt < SaveAttempts) {
            engine::log::Info(Tag, "{0} Neuer Save-Versuch in 1 Sekunde...", call.prefix);
            co_await engine::Seconds(SaveRetrySeconds);
        }
    }
    // Reached only when no attempt succeeded; isSaved then keeps the value the caller gave it.
    engine::log::Error(Tag, "{0} {1} konnte nach 3 Versuchen nicht gespeichert werden. User {2}", call.prefix,
                       call.noun, userId);
}

}  // namespace game
