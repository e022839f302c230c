#pragma once

#include "engine/core/Event.hpp"
#include "engine/core/Handle.hpp"
#include "engine/log/RepeatedWarnings.hpp"
#include "net/core/Messages.hpp"
#include "net/core/NetworkConnection.hpp"
#include "net/core/ReceiveQueue.hpp"
#include "net/core/TransformSender.hpp"
#include "net/transport/Transport.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {
class Object;
class World;
}  // namespace engine

namespace net {

class NetworkContext;
class NetworkIdentity;

/// What one connection may cost the server before the others notice. A connection past a
/// limit is dropped with a log line.
struct ServerLimits {
    /// Messages handled per connection and frame; the rest wait, in order, for later frames.
    int messagesPerFrame = 200;
    /// Messages a connection may have waiting behind its budget.
    std::size_t maxWaitingMessages = 2000;
    /// Bytes sent to a connection that it has not received yet.
    std::size_t maxBacklogBytes = 4 * 1024 * 1024;
    /// Connections of one address that are not authenticated yet; a further one is refused.
    std::size_t maxUnauthenticatedPerAddress = 16;
};

/// The server side of a World: connections, message handlers, spawned objects and their state.
/// Driven by the World's network phases once Listen() (or ListenLocal() for a host) succeeded.
class NetworkServer {
public:
    explicit NetworkServer(NetworkContext& context);
    ~NetworkServer();
    NetworkServer(const NetworkServer&) = delete;
    NetworkServer& operator=(const NetworkServer&) = delete;

    /// Starts on the transport (not owned; it must outlive the server). False when it cannot listen.
    [[nodiscard]] bool Listen(Transport& transport, std::uint16_t port);
    /// Starts without a transport: only a host's own client (and bots) connect.
    void ListenLocal();
    void Shutdown();
    [[nodiscard]] bool IsActive() const { return isActive; }
    [[nodiscard]] Transport* GetTransport() const { return transport; }

    /// Send rate of synchronised state, per second (0: every frame); the next send is due at once.
    void SetSendRate(int perSecond) {
        sendIntervalSeconds = perSecond > 0 ? 1.0 / perSecond : 0.0;
        nextSendTime = -1.0;
    }
    void SetLimits(const ServerLimits& newLimits) { limits = newLimits; }
    [[nodiscard]] const ServerLimits& Limits() const { return limits; }

    // Connections
    [[nodiscard]] NetworkConnection* FindConnection(int connectionId) const;
    [[nodiscard]] std::vector<NetworkConnection*> Connections() const;
    /// Visits every connection in id order without collecting them.
    template <class Visit>
    void ForEachConnection(Visit visit) const {
        for (const auto& [id, connection] : connections) visit(*connection);
    }
    NetworkConnection& AddBotConnection();
    /// A bot connection under a negative id of the caller's choosing (unused so far).
    NetworkConnection& AddBotConnection(int connectionId);
    /// Forgets a bot connection without the disconnect handling.
    void RemoveBotConnection(int connectionId);
    NetworkConnection& AddHostConnection();
    /// Closes the connection at the transport; the disconnect handling runs next poll. A bot has
    /// no transport: it is only marked not ready.
    void Disconnect(NetworkConnection& connection);
    /// The handling of a lost connection, run once: raises onDisconnected, then forgets it.
    void RemoveConnection(int connectionId);

    engine::Event<NetworkConnection&> onConnected;
    engine::Event<NetworkConnection&> onDisconnected;
    engine::Event<NetworkConnection&> onReady;
    engine::Event<NetworkConnection&> onAddPlayer;

    // Messages
    template <class Message>
    void RegisterHandler(std::function<void(NetworkConnection&, Message&)> handler, bool requiresAuthentication = true);
    template <class Message>
    void SendToAll(const Message& message, Channel channel = Channel::Reliable, bool onlyReady = true);
    void SendBytesTo(NetworkConnection& connection, std::span<const std::byte> bytes, Channel channel);
    /// The writer messages are framed in before they go out; reused, so nothing may hold on to
    /// its bytes after the send.
    [[nodiscard]] NetworkWriter& SendWriter() { return sendWriter; }

