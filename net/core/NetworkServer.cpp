/*
 * Runs the server side of the network: it keeps the connections, handles what they send and
 * spreads the state of spawned objects to them. Poll turns transport events into connections and
 * messages, and each message passes a per-frame count and an authentication check before its
 * handler runs. Objects enter through Spawn, which gives them a net id and sends them in full to
 * ready connections; SendDirtyState then sends only changes, at a fixed rate. Bots and the host
 * client share the connection table but have no transport link, so many steps treat them
 * separately. Listen or ListenLocal must come before Spawn, which refuses to work on an inactive
 * server.
 */
#include "net/core/NetworkServer.hpp"

#include "engine/core/Assert.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "net/core/NetworkBehaviour.hpp"
#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkTransform.hpp"

#include <algorithm>
#include <cmath>

namespace net {
namespace {

// Copies the bytes, so the result may outlive the writer they came from; MakeSpawn needs this, as
// its writer lasts for one loop step.
std::vector<std::uint8_t> ToBytes(std::span<const std::byte> bytes) {
    const auto* begin = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return {begin, begin + bytes.size()};
}

std::span<const std::byte> AsBytes(const std::vector<std::uint8_t>& bytes) {
    return std::as_bytes(std::span(bytes));
}

// The source under which a peer's repeated warnings are counted.
std::string Peer(const NetworkConnection& connection) {
    return fmt::format("connection={}", connection.ConnectionId());
}

// A fixed rate on a varying frame: each send is due one interval after the last one was due, so
// that sends checked every frame keep the rate on average instead of waiting for the first frame
// a whole interval after the last send. After a stall the schedule restarts instead of catching up.
bool IsDue(double now, double intervalSeconds, double& nextTime) {
    constexpr double Tolerance = 1e-9;
    // A negative nextTime means nothing was sent yet, so the first call is due at once. The
    // tolerance keeps a rounding error in the summed times from delaying a send by a whole frame.
    if (nextTime >= 0.0 && now + Tolerance < nextTime) return false;
    // With an interval of 0.05 and a send due at 1.00, a call at 1.02 sets the next to 1.05,
    // keeping the rhythm. A call at 1.30 is more than an interval late, so the next becomes 1.35.
    nextTime = nextTime < 0.0 || now - nextTime >= intervalSeconds ? now + intervalSeconds : nextTime + intervalSeconds;
    return true;
}

}  // namespace

// Handlers are registered on construction, so they exist before the first message can be polled.
NetworkServer::NetworkServer(NetworkContext& context) : context(context) { RegisterBuiltInHandlers(); }

NetworkServer::~NetworkServer() = default;

bool NetworkServer::Listen(Transport& serverTransport, std::uint16_t port) {
    if (!serverTransport.ServerStart(port)) {
        engine::log::Error("net", "server cannot listen port={}", port);
        return false;
    }
    // Set only after ServerStart succeeded, so a failed Listen leaves the server as it was.
    // isActive must be true before the scene objects are spawned, because Spawn returns early
    // otherwise.
    transport = &serverTransport;
    isActive = true;
    SpawnSceneObjects();
    return true;
}

// With no transport set, Poll has nothing to do, and connections come only from AddHostConnection
// and AddBotConnection.
void NetworkServer::ListenLocal() {
    isActive = true;
    SpawnSceneObjects();
}

void NetworkServer::Shutdown() {
    if (!isActive) return;
    // The ids are copied first because RemoveConnection erases from the map being walked.
    std::vector<int> ids;
    for (const auto& [id, connection] : connections) ids.push_back(id);
    // Connections go while the server is still active and the objects still registered, so the
    // disconnect subscribers can unspawn what each one owns. The loop below then stops the objects
    // that remain.
    for (int id : ids) RemoveConnection(id);
    for (auto& [netId, handle] : spawned) {
        if (NetworkIdentity* identity = handle.Get()) {
            for (NetworkBehaviour* behaviour : identity->Behaviours()) behaviour->OnStopServer();
            identity->isServer = false;
        }
    }
    spawned.clear();
    if (transport) transport->ServerStop();
    transport = nullptr;
    isActive = false;
}

// ---- Connections ----

NetworkConnection* NetworkServer::FindConnection(int connectionId) const {
    const auto found = connections.find(connectionId);
    return found == connections.end() ? nullptr : found->second.get();
}

// Returns a copy of the list, so a caller can loop over it while the map changes. The pointers
// themselves hold only until their connection is removed.
std::vector<NetworkConnection*> NetworkServer::Connections() const {
    std::vector<NetworkConnection*> all;
    all.reserve(connections.size());
    for (const auto& [id, connection] : connections) all.push_back(connection.get());
    return all;
}

// Bot ids count downwards through the negative numbers, which keeps them apart from the host's 0
// and from the ids given to transport connections.
NetworkConnection& NetworkServer::AddBotConnection() { return AddBotConnection(nextBotConnectionId--); }

NetworkConnection& NetworkServer::AddBotConnection(int connectionId) {
    engine::Assert(connectionId < 0 && !connections.contains(connectionId), "bot connection ids are negative and new");
    auto connection = std::make_unique<NetworkConnection>(*this, connectionId, 0, "bot");
    // A bot has no peer that could log in or report ready, so both flags are set here, and
    // onConnected is not raised.
    connection->isAuthenticated = true;
    connection->isReady = true;
    NetworkConnection& added = *connection;
    connections[connectionId] = std::move(connection);
    return added;
}

void NetworkServer::RemoveBotConnection(int connectionId) {
    const auto found = connections.find(connectionId);
    // Ids of real peers and of the host are ignored here. Unlike RemoveConnection this raises no
    // onDisconnected, so objects the bot owns are not destroyed by it.
    if (found == connections.end() || !found->second->IsBot()) return;
    received.Forget(connectionId);
    connections.erase(found);
}

NetworkConnection& NetworkServer::AddHostConnection() {
    auto connection = std::make_unique<NetworkConnection>(*this, 0, 0, "localhost");
    connection->connectedAtTime = Time();
    NetworkConnection& added = *connection;
    // The host always has id 0 and gets no entry in byTransportId. It is stored before
    // onConnected, so subscribers can already find it by id.
    connections[0] = std::move(connection);
    onConnected.Invoke(added);
    return added;
}

void NetworkServer::Disconnect(NetworkConnection& connection) {
    // A bot is only marked not ready and stays in the table until RemoveBotConnection takes it
    // out.
    if (connection.IsBot()) {
        connection.isReady = false;
        return;
    }
    // No transport will report the host as gone, so its record is removed directly.
    if (connection.IsHostClient()) {
        RemoveConnection(connection.ConnectionId());
        return;
    }
    // The record of a remote peer stays until the transport's Disconnected event reaches
    // HandleTransportEvent.
    if (transport) transport->ServerDisconnect(connection.TransportId());
}

void NetworkServer::RemoveConnection(int connectionId) {
    const auto found = connections.find(connectionId);
    if (found == connections.end()) return;
    // A subscriber may itself remove this connection, which would leave the first iterator
    // dangling. The id is therefore looked up again before anything is erased.
    onDisconnected.Invoke(*found->second);
    const auto again = connections.find(connectionId);
    if (again == connections.end()) return;
    byTransportId.erase(again->second->TransportId());
    received.Forget(connectionId);
    connections.erase(again);
}

// ---- Messages ----

void NetworkServer::SendBytesTo(NetworkConnection& connection, std::span<const std::byte> bytes, Channel channel) {
    if (connection.IsBot()) return;
    if (connection.IsHostClient()) {
        // The host's messages skip the transport and go straight into the client's queue; if that
        // client is not active they are discarded.
        if (context.IsClientActive()) context.Client().EnqueueLocal(bytes);
        return;
    }
    if (transport) transport->ServerSend(connection.TransportId(), channel, bytes);
}

// Messages that waited from earlier frames go first; they arrived before anything new.
void NetworkServer::Poll() {
    if (!isActive || !transport) return;
    received.StartFrame();
    HandleWaitingMessages();
    std::vector<TransportEvent> events = transport->Poll();
    for (TransportEvent& event : events) HandleTransportEvent(event);
    DropOverfullBacklogs();
    warnings.Flush(Time());
}

void NetworkServer::HandleTransportEvent(TransportEvent& event) {
    if (event.side != TransportSide::Server) return;
    switch (event.type) {
        case TransportEventType::Connected: OnTransportConnected(event.connectionId); break;
        case TransportEventType::Data: {
            const auto found = byTransportId.find(event.connectionId);
            // A connection dropped earlier in the same batch has lost its mapping, so its
            // remaining data events end here.
            if (found == byTransportId.end()) return;
            if (NetworkConnection* connection = FindConnection(found->second)) ReceiveData(*connection, event);
            break;
        }
        case TransportEventType::Disconnected: {
            const auto found = byTransportId.find(event.connectionId);
            if (found != byTransportId.end()) RemoveConnection(found->second);
            break;
        }
        case TransportEventType::Error:
            engine::log::Warn("net", "transport error connection={} reason={}", event.connectionId, event.error);
            break;
    }
}

void NetworkServer::OnTransportConnected(TransportConnectionId transportId) {
    const std::string address = transport ? transport->ServerAddress(transportId) : std::string();
    // Only connections not yet authenticated count. With a limit of 3, a fourth attempt is refused
    // while three are pending, and is let in once one of those has authenticated or gone.
    if (UnauthenticatedFrom(address) >= limits.maxUnauthenticatedPerAddress) {
        warnings.Warn(Time(), "too many unauthenticated", address,
                      "refused connection address={}: {} connections of it are not authenticated yet", address,
                      limits.maxUnauthenticatedPerAddress);
        // No record was made for this peer, so neither onConnected nor onDisconnected is raised
        // for it.
        transport->ServerDrop(transportId);
        return;
    }
    const int id = nextConnectionId++;
    auto connection = std::make_unique<NetworkConnection>(*this, id, transportId, address);
    connection->connectedAtTime = Time();
    NetworkConnection& added = *connection;
    // Both maps are filled before onConnected because a subscriber may send to the connection or
    // close it at once. Moving the pointer into the map leaves the object in place, so the
    // reference still holds.
    connections[id] = std::move(connection);
    byTransportId[transportId] = id;
    onConnected.Invoke(added);
}

void NetworkServer::ReceiveData(NetworkConnection& connection, TransportEvent& event) {
    if (received.TryCount(connection.ConnectionId(), limits.messagesPerFrame)) {
        HandleMessage(connection, event.data, event.channel);
        return;
    }
    // Over the frame's count the message is queued, not lost: its bytes move into the queue and
    // HandleWaitingMessages takes them up in a later frame.
    const std::size_t waiting =
        received.Wait(connection.ConnectionId(), {.bytes = std::move(event.data), .channel = event.channel});
    // The limit itself is allowed: at 100, a hundred messages may wait and the next one drops the
    // peer. Drop destroys the connection, so nothing may use it afterwards.
    if (waiting > limits.maxWaitingMessages) {
        Drop(connection, fmt::format("more than {} messages waiting", limits.maxWaitingMessages));
    }
}

void NetworkServer::HandleWaitingMessages() {
    for (const int connectionId : received.WaitingConnections()) {
        while (auto message = received.NextDue(connectionId, limits.messagesPerFrame)) {
            // Looked up for every message, because handling the previous one may have removed the
            // connection.
            NetworkConnection* connection = FindConnection(connectionId);
            if (!connection) break;
            HandleMessage(*connection, message->bytes, message->channel);
        }
    }
}

// Checked after the poll flushed the last frame's sends: what is left is what the peer has not
// taken. A peer that stops reading would otherwise hold the server's memory without bound.
void NetworkServer::DropOverfullBacklogs() {
    // Ids are collected first because Drop erases from the connection map. Bots and the host have
    // no transport backlog to ask for.
    std::vector<int> ids;
    for (const auto& [id, connection] : connections) {
        if (!connection->IsBot() && !connection->IsHostClient()) ids.push_back(id);
    }
    for (const int id : ids) {
        NetworkConnection* connection = FindConnection(id);
        // Dropping one peer raises onDisconnected, and its subscribers may have removed another
        // peer on the list.
        if (!connection) continue;
        const std::size_t backlog = transport->ServerBacklogBytes(connection->TransportId());
        if (backlog > limits.maxBacklogBytes) {
            Drop(*connection, fmt::format("{} bytes sent and not yet received, over the limit of {}", backlog,
                                          limits.maxBacklogBytes));
        }
    }
}

void NetworkServer::Drop(NetworkConnection& connection, std::string_view reason) {
    engine::log::Warn("net", "dropped connection={} address={}: {}", connection.ConnectionId(), connection.Address(),
                      reason);
    const int connectionId = connection.ConnectionId();
    if (transport && !connection.IsBot() && !connection.IsHostClient()) transport->ServerDrop(connection.TransportId());
    // Unlike Disconnect, this removes the record at once. A Disconnected event that arrives later
    // finds no mapping and is ignored.
    RemoveConnection(connectionId);
}

std::size_t NetworkServer::UnauthenticatedFrom(const std::string& address) const {
    // Walks all connections and compares addresses as whole strings. Bots never count, as they are
    // authenticated from the start.
    return static_cast<std::size_t>(std::count_if(connections.begin(), connections.end(), [&](const auto& entry) {
        return !entry.second->isAuthenticated && entry.second->Address() == address;
    }));
}

void NetworkServer::HandleMessage(NetworkConnection& connection, std::span<const std::byte> bytes, Channel) {
    NetworkReader reader(bytes);
    const std::uint64_t id = reader.ReadVarUInt();
    const double now = Time();
    // The type must fit 16 bits before the cast below: 65535 is still accepted, while 65536 would
    // otherwise wrap to 0 and reach the wrong handler.
    if (!reader.Ok() || id > 0xffff) {
        warnings.Warn(now, "unreadable message", Peer(connection), "dropped unreadable message from connection={}",
                      connection.ConnectionId());
        return;
    }
    const auto found = handlers.find(static_cast<std::uint16_t>(id));
    if (found == handlers.end()) {
        warnings.Warn(now, "no handler", Peer(connection), "dropped message type={} from connection={}: no handler", id,
                      connection.ConnectionId());
        return;
    }
    // Each handler states whether it needs an authenticated connection, so login messages can pass
    // while the others are stopped here.
    if (found->second.requiresAuthentication && !connection.isAuthenticated) {
        warnings.Warn(now, "not authenticated", Peer(connection),
                      "dropped message type={} from connection={}: not authenticated", id, connection.ConnectionId());
        return;
    }
    found->second.handler(connection, reader);
    if (!reader.Ok()) {
        warnings.Warn(now, "malformed message", Peer(connection),
                      "dropped malformed message type={} from connection={}", id, connection.ConnectionId());
    }
}

void NetworkServer::RegisterBuiltInHandlers() {
    RegisterHandler<ReadyMessage>([this](NetworkConnection& connection, ReadyMessage&) {
        // A repeated Ready stops here, before the slots run a second time. The flag is not set in
        // this handler; the subscriber does that through SetClientReady.
        if (connection.isReady) {
            warnings.Warn(Time(), "repeated ready", Peer(connection), "ignored repeated Ready from connection={}",
                          connection.ConnectionId());
            return;
        }
        onReady.Invoke(connection);
    });
    RegisterHandler<AddPlayerMessage>(
        [this](NetworkConnection& connection, AddPlayerMessage&) { onAddPlayer.Invoke(connection); });
    RegisterHandler<CommandMessage>(
        [this](NetworkConnection& connection, CommandMessage& message) { HandleCommand(connection, message); });
    RegisterHandler<PingMessage>([this](NetworkConnection& connection, PingMessage& message) {
        // The client gets its own time back next to the server's, so it can measure the round trip
        // without keeping a list of pings.
        connection.Send(PongMessage{message.clientTime, Time()});
    });
}

void NetworkServer::HandleCommand(NetworkConnection& connection, CommandMessage& message) {
    NetworkIdentity* identity = FindIdentity(message.netId);
    const double now = Time();
    if (!identity) {
        warnings.Warn(now, "command for unknown object", Peer(connection),
                      "command for unknown object netId={} from connection={}", message.netId,
                      connection.ConnectionId());
        return;
    }
    // The component index and call id come from the peer, so either may match nothing; both cases
    // end in the same warning.
    NetworkBehaviour* behaviour = identity->BehaviourAt(message.componentIndex);
    const NetworkBehaviour::RegisteredCall* call = behaviour ? behaviour->FindCall(message.callId) : nullptr;
    // The kind is checked as well as the id, because a behaviour's other registered calls must not
    // be started by a client.
    if (!call || call->kind != CallKind::Command) {
        warnings.Warn(now, "unknown command", Peer(connection),
                      "unknown command netId={} component={} from connection={}", message.netId, message.componentIndex,
                      connection.ConnectionId());
        return;
    }
    // hasOwner is tested first, as the stored owner id means something only while it is set.
    const bool isOwner = identity->hasOwner && identity->ownerConnectionId == connection.ConnectionId();
    if (call->requiresAuthority && !isOwner) {
        warnings.Warn(now, "command refused", Peer(connection),
                      "Command {} refused: connection={} does not own netId={}", call->name, connection.ConnectionId(),
                      message.netId);
        return;
    }
    // The arguments get a reader of their own, limited to their bytes, so a bad call cannot read
    // on into other data.
    NetworkReader arguments(AsBytes(message.arguments));
    if (!behaviour->InvokeReceived(*call, arguments, &connection)) {
        warnings.Warn(now, "malformed arguments", Peer(connection),
                      "Command {} with malformed arguments from connection={}", call->name, connection.ConnectionId());
    }
}

// ---- Objects ----

void NetworkServer::SpawnSceneObjects() {
    for (NetworkIdentity* identity : context.World().FindAll<NetworkIdentity>(true)) {
        // Scene id 0 marks an object that was not placed in the scene, and a net id other than 0
        // marks one already spawned.
        if (identity->SceneId() == 0 || identity->NetId() != 0) continue;
        // Activated before Spawn, so its behaviours get OnStartServer on an active object.
        if (!identity->GetObject().IsActiveSelf()) identity->GetObject().SetActive(true);
        Spawn(identity->GetObject());
    }
}

void NetworkServer::Spawn(engine::Object& object, NetworkConnection* owner) {
    if (!isActive) {
        engine::log::Warn("net", "Spawn of {} without an active server", object.Name());
        return;
    }
    NetworkIdentity* identity = object.Get<NetworkIdentity>();
    if (!identity) {
        engine::log::Error("net", "Spawn of {} which has no NetworkIdentity", object.Name());
        return;
    }
    // A second Spawn of the same object does nothing, and an owner passed with it is ignored.
    if (identity->NetId() != 0) return;
    identity->netId = nextNetId++;
    identity->isServer = true;
    // The behaviours must be collected before they are started and written below, since both steps
    // walk this list.
    identity->CollectBehaviours();
    if (owner) {
        identity->hasOwner = true;
        identity->ownerConnectionId = owner->ConnectionId();
        owner->owned.emplace_back(identity);
    }
    // Registered before OnStartServer runs, so a behaviour can already be found by its net id from
    // there.
    spawned[identity->netId] = engine::Handle<NetworkIdentity>(identity);
    StartOnServer(*identity);
    // The spawn message carries the full state, including what OnStartServer changed, so sending
    // those changes again as a difference would be wasted.
    for (NetworkBehaviour* behaviour : identity->Behaviours()) behaviour->ClearDirty();
    for (NetworkConnection* connection : Connections()) {
        // Connections that are not ready yet are skipped; SetClientReady sends them every spawned
        // object later.
        if (connection->isReady) SendSpawn(*identity, *connection);
    }
}

void NetworkServer::StartOnServer(NetworkIdentity& identity) {
    if (identity.hasStartedOnServer) return;
    identity.hasStartedOnServer = true;
    for (NetworkBehaviour* behaviour : identity.Behaviours()) behaviour->OnStartServer();
}

SpawnMessage NetworkServer::MakeSpawn(NetworkIdentity& identity, NetworkConnection& connection) {
    engine::Object& object = identity.GetObject();
    SpawnMessage message;
    message.netId = identity.NetId();
    message.assetId = identity.AssetId();
    message.sceneId = identity.SceneId();
    // The owner and local player flags depend on the receiver, which is why the message is built
    // anew for each connection.
    message.isOwner = identity.hasOwner && identity.ownerConnectionId == connection.ConnectionId();
    const NetworkIdentity* player = connection.identity.Get();
    message.isLocalPlayer = player == &identity;
    const engine::Vec3 position = object.Position();
    message.x = position.x;
    message.y = position.y;
    message.z = position.z;
    message.rotation = object.Rotation();
    message.scaleX = object.LocalScale().x;
    message.scaleY = object.LocalScale().y;
    // Every behaviour adds an entry, even if it writes nothing, so an entry's place in the list
    // matches the component's index.
    for (NetworkBehaviour* behaviour : identity.Behaviours()) {
        NetworkWriter state;
        behaviour->WriteFullState(state);
        message.states.push_back(ToBytes(state.Data()));
    }
    return message;
}

void NetworkServer::SendSpawn(NetworkIdentity& identity, NetworkConnection& connection) {
    connection.Send(MakeSpawn(identity, connection));
}

void NetworkServer::Destroy(engine::Object& object) { context.World().Destroy(object); }

void NetworkServer::Unspawn(NetworkIdentity& identity) {
    // The erase also serves as the guard: a second call finds no entry and returns, so
    // OnStopServer and the destroy message happen once.
    if (identity.NetId() == 0 || !spawned.erase(identity.NetId())) return;
    for (NetworkBehaviour* behaviour : identity.Behaviours()) behaviour->OnStopServer();
    transforms.Forget(identity.NetId());
    SendToAll(ObjectDestroyMessage{identity.NetId()});
    if (NetworkConnection* owner = identity.hasOwner ? FindConnection(identity.ownerConnectionId) : nullptr) {
        // Handles whose object is already gone are cleared out along with this one.
        std::erase_if(owner->owned, [&](const engine::Handle<NetworkIdentity>& handle) {
            return !handle || handle.Get() == &identity;
        });
    }
}

void NetworkServer::AddPlayerForConnection(NetworkConnection& connection, engine::Object& player) {
    NetworkIdentity* identity = player.Get<NetworkIdentity>();
    if (!identity) {
        engine::log::Error("net", "player object {} has no NetworkIdentity", player.Name());
        return;
    }
    // Must be set before Spawn, because MakeSpawn compares against it to mark the object as the
    // receiver's local player.
    connection.identity = engine::Handle<NetworkIdentity>(identity);
    Spawn(player, &connection);
}

void NetworkServer::SetClientReady(NetworkConnection& connection) {
    if (connection.isReady) return;
    connection.isReady = true;
    // Its copies have no bases for the differences until a keyframe: make the next round one.
    if (!connection.IsBot() && !connection.IsHostClient()) transforms.RequestKeyframe();
    // The new peer gets everything that exists now; objects spawned from here on reach it through
    // Spawn, since the flag is already set.
    for (auto& [netId, handle] : spawned) {
        if (NetworkIdentity* identity = handle.Get()) SendSpawn(*identity, connection);
    }
}

void NetworkServer::DestroyPlayerForConnection(NetworkConnection& connection) {
    // The list is moved out because Unspawn erases from the owner's list, which must not change
    // under the loop.
    const std::vector<engine::Handle<NetworkIdentity>> owned = std::move(connection.owned);
    connection.owned.clear();
    for (const auto& handle : owned) {
        NetworkIdentity* identity = handle.Get();
        if (!identity) continue;
        // Unspawn runs while the object still exists and hasOwner is still set, as it calls the
        // behaviours and looks up the owner. Only then is the object destroyed.
        Unspawn(*identity);
        identity->hasOwner = false;
        context.World().Destroy(identity->GetObject());
    }
    connection.identity.Reset();
}

// Gives null both for an unknown id and for an entry whose object has since been destroyed.
NetworkIdentity* NetworkServer::FindIdentity(std::uint32_t netId) const {
    const auto found = spawned.find(netId);
    return found == spawned.end() ? nullptr : found->second.Get();
}

// ---- Frame ----

double NetworkServer::Time() const { return context.World().GetTime().unscaledTime; }

void NetworkServer::SendDirtyState() {
    if (!isActive) return;
    const double now = Time();
    if (!IsDue(now, sendIntervalSeconds, nextSendTime)) return;
    // The receiver list holds plain pointers and is rebuilt for every send, so none is kept past
    // the removal of its connection.
    CollectReceivers();
    SendEntityStates();
    SendTransforms();
}

void NetworkServer::CollectReceivers() {
    receivers.clear();
    for (const auto& [id, connection] : connections) {
        // The host client shares the server's world and already sees the current values, and bots
        // have no one to send to.
        if (connection->isReady && !connection->IsBot() && !connection->IsHostClient()) receivers.push_back(connection.get());
    }
}

void NetworkServer::SendToReceivers(std::span<const std::byte> bytes, Channel channel) {
    for (NetworkConnection* connection : receivers) SendBytesTo(*connection, bytes, channel);
}

// Every changed component of every object goes into one message, written once for all
// receivers: one sealed packet per connection per send however many objects changed.
void NetworkServer::SendEntityStates() {
    stateWriter.Reset();
    stateWriter.WriteVarUInt(EntityStateMessage::Id);
    // The size with only the message type written; if it is unchanged after the loop, nothing was
    // dirty and no message is sent.
    const std::size_t emptySize = stateWriter.Size();
    for (auto& [netId, handle] : spawned) {
        NetworkIdentity* identity = handle.Get();
        if (!identity) continue;
        const auto& behaviours = identity->Behaviours();
        for (std::size_t index = 0; index < behaviours.size(); ++index) {
            NetworkBehaviour* behaviour = behaviours[index];
            if (!behaviour->IsDirty()) continue;
            const std::size_t mark = EntityStateMessage::BeginEntry(stateWriter, netId, static_cast<std::uint8_t>(index));
            behaviour->WriteDelta(stateWriter);
            stateWriter.EndSequence(mark);
            // Cleared even when there are no receivers, because a peer that becomes ready later
            // gets the full state in its spawn messages.
            behaviour->ClearDirty();
        }
    }
    if (stateWriter.Size() == emptySize || !stateWriter.Ok()) return;
    // Each change is written only once, so it needs the reliable channel: a lost difference would
    // not be sent again.
    SendToReceivers(stateWriter.Data(), Channel::Reliable);
}

// Positions go out 20 times a second, in batches small enough for one datagram, each written
// once for all receivers (see TransformSender).
void NetworkServer::SendTransforms() {
    constexpr double TransformIntervalSeconds = 1.0 / 20.0;
    // Reached only when a state send is due, so sends fall on those moments. With state sends
    // every 0.02 from time 0, transforms go at 0.00, 0.06, 0.10 and 0.16, which still averages one
    // per 0.05.
    if (!IsDue(Time(), TransformIntervalSeconds, nextTransformTime)) return;
    transforms.BeginRound(Time());
    for (auto& [netId, handle] : spawned) {
        NetworkIdentity* identity = handle.Get();
        if (!identity || !identity->SyncedTransform()) continue;
        // Only x and y are sent here; z reaches the clients with the spawn message.
        transforms.Add(netId, NetworkTransform::Quantise(identity->GetObject().Position().XY()));
    }
    transforms.EndRound();
}

}  // namespace net
