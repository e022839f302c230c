/*
 * Runs the receiving side of a networked World: bytes from a transport, or from a host's server
 * through an in-memory inbox, are decoded by message id and passed to handlers that spawn, update
 * and remove objects. Spawned objects are kept in one map by net id, where state, calls,
 * transforms and destruction look up their target and skip it if absent. On a host the objects
 * belong to the server, so they are marked as client objects but not copied or destroyed here.
 * Connecting comes first, since sending and polling do nothing while inactive. Pongs and transform
 * batches steer the clock offset behind the network time.
 */
#include "net/core/NetworkClient.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "net/core/NetworkBehaviour.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"
#include "net/core/NetworkTransform.hpp"

#include <algorithm>
#include <optional>

namespace net {
namespace {

// A view, not a copy: the vector must outlive any reader built on the result.
std::span<const std::byte> AsBytes(const std::vector<std::uint8_t>& bytes) { return std::as_bytes(std::span(bytes)); }

// Share of the gap to a new sample that the running estimate closes per pong.
constexpr double TimeOffsetSmoothing = 0.25;

}  // namespace

std::uint32_t AssetIdOf(std::string_view templateName) {
    std::uint32_t hash = 2166136261u;
    for (const char character : templateName) {
        // The cast keeps bytes from 0x80 up from being sign-extended where char is signed, which
        // would give the same name different ids on different platforms.
        hash ^= static_cast<std::uint8_t>(character);
        hash *= 16777619u;
    }
    // Zero is moved to 1, so a template never gets the id that an identity without an asset id
    // holds.
    return hash == 0 ? 1 : hash;
}

// Handlers are in place before the first connection and stay registered across later ones.
NetworkClient::NetworkClient(NetworkContext& context) : context(context) { RegisterBuiltInHandlers(); }

NetworkClient::~NetworkClient() = default;

// True means only that the attempt has started; isConnected stays false until Poll delivers the
// transport's Connected event. A failed start returns before any state of this client is changed.
bool NetworkClient::Connect(Transport& clientTransport, std::string_view host, std::uint16_t port) {
    if (!clientTransport.ClientConnect(host, port)) {
        engine::log::Error("net", "client cannot start connecting host={} port={}", host, port);
        return false;
    }
    transport = &clientTransport;
    isActive = true;
    isConnected = false;
    isLocal = false;
    isReady = false;
    isAuthenticated = false;
    hasReportedLoss = false;
    // Makes the first pong set the estimates outright instead of blending them with those of an
    // earlier connection.
    hasTimeOffset = false;
    roundTripSeconds = 0.0;
    // Far enough in the past that the first ping is due as soon as the client is authenticated.
    lastPingTime = -1e9;
    // A server that counts from the start again would otherwise have its batches dropped as old
    // ones.
    lastTransformSequence = 0;
    CollectSceneObjects();
    return true;
}

// The flags are set before the server and the listeners are called, so anything they send through
// this client is already accepted and takes the local route.
void NetworkClient::ConnectLocal() {
    transport = nullptr;
    isActive = true;
    isLocal = true;
    isConnected = true;
    isReady = false;
    isAuthenticated = false;
    hasReportedLoss = false;
    context.Server().AddHostConnection();
    onConnected.Invoke();
}

// A host is torn down before this returns. Over a transport this only asks for the close: the
// cleanup runs when the Disconnected event arrives, so Poll has to keep running until then.
void NetworkClient::Disconnect() {
    if (!isActive) return;
    if (isLocal) {
        context.Server().RemoveConnection(0);
        HandleLostConnection();
        return;
    }
    if (transport) transport->ClientDisconnect();
}

void NetworkClient::HandleLostConnection() {
    if (hasReportedLoss) return;
    // Set before any callback runs, so a Disconnect made from OnStopClient or from a listener
    // cannot start the cleanup a second time.
    hasReportedLoss = true;
    isConnected = false;
    isReady = false;
    StopAndForgetAll();
    onDisconnected.Invoke();
    isActive = false;
    isAuthenticated = false;
    transport = nullptr;
}

void NetworkClient::StopAndForgetAll() {
    // The map is emptied first: callbacks can then change spawned without disturbing this loop,
    // and FindIdentity no longer returns the objects being stopped.
    const auto all = std::exchange(spawned, {});
    for (const auto& [netId, handle] : all) {
        NetworkIdentity* identity = handle.Get();
        if (!identity) continue;
        if (identity->hasStartedOnClient) {
            for (NetworkBehaviour* behaviour : identity->Behaviours()) behaviour->OnStopClient();
        }
        identity->isClient = false;
        identity->isLocalPlayer = false;
        identity->hasStartedOnClient = false;
        // On a host the server still uses these objects, so they keep their net id and stay in the
        // World.
        if (isLocal) continue;
        // Scene objects are hidden rather than destroyed, because a later connection spawns them
        // again by scene id and has no template to rebuild them from.
        if (identity->SceneId() != 0) {
            identity->GetObject().SetActive(false);
            identity->netId = 0;
        } else {
            context.World().Destroy(identity->GetObject());
        }
    }
    localPlayer.Reset();
}

// ---- Messages ----

bool NetworkClient::SendBytes(std::span<const std::byte> bytes, Channel channel) {
    if (!isActive) return false;
    if (isLocal) {
        // The handler may send in turn through the writer these bytes are in.
        const std::vector<std::byte> message(bytes.begin(), bytes.end());
        // The server handles the message inside this call, so its effects are visible when the
        // send returns. True is returned even if the host connection no longer exists.
        if (NetworkConnection* connection = context.Server().FindConnection(0)) {
            context.Server().HandleMessage(*connection, message, channel);
        }
        return true;
    }
    return transport && transport->ClientSend(channel, bytes);
}

// Copied because the caller's buffer may be reused before the next Poll. Queueing also keeps
// client handlers from running in the middle of a server send.
void NetworkClient::EnqueueLocal(std::span<const std::byte> bytes) { localInbox.emplace_back(bytes.begin(), bytes.end()); }

void NetworkClient::Ready() {
    // Announced once per connection; connecting and losing the connection both clear the flag.
    if (isReady) return;
    isReady = true;
    Send(ReadyMessage{});
}

void NetworkClient::AddPlayer() { Send(AddPlayerMessage{}); }

void NetworkClient::Poll() {
    if (!isActive) return;
    if (isLocal) {
        // The inbox is taken out whole, so messages queued by these handlers wait for the next
        // Poll and cannot invalidate the loop.
        const auto inbox = std::exchange(localInbox, {});
        for (const auto& bytes : inbox) HandleMessage(bytes);
        return;
    }
    if (!transport) return;
    for (const TransportEvent& event : transport->Poll()) HandleTransportEvent(event);
}

void NetworkClient::HandleTransportEvent(const TransportEvent& event) {
    // Events carry the side they belong to, and those for a server are not handled here.
    if (event.side != TransportSide::Client) return;
    switch (event.type) {
        case TransportEventType::Connected:
            isConnected = true;
            onConnected.Invoke();
            break;
        case TransportEventType::Data: HandleMessage(event.data); break;
        case TransportEventType::Disconnected: HandleLostConnection(); break;
        case TransportEventType::Error: onError.Invoke(event.error); break;
    }
}

void NetworkClient::HandleMessage(std::span<const std::byte> bytes) {
    ++messagesReceived;
    NetworkReader reader(bytes);
    const std::uint64_t id = reader.ReadVarUInt();
    // The range is checked before the id is narrowed to 16 bits: 65537 would otherwise turn into 1
    // and reach the wrong handler.
    if (!reader.Ok() || id > 0xffff) {
        engine::log::Warn("net", "client dropped an unreadable message");
        return;
    }
    const auto found = handlers.find(static_cast<std::uint16_t>(id));
    if (found == handlers.end()) {
        engine::log::Warn("net", "client dropped message type={}: no handler", id);
        return;
    }
    // isAuthenticated is set from outside this class. Until then only handlers registered with
    // requiresAuthentication false get through.
    if (found->second.requiresAuthentication && !isAuthenticated) {
        engine::log::Warn("net", "client dropped message type={}: not authenticated yet", id);
        return;
    }
    found->second.handler(reader);
    // The registered wrapper marks the reader as failed when a message does not decode or leaves
    // bytes over, and then skips the typed handler, so the failure shows only here.
    if (!reader.Ok()) engine::log::Warn("net", "client dropped malformed message type={}", id);
}

// All of these keep the default of requiring authentication, so no object is spawned or changed
// before it.
void NetworkClient::RegisterBuiltInHandlers() {
    RegisterHandler<SpawnMessage>([this](SpawnMessage& message) { OnSpawn(message); });
    RegisterHandler<ObjectDestroyMessage>([this](ObjectDestroyMessage& message) { OnObjectDestroy(message); });
    RegisterHandler<EntityStateMessage>([this](EntityStateMessage& message) { OnEntityState(message); });
    RegisterHandler<RpcMessage>([this](RpcMessage& message) { OnRpc(message); });
    RegisterHandler<PongMessage>([this](PongMessage& message) { OnPong(message); });
    RegisterHandler<TransformBatchMessage>([this](TransformBatchMessage& message) { OnTransformBatch(message); });
}

// ---- Objects ----

void NetworkClient::RegisterTemplate(std::string_view templateName) {
    // Registering a name again, or another name with the same hash, replaces the earlier entry.
    templatesByAssetId[AssetIdOf(templateName)] = std::string(templateName);
}

void NetworkClient::RegisterSpawnHandler(std::uint32_t assetId, SpawnHandler spawn, UnspawnHandler unspawn) {
    spawnHandlers[assetId] = {std::move(spawn), std::move(unspawn)};
}

// Hides every scene object until the server spawns it, and indexes it by scene id for
// CreateSpawned. Only Connect calls this, so a host's shared scene objects stay as the server has
// them.
void NetworkClient::CollectSceneObjects() {
    sceneObjects.clear();
    for (NetworkIdentity* identity : context.World().FindAll<NetworkIdentity>(true)) {
        if (identity->SceneId() == 0) continue;
        sceneObjects[identity->SceneId()] = engine::Handle<NetworkIdentity>(identity);
        identity->GetObject().SetActive(false);
    }
}

// The source is chosen in a fixed order: a scene id wins, then a spawn handler for the asset id,
// then a registered template. Null makes OnSpawn drop the message.
engine::Object* NetworkClient::CreateSpawned(const SpawnMessage& message) {
    const engine::Vec3 position{message.x, message.y, message.z};
    if (message.sceneId != 0) {
        const auto found = sceneObjects.find(message.sceneId);
        NetworkIdentity* identity = found == sceneObjects.end() ? nullptr : found->second.Get();
        if (!identity) {
            engine::log::Warn("net", "spawn of unknown scene object sceneId={}", message.sceneId);
            return nullptr;
        }
        identity->GetObject().SetActive(true);
        return &identity->GetObject();
    }
    if (const auto handler = spawnHandlers.find(message.assetId); handler != spawnHandlers.end()) {
        return handler->second.first(message);
    }
    const auto name = templatesByAssetId.find(message.assetId);
    if (name == templatesByAssetId.end()) {
        engine::log::Warn("net", "spawn of unknown asset id={}", message.assetId);
        return nullptr;
    }
    return context.World().Instantiate(name->second, position);
}

void NetworkClient::OnSpawn(SpawnMessage& message) {
    if (isLocal) {
        // The server may have removed the object between queueing the message and this poll; the
        // lookup is then null and nothing is recorded.
        if (NetworkIdentity* shared = context.Server().FindIdentity(message.netId)) {
            spawned[message.netId] = engine::Handle<NetworkIdentity>(shared);
            StartOnClient(*shared, message.isOwner, message.isLocalPlayer);
        }
        return;
    }
    // A repeated spawn is ignored, so the existing copy keeps its state and no second object
    // appears.
    if (spawned.contains(message.netId)) return;
    engine::Object* object = CreateSpawned(message);
    NetworkIdentity* identity = object ? object->Get<NetworkIdentity>() : nullptr;
    if (!identity) {
        if (object) engine::log::Warn("net", "spawned object {} has no NetworkIdentity", object->Name());
        return;
    }
    object->SetPosition({message.x, message.y, message.z});
    object->SetRotation(message.rotation);
    // The message carries no z scale, so the object keeps its own.
    object->SetLocalScale({message.scaleX, message.scaleY, object->LocalScale().z});
    identity->netId = message.netId;
    identity->SetAssetId(message.assetId);
    // States are matched to components by index, so the list is collected afresh here in case an
    // older one was cached.
    identity->CollectBehaviours();
    const auto& behaviours = identity->Behaviours();
    // Set ahead of StartOnClient so that code run while the states are read already sees a client
    // object.
    identity->isClient = true;
    // Stops at the shorter list: with three components and two states, the third keeps its initial
    // values. Each state has its own reader, so an unreadable one does not shift those after it.
    for (std::size_t i = 0; i < behaviours.size() && i < message.states.size(); ++i) {
        NetworkReader reader(AsBytes(message.states[i]));
        if (!behaviours[i]->ReadFullState(reader)) {
            engine::log::Warn("net", "unreadable spawn state netId={} component={}", message.netId, i);
        }
    }
    // Recorded after the states are read and before the start callbacks, which can therefore use
    // the initial values and find the object by its net id.
    spawned[message.netId] = engine::Handle<NetworkIdentity>(identity);
    StartOnClient(*identity, message.isOwner, message.isLocalPlayer);
}

void NetworkClient::StartOnClient(NetworkIdentity& identity, bool isOwner, bool isLocalPlayer) {
    identity.isClient = true;
    identity.isOwned = isOwner;
    identity.isLocalPlayer = isLocalPlayer;
    if (isLocalPlayer) localPlayer = engine::Handle<NetworkIdentity>(&identity);
    // Ownership and player flags are refreshed on every call, but the callbacks run once until the
    // object is stopped. A host can get here again for an object that has already started.
    if (identity.hasStartedOnClient) return;
    identity.hasStartedOnClient = true;
    // Every behaviour finishes OnStartClient before the first OnStartLocalPlayer, and those come
    // before OnStartAuthority, so a later stage can rely on its siblings having started.
    for (NetworkBehaviour* behaviour : identity.Behaviours()) behaviour->OnStartClient();
    if (isLocalPlayer) {
        for (NetworkBehaviour* behaviour : identity.Behaviours()) behaviour->OnStartLocalPlayer();
    }
    if (isOwner) {
        for (NetworkBehaviour* behaviour : identity.Behaviours()) behaviour->OnStartAuthority();
    }
}

void NetworkClient::OnObjectDestroy(const ObjectDestroyMessage& message) {
    const auto found = spawned.find(message.netId);
    if (found == spawned.end()) return;
    NetworkIdentity* identity = found->second.Get();
    // Erased before OnStopClient runs, so callbacks no longer find the object. The entry also goes
    // when the object itself has already been destroyed locally.
    spawned.erase(found);
    if (!identity) return;
    if (identity->hasStartedOnClient) {
        for (NetworkBehaviour* behaviour : identity->Behaviours()) behaviour->OnStopClient();
    }
    identity->hasStartedOnClient = false;
    identity->isClient = false;
    if (localPlayer.Get() == identity) localPlayer.Reset();
    if (isLocal) return;
    // An object whose asset id has a handler is handed back to it, and the handler alone decides
    // what happens to it.
    if (const auto handler = spawnHandlers.find(identity->AssetId()); handler != spawnHandlers.end()) {
        handler->second.second(identity->GetObject());
        return;
    }
    if (identity->SceneId() != 0) {
        identity->GetObject().SetActive(false);
        return;
    }
    context.World().Destroy(identity->GetObject());
}

void NetworkClient::OnEntityState(EntityStateMessage& message) {
    // On a host the object already holds the server's own values, so there is nothing to apply.
    if (isLocal) return;
    for (const EntityStateMessage::Entry& entry : message.entries) {
        NetworkIdentity* identity = FindIdentity(entry.netId);
        if (!identity) continue;
        NetworkBehaviour* behaviour = identity->BehaviourAt(entry.componentIndex);
        if (!behaviour) {
            engine::log::Warn("net", "state for unknown component netId={} index={}", entry.netId, entry.componentIndex);
            continue;
        }
        // Each entry is read from its own bytes, so one that is skipped or unreadable leaves the
        // rest of the message usable.
        NetworkReader reader(entry.delta);
        if (!behaviour->ReadDelta(reader)) {
            engine::log::Warn("net", "unreadable state netId={} component={}", entry.netId, entry.componentIndex);
        }
    }
}

void NetworkClient::OnRpc(RpcMessage& message) {
    NetworkIdentity* identity = FindIdentity(message.netId);
    if (!identity) return;
    NetworkBehaviour* behaviour = identity->BehaviourAt(message.componentIndex);
    const NetworkBehaviour::RegisteredCall* call = behaviour ? behaviour->FindCall(message.callId) : nullptr;
    // A missing component and an unknown call id both end up as a null call. Commands are refused
    // because they are meant to run on the server.
    if (!call || call->kind == CallKind::Command) {
        engine::log::Warn("net", "unknown call netId={} component={}", message.netId, message.componentIndex);
        return;
    }
    NetworkReader arguments(AsBytes(message.arguments));
    if (!behaviour->InvokeReceived(*call, arguments, nullptr)) {
        engine::log::Warn("net", "call {} with malformed arguments", call->name);
    }
}

void NetworkClient::OnTransformBatch(const TransformBatchMessage& message) {
    // Late and repeated batches are dropped: after sequence 7, a 6 or a second 7 is ignored. As
    // the counter starts at 0, the first accepted sequence is at least 1.
    if (isLocal || message.sequence <= lastTransformSequence) return;
    lastTransformSequence = message.sequence;
    // Raised before the snapshots are added, so their time does not lie ahead of the estimated
    // network time.
    KeepNetworkTimeAtLeast(message.serverTime);
    std::uint32_t netId = 0;
    for (std::size_t i = 0; i < message.netIdSteps.size(); ++i) {
        // Net ids are sent as steps from the previous one: 5, 2, 1 means 5, 7, 8. The step has to
        // be added even for objects that are skipped, or all later ids would be wrong.
        netId += message.netIdSteps[i];
        NetworkIdentity* identity = FindIdentity(netId);
        NetworkTransform* synced = identity ? identity->SyncedTransform() : nullptr;
        if (!synced) continue;
        const QuantisedPosition sent{message.quantisedX[i], message.quantisedY[i]};
        std::optional<QuantisedPosition> position = sent;
        // A delta is resolved against the base stored for its keyframe; if that gives no position,
        // no snapshot is added. A full position becomes the base for later deltas.
        if (message.isDelta) {
            position = synced->FromBase(message.keyframe, sent);
        } else {
            synced->SetBase(message.keyframe, sent);
        }
        if (position) synced->AddSnapshot(message.serverTime, NetworkTransform::Dequantise(*position));
    }
}

NetworkIdentity* NetworkClient::FindIdentity(std::uint32_t netId) const {
    const auto found = spawned.find(netId);
    // Null both for an id that is not spawned and for one whose object has since been destroyed.
    return found == spawned.end() ? nullptr : found->second.Get();
}

NetworkIdentity* NetworkClient::LocalPlayer() const { return localPlayer.Get(); }

// ---- Network time ----

double NetworkClient::LocalTime() const { return context.World().GetTime().unscaledTime; }

double NetworkClient::NetworkTime() const {
    if (context.IsServerActive()) return context.Server().Time();
    return LocalTime() + timeOffsetSeconds;
}

void NetworkClient::SendPingIfDue() {
    // The server answers nothing but the authentication before it accepted us.
    if (!isActive || !isConnected || isLocal || !isAuthenticated) return;
    const double now = LocalTime();
    if (now - lastPingTime < pingIntervalSeconds) return;
    lastPingTime = now;
    // The ping carries the local send time and the pong brings it back, so no list of open pings
    // is needed.
    Send(PingMessage{now});
}

void NetworkClient::OnPong(const PongMessage& message) {
    const double now = LocalTime();
    const double roundTrip = now - message.clientTime;
    // A send time later than now cannot give a usable round trip, so the pong is ignored.
    if (roundTrip < 0.0) return;
    // The first sample is taken whole. Later ones move the estimate by a quarter: from 0.100 s, a
    // sample of 0.200 s gives 0.125 s.
    roundTripSeconds = hasTimeOffset ? roundTripSeconds + (roundTrip - roundTripSeconds) * TimeOffsetSmoothing : roundTrip;
    // Assumes the reply took half the round trip. Sent at 10.0, received at 10.2 with server time
    // 50.1: 50.1 + 0.1 - 10.2 gives an offset of 40.0, so the server's clock is taken to read 50.2
    // now.
    const double offset = message.serverTime + roundTrip / 2.0 - now;
    timeOffsetSeconds = hasTimeOffset ? timeOffsetSeconds + (offset - timeOffsetSeconds) * TimeOffsetSmoothing : offset;
    hasTimeOffset = true;
    // Comes after the smoothing, which could otherwise pull the offset below what this pong
    // proves.
    KeepNetworkTimeAtLeast(message.serverTime);
}

// The server sent the message at serverTime, so its clock reads at least that now. A pong that
// waited long on its way back leaves the estimate behind by up to half its round trip, and the
// smoothing would take many pings to undo it; meanwhile every copy shows where it was long ago.
void NetworkClient::KeepNetworkTimeAtLeast(double serverTime) {
    // Only ever raises the offset: at local time 12.0, server time 52.5 lifts an offset of 40.0 to
    // 40.5, while 51.0 leaves it alone. Only a pong can lower it.
    timeOffsetSeconds = std::max(timeOffsetSeconds, serverTime - LocalTime());
}

}  // namespace net
