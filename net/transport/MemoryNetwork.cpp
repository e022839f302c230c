#include "net/transport/MemoryNetwork.hpp"

namespace net {

MemoryNetwork::MemoryNetwork(MemoryNetworkDef definition) : def(std::move(definition)), random(def.seed) {}

double MemoryNetwork::Now() const {
    return def.clock ? def.clock() : 0.0;
}

MemoryNetwork::EndpointId MemoryNetwork::AddEndpoint() {
    const EndpointId endpoint = nextEndpoint++;
    queues[endpoint];
    return endpoint;
}

void MemoryNetwork::RemoveEndpoint(EndpointId endpoint) {
    queues.erase(endpoint);
    std::erase_if(listeners, [endpoint](const auto& entry) { return entry.second == endpoint; });
}

bool MemoryNetwork::Listen(EndpointId endpoint, std::uint16_t& port) {
    if (port == 0) {
        port = 1;
        while (listeners.contains(port)) ++port;
    }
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
    if (packet.kind == PacketKind::Data && packet.channel == Channel::Unreliable && def.lossRate > 0.0 &&
        std::uniform_real_distribution<double>(0.0, 1.0)(random) < def.lossRate) {
        return;
    }
    packet.deliverAt = Now() + def.latencySeconds;
    queue->second.push_back(std::move(packet));
}

std::vector<MemoryNetwork::Packet> MemoryNetwork::Receive(EndpointId endpoint) {
    std::vector<Packet> due;
    const auto queue = queues.find(endpoint);
    if (queue == queues.end()) return due;
    const double now = Now();
    // Head of line: a later packet never overtakes an earlier one, even if latency shrank.
    while (!queue->second.empty() && queue->second.front().deliverAt <= now) {
        due.push_back(std::move(queue->second.front()));
        queue->second.pop_front();
    }
    return due;
}

}  // namespace net
