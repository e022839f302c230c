/*
 * Runs a server side and a client side over a shared in-process packet network, each with its own
 * endpoint there; endpoint 0 means that side is off. Sends hand packets to the network at once,
 * while incoming packets become events only inside Poll, after the events queued by local
 * disconnects. On the server side, peers and connectionOfPeer map connection to endpoint and back,
 * so they must change together. The client goes from Idle to Connecting to Connected, and returns
 * to Idle through EndClient.
 */
#include "net/transport/MemoryTransport.hpp"

#include <string>

namespace net {
namespace {

using PacketKind = MemoryNetwork::PacketKind;

// A packet owns its bytes, since it may wait in the network long after the caller's span is gone.
std::vector<std::byte> Copy(std::span<const std::byte> data) {
    return {data.begin(), data.end()};
}

}  // namespace

MemoryTransport::MemoryTransport(MemoryNetwork& hub, MemoryTransportDef definition)
    : network(hub), def(std::move(definition)) {}

MemoryTransport::~MemoryTransport() {
    ServerStop();
    ClientDisconnect();
}

bool MemoryTransport::ServerStart(std::uint16_t port) {
    if (ServerActive()) return false;
    const EndpointId endpoint = network.AddEndpoint();
    // Listen writes the chosen port back when given 0, so serverPort below holds the real one. On
    // failure the endpoint is removed again and the transport stays inactive.
    if (!network.Listen(endpoint, port)) {
        network.RemoveEndpoint(endpoint);
        return false;
    }
    serverEndpoint = endpoint;
    serverPort = port;
    return true;
}

void MemoryTransport::ServerStop() {
    if (!ServerActive()) return;
    // The Close packets go out while serverEndpoint is still set, as it is their sender.
    for (const auto& [connection, peer] : peers) {
        network.Send({.kind = PacketKind::Close, .from = serverEndpoint, .to = peer});
    }
    peers.clear();
    connectionOfPeer.clear();
    network.RemoveEndpoint(serverEndpoint);
    serverEndpoint = 0;
    serverPort = 0;
}

bool MemoryTransport::ServerSend(TransportConnectionId connection, Channel channel, std::span<const std::byte> data) {
    const auto peer = peers.find(connection);
    if (peer == peers.end()) return false;
    // True means handed to the network; unreliable data may still be lost there.
    network.Send({.kind = PacketKind::Data, .from = serverEndpoint, .to = peer->second, .channel = channel, .data = Copy(data)});
    return true;
}

void MemoryTransport::ServerDisconnect(TransportConnectionId connection) {
    const auto peer = peers.find(connection);
    if (peer == peers.end()) return;
    network.Send({.kind = PacketKind::Close, .from = serverEndpoint, .to = peer->second});
    // Uses peer->second, so it must run before the erase below invalidates the iterator.
    connectionOfPeer.erase(peer->second);
    peers.erase(peer);
    pending.push_back(MakeEvent(TransportSide::Server, TransportEventType::Disconnected, connection));
}

std::size_t MemoryTransport::ServerBacklogBytes(TransportConnectionId connection) const {
    const auto peer = peers.find(connection);
    // Measured on the client's own queue, so the figure falls when the client side receives.
    return peer == peers.end() ? 0 : network.QueuedBytes(peer->second);
}

std::string MemoryTransport::ServerAddress(TransportConnectionId connection) const {
    const auto peer = peers.find(connection);
    return peer == peers.end() ? std::string() : network.AddressOf(peer->second);
}

bool MemoryTransport::ClientConnect(std::string_view, std::uint16_t port) {
    if (clientState != ClientState::Idle) return false;
    clientEndpoint = network.AddEndpoint(def.address);
    clientState = ClientState::Connecting;
    network.Connect(clientEndpoint, port);
    return true;
}

void MemoryTransport::ClientDisconnect() {
    if (clientState == ClientState::Idle) return;
    if (clientServer != 0) network.Send({.kind = PacketKind::Close, .from = clientEndpoint, .to = clientServer});
    // EndClient zeroes both endpoints, so the Close above has to be sent first.
    EndClient();
    pending.push_back(MakeEvent(TransportSide::Client, TransportEventType::Disconnected));
}

bool MemoryTransport::ClientSend(Channel channel, std::span<const std::byte> data) {
    if (clientState != ClientState::Connected) return false;
    network.Send({.kind = PacketKind::Data, .from = clientEndpoint, .to = clientServer, .channel = channel, .data = Copy(data)});
    return true;
}

std::vector<TransportEvent> MemoryTransport::Poll() {
    std::vector<TransportEvent> events = std::move(pending);
    pending.clear();
    // Server before client: when one transport hosts both and latency is 0, an Accept sent here
    // can reach the client within the same Poll.
    if (ServerActive()) ReceiveAsServer(events);
    if (clientState != ClientState::Idle) ReceiveAsClient(events);
    return events;
}

void MemoryTransport::ReceiveAsServer(std::vector<TransportEvent>& events) {
    for (auto& packet : network.Receive(serverEndpoint)) {
        const auto known = connectionOfPeer.find(packet.from);
        if (packet.kind == PacketKind::Connect && known == connectionOfPeer.end()) {
            // Checked before an id is taken, so a refused client leaves no state. With
            // maxConnections 2 and two peers in, a third gets Refuse.
            if (peers.size() >= def.maxConnections) {
                network.Send({.kind = PacketKind::Refuse, .from = serverEndpoint, .to = packet.from});
                continue;
            }
            // ServerStop does not reset the counter, so ids stay unique across restarts.
            const TransportConnectionId connection = nextConnection++;
            peers[connection] = packet.from;
            connectionOfPeer[packet.from] = connection;
            network.Send({.kind = PacketKind::Accept, .from = serverEndpoint, .to = packet.from});
            events.push_back(MakeEvent(TransportSide::Server, TransportEventType::Connected, connection));
            continue;
        }
        // Drops leftovers from peers no longer in the maps, such as data in flight when
        // ServerDisconnect ran; no event follows a connection's Disconnected.
        if (known == connectionOfPeer.end()) continue;
        // Copied out because the Close branch erases the map entry and still needs the id.
        const TransportConnectionId connection = known->second;
        if (packet.kind == PacketKind::Data) {
            TransportEvent event = MakeEvent(TransportSide::Server, TransportEventType::Data, connection);
            event.channel = packet.channel;
            event.data = std::move(packet.data);
            events.push_back(std::move(event));
        } else if (packet.kind == PacketKind::Close) {
            peers.erase(connection);
            connectionOfPeer.erase(known);
            events.push_back(MakeEvent(TransportSide::Server, TransportEventType::Disconnected, connection));
        }
    }
}

void MemoryTransport::ReceiveAsClient(std::vector<TransportEvent>& events) {
    for (auto& packet : network.Receive(clientEndpoint)) {
        if (packet.kind == PacketKind::Accept && clientState == ClientState::Connecting) {
            // Connect went out by port, so the Accept is where the client learns the server's
            // endpoint.
            clientServer = packet.from;
            clientState = ClientState::Connected;
            events.push_back(MakeEvent(TransportSide::Client, TransportEventType::Connected));
        } else if (packet.kind == PacketKind::Refuse || (packet.kind == PacketKind::Close && clientState == ClientState::Connecting)) {
            // A failed attempt yields two events, Error and then Disconnected.
            EndClient();
            TransportEvent error = MakeEvent(TransportSide::Client, TransportEventType::Error);
            error.error = "could not connect";
            events.push_back(std::move(error));
            events.push_back(MakeEvent(TransportSide::Client, TransportEventType::Disconnected));
            return;
        } else if (packet.kind == PacketKind::Close) {
            EndClient();
            events.push_back(MakeEvent(TransportSide::Client, TransportEventType::Disconnected));
            // The client endpoint is gone, so the rest of this batch is dropped.
            return;
        } else if (packet.kind == PacketKind::Data && packet.from == clientServer) {
            TransportEvent event = MakeEvent(TransportSide::Client, TransportEventType::Data);
            event.channel = packet.channel;
            event.data = std::move(packet.data);
            events.push_back(std::move(event));
        }
    }
}

// Sends nothing itself. Removing the endpoint discards its queue, and packets still sent to it
// vanish.
void MemoryTransport::EndClient() {
    network.RemoveEndpoint(clientEndpoint);
    clientEndpoint = 0;
    clientServer = 0;
    clientState = ClientState::Idle;
}

}  // namespace net
