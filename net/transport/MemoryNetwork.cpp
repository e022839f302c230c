/*
 * Simulates a network inside one process, with a packet queue for each endpoint and a table from
 * port to listening endpoint. Connect looks up the port and sends a connect or refuse packet
 * through the same path as data. Send stamps the delivery time and may lose unreliable data;
 * Receive hands out what is due by the clock.
 */
#include "net/transport/MemoryNetwork.hpp"

#include <algorithm>

namespace net {

// The seed is read from def, so def must be initialised before random.
MemoryNetwork::MemoryNetwork(MemoryNetworkDef definition) : def(std::move(definition)), random(def.seed) {}

double MemoryNetwork::Now() const {
    return def.clock ? def.clock() : 0.0;
}

MemoryNetwork::EndpointId MemoryNetwork::AddEndpoint(std::string address) {
    const EndpointId endpoint = nextEndpoint++;
    queues[endpoint].address = address.empty() ? "memory-" + std::to_string(endpoint) : std::move(address);
    return endpoint;
}

std::string MemoryNetwork::AddressOf(EndpointId endpoint) const {
    const auto queue = queues.find(endpoint);
    return queue == queues.end() ? std::string() : queue->second.address;
}

void MemoryNetwork::RemoveEndpoint(EndpointId endpoint) {
    // Packets still waiting for this endpoint are discarded, and later ones find no queue.
    queues.erase(endpoint);
    std::erase_if(listeners, [endpoint](const auto& entry) { return entry.second == endpoint; });
}

bool MemoryNetwork::Listen(EndpointId endpoint, std::uint16_t& port) {
    // Port 0 asks for the lowest free port and is overwritten with it: with 1 and 2 taken, it
    // becomes 3.
    if (port == 0) {
        port = 1;
        while (listeners.contains(port)) ++port;
    }
    // emplace keeps an existing listener, so a taken port returns false.
    return listeners.emplace(port, endpoint).second;
}

void MemoryNetwork::Connect(EndpointId from, std::uint16_t port) {
    const auto listener = listeners.find(port);
    if (listener == listeners.end()) {
        Send(Packet{.kind = PacketKind::Refuse, .from = 0, .to = from});
        return;
    }
    Send(Packet{.kind = PacketKind::Connect, .from = from, .to = listener->second});
}

void MemoryNetwork::Send(Packet packet) {
    const auto queue = queues.find(packet.to);
    if (queue == queues.end()) return;
    // Only unreliable data can be lost; connects, refusals and reliable data always pass this
    // test.
    if (packet.kind == PacketKind::Data && packet.channel == Channel::Unreliable && def.lossRate > 0.0 &&
        std::uniform_real_distribution<double>(0.0, 1.0)(random) < def.lossRate) {
        return;
    }
    packet.deliverAt = Now() + def.latencySeconds;
    queue->second.dataBytes += packet.data.size();
    queue->second.packets.push_back(std::move(packet));
}

std::vector<MemoryNetwork::Packet> MemoryNetwork::Receive(EndpointId endpoint) {
    std::vector<Packet> due;
    const auto queue = queues.find(endpoint);
    if (queue == queues.end()) return due;
    const double now = Now();
    // Head of line: a later packet never overtakes an earlier one, even if latency shrank.
    std::vector<Packet>& packets = queue->second.packets;
    // With delivery times 5.0 and 4.8 and a clock at 4.9, nothing is due: the first packet holds
    // back the second.
    const auto firstLater = std::find_if(packets.begin(), packets.end(),
                                         [now](const Packet& packet) { return packet.deliverAt > now; });
    due.reserve(static_cast<std::size_t>(firstLater - packets.begin()));
    for (auto packet = packets.begin(); packet != firstLater; ++packet) {
        queue->second.dataBytes -= packet->data.size();
        due.push_back(std::move(*packet));
    }
    packets.erase(packets.begin(), firstLater);
    return due;
}

std::size_t MemoryNetwork::QueuedBytes(EndpointId endpoint) const {
    const auto queue = queues.find(endpoint);
    return queue == queues.end() ? 0 : queue->second.dataBytes;
}

}  // namespace net
