#pragma once

#include "engine/core/Event.hpp"
#include "engine/core/Handle.hpp"
#include "net/core/Messages.hpp"
#include "net/transport/Transport.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {
class Object;
}

namespace net {

class NetworkContext;
class NetworkIdentity;

/// Builds the client's copy of a spawned object for an asset id; the unspawn handler removes it.
using SpawnHandler = std::function<engine::Object*(const SpawnMessage& message)>;
using UnspawnHandler = std::function<void(engine::Object& object)>;

/// The client side of a World: its connection to the server, handlers, and the objects the
/// server spawned here. On a host it shares the server's objects instead of copying them.
class NetworkClient {
public:
    explicit NetworkClient(NetworkContext& context);
    ~NetworkClient();
    NetworkClient(const NetworkClient&) = delete;
    NetworkClient& operator=(const NetworkClient&) = delete;

    /// Connects over the transport (not owned). Connected, or error and disconnect, follow.
    [[nodiscard]] bool Connect(Transport& transport, std::string_view host, std::uint16_t port);
    /// A host's own client: connected at once to the server of the same World.
    void ConnectLocal();
    void Disconnect();
    [[nodiscard]] bool IsActive() const { return isActive; }
    [[nodiscard]] bool IsConnected() const { return isConnected; }
    [[nodiscard]] bool IsLocal() const { return isLocal; }
    [[nodiscard]] bool IsReady() const { return isReady; }
    bool isAuthenticated = false;

    engine::Event<> onConnected;
    engine::Event<> onDisconnected;
    engine::Event<const std::string&> onError;

    // Messages
    template <class Message>
    void RegisterHandler(std::function<void(Message&)> handler, bool requiresAuthentication = true);
    template <class Message>
    bool Send(const Message& message, Channel channel = Channel::Reliable);
    bool SendBytes(std::span<const std::byte> bytes, Channel channel);
    /// The writer messages are framed in before they go out; reused, so nothing may hold on to
    /// its bytes after the send.
    [[nodiscard]] NetworkWriter& SendWriter() { return sendWriter; }
    /// Tells the server this client can receive objects.
    void Ready();
    void AddPlayer();

    // Objects
    /// Registers a template as spawnable; its asset id is the hash of its name.
    void RegisterTemplate(std::string_view templateName);
    void RegisterSpawnHandler(std::uint32_t assetId, SpawnHandler spawn, UnspawnHandler unspawn);
    [[nodiscard]] NetworkIdentity* FindIdentity(std::uint32_t netId) const;
    [[nodiscard]] NetworkIdentity* LocalPlayer() const;
    [[nodiscard]] const std::map<std::uint32_t, engine::Handle<NetworkIdentity>>& Spawned() const { return spawned; }
    /// Every message that arrived since the client was made, readable or not (diagnostics).
    [[nodiscard]] std::uint64_t MessagesReceived() const { return messagesReceived; }

    // Network time
    /// The server's clock as estimated here (the server's own time on a host or server).
    [[nodiscard]] double NetworkTime() const;
    [[nodiscard]] double RoundTripSeconds() const { return roundTripSeconds; }
    void SetPingInterval(double seconds) { pingIntervalSeconds = seconds; }

    // Frame
    void Poll();
    void SendPingIfDue();
    /// Bytes from a host's server, handled at the next poll.
    void EnqueueLocal(std::span<const std::byte> bytes);

private:
    using Handler = std::function<void(NetworkReader&)>;
    struct HandlerEntry {
        Handler handler;
        bool requiresAuthentication;
    };

    void HandleTransportEvent(const TransportEvent& event);
    void HandleMessage(std::span<const std::byte> bytes);
    void RegisterBuiltInHandlers();
    void OnSpawn(SpawnMessage& message);
    void OnObjectDestroy(const ObjectDestroyMessage& message);
    void OnEntityState(EntityStateMessage& message);
    void OnRpc(RpcMessage& message);
    void OnPong(const PongMessage& message);
    void KeepNetworkTimeAtLeast(double serverTime);
    void OnTransformBatch(const TransformBatchMessage& message);
    engine::Object* CreateSpawned(const SpawnMessage& message);
    void StartOnClient(NetworkIdentity& identity, bool isOwner, bool isLocalPlayer);
    void StopAndForgetAll();
    void HandleLostConnection();
    void CollectSceneObjects();
    [[nodiscard]] double LocalTime() const;

    NetworkContext& context;
    Transport* transport = nullptr;
    bool isActive = false;
    bool isConnected = false;
    bool isLocal = false;
    bool isReady = false;
    bool hasReportedLoss = false;
    std::unordered_map<std::uint16_t, HandlerEntry> handlers;
    std::map<std::uint32_t, engine::Handle<NetworkIdentity>> spawned;
    std::uint64_t messagesReceived = 0;
    std::unordered_map<std::uint64_t, engine::Handle<NetworkIdentity>> sceneObjects;
    std::unordered_map<std::uint32_t, std::string> templatesByAssetId;
    std::unordered_map<std::uint32_t, std::pair<SpawnHandler, UnspawnHandler>> spawnHandlers;
    engine::Handle<NetworkIdentity> localPlayer;
    std::vector<std::vector<std::byte>> localInbox;
    double timeOffsetSeconds = 0.0;
    bool hasTimeOffset = false;
    double roundTripSeconds = 0.0;
    double pingIntervalSeconds = 2.0;
    double lastPingTime = -1e9;
    std::uint32_t lastTransformSequence = 0;
    NetworkWriter sendWriter;
};

/// The asset id of a template name (FNV-1a over its bytes), the same in every process.
[[nodiscard]] std::uint32_t AssetIdOf(std::string_view templateName);

template <class Message>
void NetworkClient::RegisterHandler(std::function<void(Message&)> handler, bool requiresAuthentication) {
    handlers[Message::Id] = HandlerEntry{[handler = std::move(handler)](NetworkReader& reader) {
                                             Message message;
                                             if (!Read(reader, message) || !reader.AtEnd()) {
                                                 reader.Fail();
                                                 return;
                                             }
                                             handler(message);
                                         },
                                         requiresAuthentication};
}

template <class Message>
bool NetworkClient::Send(const Message& message, Channel channel) {
    sendWriter.Reset();
    if (!WriteMessage(sendWriter, message)) return false;
    return SendBytes(sendWriter.Data(), channel);
}

}  // namespace net