    // Objects
    /// Gives the object a net id and shows it to every ready client. The owner (may be null)
    /// gets authority.
    void Spawn(engine::Object& object, NetworkConnection* owner = nullptr);
    /// Spawns every scene object with an identity (done at start and for objects added later).
    void SpawnSceneObjects();
    /// Destroys the object everywhere.
    void Destroy(engine::Object& object);
    /// Sends the object's destruction to clients (called when an identity goes away on the server).
    void Unspawn(NetworkIdentity& identity);
    void AddPlayerForConnection(NetworkConnection& connection, engine::Object& player);
    /// Sends the connection every spawned object, once: a connection that is ready already
    /// gets nothing more.
    void SetClientReady(NetworkConnection& connection);
    /// Destroys the objects the connection owns and detaches them; the connection stays.
    void DestroyPlayerForConnection(NetworkConnection& connection);
    [[nodiscard]] NetworkIdentity* FindIdentity(std::uint32_t netId) const;
    [[nodiscard]] const std::map<std::uint32_t, engine::Handle<NetworkIdentity>>& Spawned() const { return spawned; }

    // Frame
    void Poll();
    void SendDirtyState();
    [[nodiscard]] double Time() const;

    /// Handles one framed message from a connection (also the host's local path).
    void HandleMessage(NetworkConnection& connection, std::span<const std::byte> bytes, Channel channel);
    void SendSpawn(NetworkIdentity& identity, NetworkConnection& connection);

private:
    using Handler = std::function<void(NetworkConnection&, NetworkReader&)>;
    struct HandlerEntry {
        Handler handler;
        bool requiresAuthentication;
    };

    void HandleTransportEvent(TransportEvent& event);
    void OnTransportConnected(TransportConnectionId transportId);
    void ReceiveData(NetworkConnection& connection, TransportEvent& event);
    void HandleWaitingMessages();
    void DropOverfullBacklogs();
    /// Closes a connection that broke a limit at once and runs its disconnect handling.
    void Drop(NetworkConnection& connection, std::string_view reason);
    [[nodiscard]] std::size_t UnauthenticatedFrom(const std::string& address) const;
    void RegisterBuiltInHandlers();
    void HandleCommand(NetworkConnection& connection, CommandMessage& message);
    void StartOnServer(NetworkIdentity& identity);
    [[nodiscard]] SpawnMessage MakeSpawn(NetworkIdentity& identity, NetworkConnection& connection);
    /// The connections that get state and transforms: ready remote clients.
    void CollectReceivers();
    void SendToReceivers(std::span<const std::byte> bytes, Channel channel);
    void SendEntityStates();
    void SendTransforms();

    NetworkContext& context;
    Transport* transport = nullptr;
    bool isActive = false;
    std::map<int, std::unique_ptr<NetworkConnection>> connections;
    std::unordered_map<TransportConnectionId, int> byTransportId;
    std::unordered_map<std::uint16_t, HandlerEntry> handlers;
    std::map<std::uint32_t, engine::Handle<NetworkIdentity>> spawned;
    int nextConnectionId = 1;
    int nextBotConnectionId = -1;
    std::uint32_t nextNetId = 1;
    ServerLimits limits;
    ReceiveQueue received;
    engine::log::RepeatedWarnings warnings{"net"};
    double sendIntervalSeconds = 1.0 / 50.0;
    double nextSendTime = -1.0;
    double nextTransformTime = -1.0;
    // Reused from send to send, so that a send allocates nothing once they have grown.
    NetworkWriter sendWriter;
    NetworkWriter stateWriter;
    std::vector<NetworkConnection*> receivers;
    TransformSender transforms{[this](std::span<const std::byte> bytes) { SendToReceivers(bytes, Channel::Unreliable); }};
};

template <class Message>
void NetworkServer::RegisterHandler(std::function<void(NetworkConnection&, Message&)> handler,
                                    bool requiresAuthentication) {
    handlers[Message::Id] = HandlerEntry{
        [handler = std::move(handler)](NetworkConnection& connection, NetworkReader& reader) {
            Message message;
            if (!Read(reader, message) || !reader.AtEnd()) {
                reader.Fail();
                return;
            }
            handler(connection, message);
        },
        requiresAuthentication};
}

template <class Message>
void NetworkServer::SendToAll(const Message& message, Channel channel, bool onlyReady) {
    sendWriter.Reset();
    if (!WriteMessage(sendWriter, message)) return;
    for (const auto& [id, connection] : connections) {
        if (onlyReady && !connection->isReady) continue;
        SendBytesTo(*connection, sendWriter.Data(), channel);
    }
}

}  // namespace net
