/*
 * Ties the network layer's events to the rest of the game: waking, players joining and leaving,
 * and the client's connection coming and going. On the server an accepted connection gets a lobby
 * player, and departures are handed to the SaveThenLogout component on the same object. On the
 * client each event is passed to the login manager and the login screen. The login manager's
 * intentional-disconnect flag decides whether a lost connection counts as a logout or as a
 * failure.
 */
#include "game/network/CustomNetworkManager.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "game/lobby/LobbySpawn.hpp"
#include "game/match/ArenaCamp.hpp"
#include "game/network/ClientSession.hpp"
#include "game/network/GameEncryption.hpp"
#include "game/network/ILoginView.hpp"
#include "game/network/JwtAuthenticator.hpp"
#include "game/network/LoginManager.hpp"
#include "game/network/SaveThenLogout.hpp"
#include "game/pets/PetCompanion.hpp"
#include "game/player/PlayerAccount.hpp"
#include "net/core/NetworkConnection.hpp"
#include "net/core/NetworkServer.hpp"
#include "net/transport/EnetTransport.hpp"

namespace game {
namespace {

constexpr const char* Tag = "net";

}  // namespace

// Order matters: the layer's own wake-up must see the authenticator and the wrapped transport.
void CustomNetworkManager::Awake() {
    FindAuthenticator();
    // Runs before GameEncryption::Wrap, because SetConnectionTimeout recognises the UDP transport
    // by its type and would find the encrypting wrapper afterwards.
    SetConnectionTimeout(ConnectionTimeoutMs);
    sendRate = SendRate;
    GameEncryption::Wrap(this);
    NetworkManager::Awake();
}

void CustomNetworkManager::FindAuthenticator() {
    // An authenticator that is already set stays. Otherwise one on the manager's own object is
    // preferred over one found elsewhere in the World.
    if (authenticator) return;
    authenticator = GetObject().Get<JwtAuthenticator>();
    if (!authenticator) authenticator = GetWorld().FindFirst<JwtAuthenticator>(true);
    if (authenticator) {
        engine::log::Info("auth", "[Auth] JwtAuthenticator eingehängt.");
    } else {
        // The layer then refuses every remote connection: nobody is let in unverified.
        engine::log::Error("auth", "[Auth] Kein JwtAuthenticator gefunden – Verbindungen werden nicht geprüft!");
    }
}

void CustomNetworkManager::SetConnectionTimeout(std::uint32_t milliseconds) {
    // The cast gives null for any other transport, and for no transport at all, so the call then
    // does nothing.
    if (auto* udp = dynamic_cast<net::EnetTransport*>(GetTransport())) udp->SetTimeoutMs(milliseconds);
}

void CustomNetworkManager::OnServerAddPlayer(net::NetworkConnection& connection) { SpawnLobbyPlayer(connection); }

void CustomNetworkManager::SpawnLobbyPlayer(net::NetworkConnection& connection) {
    if (!Server().IsActive()) {
        engine::log::Warn(Tag, "[Server] function 'CustomNetworkManager.SpawnLobbyPlayer' called when server was not active");
        return;
    }
    // Without registered start positions the search for a spot begins at the zero vector.
    const engine::Vec3 baseSpot = HasStartPositions() ? NextStartPosition() : engine::Vec3{};
    const engine::Vec3 spot = LobbySpawn::PickSpot(GetWorld(), baseSpot, nullptr);
    engine::Object* player = GetWorld().Instantiate(playerTemplate, spot);
    // A template that cannot be instantiated leaves the connection without a player object; the
    // connection itself is not closed here.
    if (!player) {
        engine::log::Error(Tag, "no player template name={}", playerTemplate);
        return;
    }
    Server().AddPlayerForConnection(connection, *player);
}

// The login manager and the login screen are looked up at each event; a missing one is skipped.
void CustomNetworkManager::OnClientConnect() {
    NetworkManager::OnClientConnect();
    if (ILoginView* screen = GetWorld().FindFirst<ILoginView>()) {
        screen->HideMessage();
        screen->ShowLobby();
    }
    // Tells the login manager that the game was reached, which ends a running reconnect loop and
    // allows a new one after a later loss.
    if (LoginManager* login = GetWorld().FindFirst<LoginManager>()) login->OnConnectedToGame();
}

void CustomNetworkManager::OnStartClient() {
    ArenaCamp::RegisterClientSpawner(GetWorld());
    PetCompanion::RegisterClientSpawner(GetWorld());
}

void CustomNetworkManager::OnClientDisconnect() {
    engine::log::Info(Tag, "[Net] OnClientDisconnect");
    LoginManager* login = GetWorld().FindFirst<LoginManager>();
    // The flag also holds when the client closes the connection itself after waiting in vain for
    // the server's logout, so that case takes the logout branch too.
    const bool isIntentional = login && login->IntentionalDisconnect();
    NetworkManager::OnClientDisconnect();
    if (isIntentional) {
        engine::log::Info(Tag, "[Logout] Bewusster Disconnect.");
        ClientSession::Of(GetWorld()).Clear();
        login->StopHeartbeat();
        // Cleared once the logout is finished, so that the next loss of a connection is treated as
        // a failure again.
        login->SetIntentionalDisconnect(false);
    } else if (login) {
        login->ConnectionFailed();
    }
    if (ILoginView* screen = GetWorld().FindFirst<ILoginView>()) screen->ShowLogin();
}

void CustomNetworkManager::OnClientError(const std::string& error, const std::string& reason) {
    NetworkManager::OnClientError(error, reason);
    engine::log::Error(Tag, "[Net] Transportfehler: {} ({})", error, reason);
    // May be followed by OnClientDisconnect for the same failure; ConnectionFailed ignores the
    // second report.
    if (LoginManager* login = GetWorld().FindFirst<LoginManager>()) login->ConnectionFailed();
}

}  // namespace game

namespace game {

// The leaving of players lives in the save-then-logout chain next to the manager.
void CustomNetworkManager::StartLogout(net::NetworkConnection* connection, PlayerAccount* account) {
    if (SaveThenLogout* chain = GetObject().Get<SaveThenLogout>()) chain->StartLogout(connection, account);
}

void CustomNetworkManager::OnServerDisconnect(net::NetworkConnection& connection) {
    if (SaveThenLogout* chain = GetObject().Get<SaveThenLogout>()) {
        // With a chain present the base handling is not called from here: the chain takes over the
        // whole departure, since the player's data has to be saved first.
        chain->OnServerDisconnect(connection);
        return;
    }
    NetworkManager::OnServerDisconnect(connection);
}

void CustomNetworkManager::OnApplicationQuit() {
    if (SaveThenLogout* chain = GetObject().Get<SaveThenLogout>()) chain->OnApplicationQuit();
}

}  // namespace game
