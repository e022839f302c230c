/*
 * Carries server and client traffic over ENet hosts and turns ENet's callbacks-free event queue
 * into transport events. Each server peer stores its connection number in its data pointer, and a
 * map leads back from number to peer; number 0 marks a peer that has been forgotten. Poll drives
 * everything: it hands out events queued by local calls, services both hosts and then flushes.
 * Sends only queue packets, which leave on a later Poll or Flush.
 */
#include "net/transport/EnetTransport.hpp"

#include "engine/log/Log.hpp"

#include <enet/enet.h>

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace net {
namespace {

constexpr std::size_t ChannelCount = 2;

// ENet keeps process-wide state; the last transport alive releases it. This counter is the only
// process-wide state here, because the library demands it.
class EnetLibraryUse {
public:
    EnetLibraryUse() {
        std::lock_guard lock(Mutex());
        // Only the first user starts the library. If that fails, later users see the same failure
        // until the count is back at zero, after which a new first user tries again.
        if (Users()++ == 0) Initialised() = enet_initialize() == 0;
        if (!Initialised()) engine::log::Error("net", "ENet could not be initialised");
    }
    ~EnetLibraryUse() {
        std::lock_guard lock(Mutex());
        // The count drops even when the start failed, but the library is released only if it was
        // really running.
        if (--Users() == 0 && Initialised()) {
            enet_deinitialize();
            Initialised() = false;
        }
    }
    EnetLibraryUse(const EnetLibraryUse&) = delete;
    EnetLibraryUse& operator=(const EnetLibraryUse&) = delete;

    [[nodiscard]] bool IsReady() const {
        std::lock_guard lock(Mutex());
        return Initialised();
    }

private:
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static int& Users() {
        static int users = 0;
        return users;
    }
    static bool& Initialised() {
        static bool initialised = false;
        return initialised;
    }
};

struct HostDeleter {
    void operator()(ENetHost* host) const { enet_host_destroy(host); }
};
using HostPtr = std::unique_ptr<ENetHost, HostDeleter>;

TransportConnectionId IdOf(const ENetPeer* peer) {
    // The number itself is kept in the pointer-sized field; it is never used as an address.
    return static_cast<TransportConnectionId>(reinterpret_cast<std::uintptr_t>(peer->data));
}

void SetId(ENetPeer* peer, TransportConnectionId connection) {
    peer->data = reinterpret_cast<void*>(static_cast<std::uintptr_t>(connection));
}

bool SendOn(ENetPeer* peer, Channel channel, std::span<const std::byte> data) {
    // Without the reliable flag ENet does not resend a lost packet.
    const enet_uint32 flags = channel == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
    ENetPacket* packet = enet_packet_create(data.data(), data.size(), flags);
    if (!packet) return false;
    // The channel's numeric value is the ENet channel. A successful send hands the packet to ENet;
    // after a failed one it still belongs to this function and must be destroyed here.
    if (enet_peer_send(peer, static_cast<enet_uint8>(channel), packet) != 0) {
        enet_packet_destroy(packet);
        return false;
    }
    return true;
}

// Each fragment of a large packet is a command of its own, so fragment lengths add up to the
// bytes still to be delivered.
std::size_t QueuedBytes(ENetList& commands) {
    std::size_t bytes = 0;
    for (ENetListIterator node = enet_list_begin(&commands); node != enet_list_end(&commands);
         node = enet_list_next(node)) {
        // The cast works because the list node is the first member of ENetOutgoingCommand. A
        // 3000-byte packet cut into 1400, 1400 and 200 adds up to 3000 again.
        bytes += reinterpret_cast<const ENetOutgoingCommand*>(node)->fragmentLength;
    }
    return bytes;
}

TransportEvent DataEvent(TransportSide side, TransportConnectionId connection, const ENetEvent& event) {
    TransportEvent result;
    result.side = side;
    result.type = TransportEventType::Data;
    result.connectionId = connection;
    result.channel = event.channelID == 0 ? Channel::Reliable : Channel::Unreliable;
    const auto* bytes = reinterpret_cast<const std::byte*>(event.packet->data);
    // Copies the bytes, since the poll loops destroy the packet right after building the event.
    result.data.assign(bytes, bytes + event.packet->dataLength);
    return result;
}

}  // namespace

struct EnetTransport::Impl {
    // Declared first so that it is destroyed last: both hosts must be gone before ENet is shut
    // down.
    EnetLibraryUse library;
    std::size_t maxConnections = 0;
    std::uint32_t timeoutMs = Transport::DefaultTimeoutMs;

    HostPtr server;
    std::uint16_t serverPort = 0;
    // Starts at 1 because 0 stands for no connection in a peer's data.
    TransportConnectionId nextConnection = 1;
    // The peers belong to the server host, so these pointers are valid only while it lives.
    std::unordered_map<TransportConnectionId, ENetPeer*> peers;

    HostPtr client;
    ENetPeer* clientPeer = nullptr;  // owned by the client host
    // Set by ENet's connect event, not by ClientConnect, so it stays false while an attempt is
    // under way.
    bool isClientConnected = false;

    // Events caused by local calls between polls; the next Poll returns them ahead of newer ones.
    std::vector<TransportEvent> pending;

    // A limit of 0 keeps ENet's default. With minimum and maximum equal, elapsed time decides when
    // a peer is lost, not the number of resends.
    void ApplyTimeout(ENetPeer* peer) const { enet_peer_timeout(peer, 0, timeoutMs, timeoutMs); }
    void PollServer(std::vector<TransportEvent>& events);
    void PollClient(std::vector<TransportEvent>& events);
    void EndClient() {
        // Destroying the host frees the peer too, so the pointer must be cleared along with it.
        client.reset();
        clientPeer = nullptr;
        isClientConnected = false;
    }
};

EnetTransport::EnetTransport(std::size_t maxConnections) : impl(std::make_unique<Impl>()) {
    impl->maxConnections = maxConnections;
}

EnetTransport::~EnetTransport() {
    // Both calls return at once when their side is not running; otherwise they send the remote
    // side a notice before the hosts are destroyed.
    ServerStop();
    ClientDisconnect();
}

bool EnetTransport::ServerStart(std::uint16_t port) {
    if (impl->server || !impl->library.IsReady()) return false;
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port;
    // The host stays in a local until it is known to work, so a failure leaves the members as they
    // were. The two zeros set no bandwidth limit.
    HostPtr host(enet_host_create(&address, impl->maxConnections, ChannelCount, 0, 0));
    if (!host) {
        engine::log::Error("net", "could not listen on UDP port={}", port);
        return false;
    }
    ENetAddress bound{};
    // For port 0 the system picks a free port; this reads back the real one for ServerPort.
    if (enet_socket_get_address(host->socket, &bound) == 0) port = bound.port;
    impl->server = std::move(host);
    impl->serverPort = port;
    return true;
}

void EnetTransport::ServerStop() {
    if (!impl->server) return;
    // Must come before the reset, which frees the peers the map points to.
    for (const auto& [connection, peer] : impl->peers) enet_peer_disconnect_now(peer, 0);
    impl->peers.clear();
    impl->server.reset();
    impl->serverPort = 0;
}

bool EnetTransport::ServerActive() const {
    return impl->server != nullptr;
}

std::uint16_t EnetTransport::ServerPort() const {
    return impl->serverPort;
}

bool EnetTransport::ServerSend(TransportConnectionId connection, Channel channel, std::span<const std::byte> data) {
    const auto peer = impl->peers.find(connection);
    return peer != impl->peers.end() && SendOn(peer->second, channel, data);
}

void EnetTransport::ServerDisconnect(TransportConnectionId connection) {
    const auto peer = impl->peers.find(connection);
    if (peer == impl->peers.end()) return;
    // Forget the peer now: anything ENet still reports for it is ignored.
    SetId(peer->second, 0);
    // ENet sends the packets already queued first, so a last message can still go out before the
    // close.
    enet_peer_disconnect_later(peer->second, 0);
    impl->peers.erase(peer);
    // ENet's own disconnect event will find number 0 and be skipped, so this is the one the caller
    // gets.
    impl->pending.push_back(MakeEvent(TransportSide::Server, TransportEventType::Disconnected, connection));
}

void EnetTransport::ServerDrop(TransportConnectionId connection) {
    const auto peer = impl->peers.find(connection);
    if (peer == impl->peers.end()) return;
    SetId(peer->second, 0);
    // Resets the peer after one unacknowledged notice: the slot is free at once.
    enet_peer_disconnect_now(peer->second, 0);
    impl->peers.erase(peer);
    impl->pending.push_back(MakeEvent(TransportSide::Server, TransportEventType::Disconnected, connection));
}

std::size_t EnetTransport::ServerBacklogBytes(TransportConnectionId connection) const {
    const auto peer = impl->peers.find(connection);
    if (peer == impl->peers.end()) return 0;
    // Adds waiting commands to reliable ones that were sent but not acknowledged, which ENet keeps
    // for resending.
    return QueuedBytes(peer->second->outgoingCommands) + QueuedBytes(peer->second->sentReliableCommands);
}

std::string EnetTransport::ServerAddress(TransportConnectionId connection) const {
    const auto peer = impl->peers.find(connection);
    if (peer == impl->peers.end()) return {};
    char text[64] = {};
    if (enet_address_get_host_ip(&peer->second->address, text, sizeof(text)) != 0) return {};
    return text;
}

bool EnetTransport::ClientConnect(std::string_view host, std::uint16_t port) {
    // One client link at a time; success means only that an attempt has begun, and Poll reports
    // how it ends.
    if (impl->client || !impl->library.IsReady()) return false;
    ENetAddress address{};
    // A string_view need not end in a zero, hence the string. The lookup can block the calling
    // thread.
    if (enet_address_set_host(&address, std::string(host).c_str()) != 0) {
        engine::log::Warn("net", "could not resolve host={}", host);
        return false;
    }
    address.port = port;
    HostPtr clientHost(enet_host_create(nullptr, 1, ChannelCount, 0, 0));
    if (!clientHost) return false;
    ENetPeer* peer = enet_host_connect(clientHost.get(), &address, ChannelCount, 0);
    // The local host pointer frees the new host on this path.
    if (!peer) return false;
    impl->ApplyTimeout(peer);
    impl->client = std::move(clientHost);
    impl->clientPeer = peer;
    return true;
}

void EnetTransport::ClientDisconnect() {
    if (!impl->client) return;
    enet_peer_disconnect_now(impl->clientPeer, 0);
    impl->EndClient();
    // enet_peer_disconnect_now produces no ENet event, so the event is queued by hand, also when
    // the attempt had not yet succeeded.
    impl->pending.push_back(MakeEvent(TransportSide::Client, TransportEventType::Disconnected));
}

bool EnetTransport::ClientConnected() const {
    return impl->isClientConnected;
}

bool EnetTransport::ClientSend(Channel channel, std::span<const std::byte> data) {
    return impl->isClientConnected && SendOn(impl->clientPeer, channel, data);
}

std::vector<TransportEvent> EnetTransport::Poll() {
    std::vector<TransportEvent> events = std::move(impl->pending);
    // A moved-from vector has an unspecified state; clearing makes it empty for the next events.
    impl->pending.clear();
    if (impl->server) impl->PollServer(events);
    if (impl->client) impl->PollClient(events);
    Flush();
    return events;
}

void EnetTransport::Flush() {
    if (impl->server) enet_host_flush(impl->server.get());
    if (impl->client) enet_host_flush(impl->client.get());
}

void EnetTransport::SetTimeoutMs(std::uint32_t milliseconds) {
    Transport::SetTimeoutMs(milliseconds);
    impl->timeoutMs = milliseconds;
    // Existing peers get the new value here; later ones read timeoutMs when they are set up.
    for (const auto& [connection, peer] : impl->peers) impl->ApplyTimeout(peer);
    if (impl->clientPeer) impl->ApplyTimeout(impl->clientPeer);
}

void EnetTransport::Impl::PollServer(std::vector<TransportEvent>& events) {
    ENetEvent event;
    // A wait of 0 makes this return at once. The loop takes all events at hand and stops on none
    // or on an error.
    while (server && enet_host_service(server.get(), &event, 0) > 0) {
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT: {
                const TransportConnectionId connection = nextConnection++;
                SetId(event.peer, connection);
                ApplyTimeout(event.peer);
                peers[connection] = event.peer;
                events.push_back(MakeEvent(TransportSide::Server, TransportEventType::Connected, connection));
                break;
            }
            case ENET_EVENT_TYPE_RECEIVE: {
                const TransportConnectionId connection = IdOf(event.peer);
                if (connection != 0) events.push_back(DataEvent(TransportSide::Server, connection, event));
                // A received packet belongs to the receiver, so it is destroyed even when its peer
                // was forgotten and no event was made.
                enet_packet_destroy(event.packet);
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                const TransportConnectionId connection = IdOf(event.peer);
                // After ServerDisconnect(7) the peer holds 0, so the late ENet event neither
                // touches the map nor reports connection 7 twice.
                if (connection != 0) {
                    peers.erase(connection);
                    SetId(event.peer, 0);
                    events.push_back(MakeEvent(TransportSide::Server, TransportEventType::Disconnected, connection));
                }
                break;
            }
            case ENET_EVENT_TYPE_NONE: break;
        }
    }
}

void EnetTransport::Impl::PollClient(std::vector<TransportEvent>& events) {
    ENetEvent event;
    // The client is tested again on each round because EndClient in the loop destroys the host.
    while (client && enet_host_service(client.get(), &event, 0) > 0) {
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                isClientConnected = true;
                events.push_back(MakeEvent(TransportSide::Client, TransportEventType::Connected));
                break;
            case ENET_EVENT_TYPE_RECEIVE:
                events.push_back(DataEvent(TransportSide::Client, 0, event));
                enet_packet_destroy(event.packet);
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                // A disconnect before any connect means the attempt failed: the caller gets an
                // Error first and then the Disconnected that ends every attempt here.
                if (!isClientConnected) {
                    TransportEvent error = MakeEvent(TransportSide::Client, TransportEventType::Error);
                    error.error = "could not connect";
                    events.push_back(std::move(error));
                }
                events.push_back(MakeEvent(TransportSide::Client, TransportEventType::Disconnected));
                EndClient();
                break;
            case ENET_EVENT_TYPE_NONE: break;
        }
    }
}

}  // namespace net
