// 10,000 small reliable messages sent by a client, echoed by the server and received back, over
// loopback UDP (ENet), with and without the encrypting transport. Counter x_plain in the
// encrypted run: its time over the plain run's.

#include "net/crypto/EncryptedTransport.hpp"
#include "net/transport/EnetTransport.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>

namespace {

constexpr int Messages = 10000;

// Both ends of one link, driven in turn by the same thread, so neither advances unless the loops
// below poll it.
struct Pair {
    std::unique_ptr<net::Transport> server;
    std::unique_ptr<net::Transport> client;
};

Pair MakePair(bool isEncrypted) {
    if (!isEncrypted) return {std::make_unique<net::EnetTransport>(), std::make_unique<net::EnetTransport>()};
    // The encrypted pair wraps the same ENet transport, so the two runs differ by the encrypting
    // layer. The server key is generated anew for each pair and the client holds no copy to
    // compare, hence a callback that accepts every key.
    return {std::make_unique<net::EncryptedTransport>(net::EncryptedTransportDef{
                .inner = std::make_unique<net::EnetTransport>(), .serverKeys = net::ServerKeyPair::Generate()}),
            std::make_unique<net::EncryptedTransport>(net::EncryptedTransportDef{
                .inner = std::make_unique<net::EnetTransport>(),
                .validateServerKey = [](std::span<const std::byte>, std::string_view) { return true; }})};
}

bool Connect(Pair& pair) {
    // Port 0 asks the system for a free port, so the server must start before ServerPort is read;
    // the short-circuit keeps that order.
    if (!pair.server->ServerStart(0) || !pair.client->ClientConnect("127.0.0.1", pair.server->ServerPort())) return false;
    bool isServerIn = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(isServerIn && pair.client->ClientConnected()) && std::chrono::steady_clock::now() < deadline) {
        // The Connected event shows up in a single poll, so the flag accumulates with |= and later
        // polls cannot clear it.
        for (const auto& event : pair.server->Poll()) isServerIn |= event.type == net::TransportEventType::Connected;
        (void)pair.client->Poll();
    }
    return isServerIn && pair.client->ClientConnected();
}

// Returns false when the echoes stop coming (a broken link, not a slow one).
bool RoundTrip(Pair& pair) {
    std::array<std::byte, 16> message{};
    for (int i = 0; i < Messages; ++i) {
        // Keeps the low byte only, so message 256 starts with 0 again. The echoes are counted, not
        // compared.
        message[0] = static_cast<std::byte>(i);
        pair.client->ClientSend(net::Channel::Reliable, message);
    }
    int received = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (received < Messages && std::chrono::steady_clock::now() < deadline) {
        for (const auto& event : pair.server->Poll()) {
            if (event.type == net::TransportEventType::Data) pair.server->ServerSend(event.connectionId, event.channel, event.data);
        }
        for (const auto& event : pair.client->Poll()) received += event.type == net::TransportEventType::Data;
    }
    return received == Messages;
}

// Carries the plain run's average to the encrypted run, so the plain benchmark has to run first.
// While it is still 0, x_plain is left out.
double plainSecondsPerRun = 0.0;

void Run(benchmark::State& state, bool isEncrypted) {
    Pair pair = MakePair(isEncrypted);
    if (!Connect(pair)) {
        state.SkipWithError("no loopback connection");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!RoundTrip(pair)) {
            state.SkipWithError("echoes stopped");
            return;
        }
    }
    // The average for one iteration of 10,000 echoes, with connecting excluded. A plain 0.2 s and
    // an encrypted 0.3 s would give x_plain = 1.5.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                           static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * Messages);
    if (!isEncrypted) plainSecondsPerRun = seconds;
    if (isEncrypted && plainSecondsPerRun > 0.0) state.counters["x_plain"] = seconds / plainSecondsPerRun;
}

void ReliableRoundTripPlain(benchmark::State& state) {
    Run(state, false);
}
void ReliableRoundTripEncrypted(benchmark::State& state) {
    Run(state, true);
}

}  // namespace

// Registered ahead of the encrypted run, which divides by its result.
BENCHMARK(ReliableRoundTripPlain)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(ReliableRoundTripEncrypted)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_MAIN();
