#pragma once

#include "net/transport/Transport.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace net {

struct MemoryNetworkDef {
    /// Seconds. Without a clock, time stands at 0 and latency must stay 0.
    std::function<double()> clock = nullptr;
    double latencySeconds = 0.0;  // one way, every packet
    double lossRate = 0.0;        // share of unreliable messages lost, 0..1
    std::uint32_t seed = 1;       // loss is drawn from a generator with this seed
};

/// The wire between MemoryTransports of one process: a test creates one and hands it to every
/// side. Packets arrive in send order once their latency has passed on the caller's clock, so a
/// hand-driven clock decides exactly when. Must outlive its transports.
class MemoryNetwork {
public:
    using EndpointId = std::uint32_t;

    enum class PacketKind : std::uint8_t { Connect, Accept, Refuse, Data, Close };

    struct Packet {
        PacketKind kind = PacketKind::Data;
        EndpointId from = 0;
        EndpointId to = 0;
        Channel channel = Channel::Reliable;
        std::vector<std::byte> data = {};
        double deliverAt = 0.0;
    };

    explicit MemoryNetwork(MemoryNetworkDef def = {});
    MemoryNetwork(const MemoryNetwork&) = delete;
    MemoryNetwork& operator=(const MemoryNetwork&) = delete;

    void SetLatency(double seconds) { def.latencySeconds = seconds; }
    void SetLossRate(double rate) { def.lossRate = rate; }
    [[nodiscard]] double Now() const;

    // Used by MemoryTransport.
    /// A new endpoint that others see coming from the address ("memory-<id>" when empty).
    [[nodiscard]] EndpointId AddEndpoint(std::string address = {});
    [[nodiscard]] std::string AddressOf(EndpointId endpoint) const;
    /// Drops the endpoint's queue and any listening port it holds.
    void RemoveEndpoint(EndpointId endpoint);
    /// Binds a port (0 picks a free one) to the endpoint; false when the port is taken.
    [[nodiscard]] bool Listen(EndpointId endpoint, std::uint16_t& port);
    /// Sends a Connect to whoever listens on the port, or answers with a Refuse.
    void Connect(EndpointId from, std::uint16_t port);
    /// Queues a packet; unreliable data may be lost. Packets to a removed endpoint vanish.
    void Send(Packet packet);
    /// The packets for the endpoint whose time has come, in send order.
    [[nodiscard]] std::vector<Packet> Receive(EndpointId endpoint);
    /// Data bytes on their way to the endpoint that it has not received yet.
    [[nodiscard]] std::size_t QueuedBytes(EndpointId endpoint) const;

private:
    struct Queue {
        // In send order; kept as a vector whose memory stays between sends (a deque takes and
        // frees a block every few packets).
        std::vector<Packet> packets;
        std::size_t dataBytes = 0;
        std::string address;
    };

    MemoryNetworkDef def;
    std::mt19937 random;
    EndpointId nextEndpoint = 1;
    std::unordered_map<EndpointId, Queue> queues;
    std::map<std::uint16_t, EndpointId> listeners;
};

}  // namespace net
