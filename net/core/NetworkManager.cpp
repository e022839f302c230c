/*
 * Starts and stops the server and client sides of a world's network context and turns their events
 * into virtual slots that a game can override. Each start subscribes the events before its side
 * listens or connects. A new connection then passes the authenticator, if one is set, before the
 * connect slot runs. From there the default slots bring a player in: the client declares itself
 * ready and asks for a player, and the server sends its objects and spawns the player template.
 * The manager owns the transport, while server and client are looked up through the world.
 */
#include "net/core/NetworkManager.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "net/core/NetworkAuthenticator.hpp"
#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

namespace net {

NetworkManager::NetworkManager() = default;

NetworkManager::~NetworkManager() = default;

void NetworkManager::Awake() {
    // The flag keeps a repeated Awake from adding a second quit callback.
    if (!isQuitSubscribed) {
        GetWorld().quitting.Subscribe(this, [this] { OnApplicationQuit(); });
        isQuitSubscribed = true;
    }
}

void NetworkManager::Start() {
    if (GetWorld().app.isBatchMode && startServerInBatchMode) StartServer();
}

void NetworkManager::OnDestroy() {
    // The quit callback captures this object, so it has to be removed before the object goes.
    GetWorld().quitting.Unsubscribe(this);
    StopHost();
}

NetworkServer& NetworkManager::Server() const { return NetworkContext::Of(GetWorld()).Server(); }

NetworkClient& NetworkManager::Client() const { return NetworkContext::Of(GetWorld()).Client(); }

// Replacing the transport destroys the old one, while the server holds only a plain pointer to the
// one it listens on. Call this only while neither side is using it.
void NetworkManager::SetTransport(std::unique_ptr<Transport> newTransport) { transport = std::move(newTransport); }

void NetworkManager::WrapTransport(const std::function<std::unique_ptr<Transport>(std::unique_ptr<Transport>)>& wrap) {
    // The callback takes ownership of the current transport, which may be null, and whatever it
    // returns becomes the current one.
    transport = wrap(std::move(transport));
}

// ---- Start and stop ----

bool NetworkManager::StartServer() {
    if (Server().IsActive()) return true;
    Server().SetSendRate(sendRate);
    AttachServerEvents();
    // Without a transport the comma expression calls ListenLocal and yields true, so only a
    // refused Listen ends the start here.
    const bool isListening = transport ? Server().Listen(*transport, port) : (Server().ListenLocal(), true);
    if (!isListening) return false;
    if (authenticator) authenticator->OnStartServer();
    OnStartServer();
    return true;
}

bool NetworkManager::StartClient() { return StartClient(networkAddress); }

bool NetworkManager::StartClient(const std::string& address) {
    if (!transport) {
        engine::log::Error("net", "StartClient without a transport");
        return false;
    }
    // Kept even if the connect fails, so that StartClient without an address tries the same one
    // again.
    networkAddress = address;
    AttachClientEvents();
    if (authenticator) authenticator->OnStartClient();
    if (!Client().Connect(*transport, address, port)) return false;
    OnStartClient();
    return true;
}

bool NetworkManager::StartHost() {
    if (!StartServer()) return false;
    AttachClientEvents();
    if (authenticator) authenticator->OnStartClient();
    OnStartClient();
    // Connecting comes last because the connect event must find its subscribers in place and the
    // start slots already run.
    Client().ConnectLocal();
    return true;
}

void NetworkManager::StopServer() {
    if (!Server().IsActive()) return;
    // The stop slots run while the server is still active, so an override can still reach its
    // connections; Shutdown removes them.
    if (authenticator) authenticator->OnStopServer();
    OnStopServer();
    Server().Shutdown();
}

void NetworkManager::StopClient() {
    if (!Client().IsActive()) return;
    if (authenticator) authenticator->OnStopClient();
    OnStopClient();
    Client().Disconnect();
}

void NetworkManager::StopHost() {
    StopClient();
    StopServer();
}

// ---- Events ----

void NetworkManager::AttachServerEvents() {
    NetworkServer& server = Server();
    server.onConnected.Subscribe(this, [this](NetworkConnection& connection) { OnServerConnectInternal(connection); });
    server.onDisconnected.Subscribe(this, [this](NetworkConnection& connection) { OnServerDisconnect(connection); });
    server.onReady.Subscribe(this, [this](NetworkConnection& connection) { OnServerReady(connection); });
    server.onAddPlayer.Subscribe(this, [this](NetworkConnection& connection) {
        // Checked here and not in the slot, so the rule of one player per connection also holds
        // when OnServerAddPlayer is overridden.
        if (connection.identity) {
            engine::log::Warn("net", "connection={} asked for a second player object", connection.ConnectionId());
            return;
        }
        OnServerAddPlayer(connection);
    });
    if (authenticator) {
        // This holds a single target, so a second start replaces it instead of adding another
        // call.
        authenticator->onServerAuthenticated = [this](NetworkConnection& connection) { OnServerConnect(connection); };
    }
}

void NetworkManager::AttachClientEvents() {
    NetworkClient& client = Client();
    client.onConnected.Subscribe(this, [this] { OnClientConnectInternal(); });
    client.onDisconnected.Subscribe(this, [this] { OnClientDisconnect(); });
    client.onError.Subscribe(this, [this](const std::string& error) { OnClientError(error, error); });
    if (authenticator) authenticator->onClientAuthenticated = [this] { OnClientConnect(); };
}

// Without an authenticator nobody is let in unverified: the connection is refused.
void NetworkManager::OnServerConnectInternal(NetworkConnection& connection) {
    // Only the host client may enter without an authenticator. When one is set, the host goes
    // through it like every other connection.
    if (connection.IsHostClient() && !authenticator) {
        connection.isAuthenticated = true;
        OnServerConnect(connection);
        return;
    }
    if (!authenticator) {
        engine::log::Error("net", "connection refused: no authenticator connection={} address={}",
                           connection.ConnectionId(), connection.Address());
        Server().Disconnect(connection);
        return;
    }
    authenticator->OnServerAuthenticate(connection);
}

void NetworkManager::OnClientConnectInternal() {
    if (authenticator) {
        authenticator->OnClientAuthenticate();
        return;
    }
    // This marks only the client's own view; the server decides by the flag on its connection.
    Client().isAuthenticated = true;
    OnClientConnect();
}

void NetworkManager::OnServerConnect(NetworkConnection&) {}

void NetworkManager::OnServerDisconnect(NetworkConnection& connection) { Server().DestroyPlayerForConnection(connection); }

void NetworkManager::OnServerReady(NetworkConnection& connection) { Server().SetClientReady(connection); }

void NetworkManager::OnServerAddPlayer(NetworkConnection& connection) {
    // The start position is taken before Instantiate runs, so a missing template still uses up a
    // turn.
    engine::Object* player = GetWorld().Instantiate(playerTemplate, NextStartPosition());
    if (!player) {
        engine::log::Error("net", "no player template name={}", playerTemplate);
        return;
    }
    Server().AddPlayerForConnection(connection, *player);
}

void NetworkManager::OnClientConnect() {
    // Ready goes before the player request because the server sends its existing objects only once
    // a connection is ready.
    if (!Client().IsReady()) Client().Ready();
    if (autoCreatePlayer) Client().AddPlayer();
}

void NetworkManager::OnClientDisconnect() {}

void NetworkManager::OnClientError(const std::string&, const std::string&) {}

bool NetworkManager::HasStartPositions() const { return !GetWorld().FindAll<NetworkStartPosition>().empty(); }

engine::Vec3 NetworkManager::NextStartPosition() {
    const auto positions = GetWorld().FindAll<NetworkStartPosition>();
    if (positions.empty()) return {};
    // The counter runs on and the remainder picks the place: with three positions, counts 0, 1, 2,
    // 3 give places 0, 1, 2, 0.
    const NetworkStartPosition* picked = positions[nextStartPosition++ % positions.size()];
    return picked->GetObject().Position();
}

void RegisterNetworkTemplate(engine::World& world, const std::string& name, std::function<void(engine::Object&)> build) {
    const std::uint32_t assetId = AssetIdOf(name);
    world.RegisterTemplate(name, [build = std::move(build), assetId](engine::Object& object) {
        build(object);
        // The id is set after the build callback because that callback may be what adds the
        // identity; templates without one are left as built.
        if (NetworkIdentity* identity = object.Get<NetworkIdentity>()) identity->SetAssetId(assetId);
    });
    NetworkContext::Of(world).Client().RegisterTemplate(name);
}

}  // namespace net
