// Transform sync of a server with eight full arenas (8 x (8 players + 20 monsters), every object
// moving every frame) to one client over the memory transport: bytes per second the client's
// transport receives over 10 simulated seconds at 50 frames per second, against the budget of
// 32 KB/s (32768 bytes/s) down; and the encode plus decode time of one such batch.
// Counters: down_Bps, budget_ratio (down / budget), batch_bytes, and the batch's bytes split into
// ids, x, y and the rest, to show what dominates. The arenas sit on a 4 x 2 grid 100 units apart:
// a coordinate costs 3 bytes from about 36 to 1060 units off the origin, so the layout barely
// matters.

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/Random.hpp"

#include "net/core/Messages.hpp"
#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkManager.hpp"
#include "net/core/NetworkServer.hpp"
#include "net/core/NetworkTransform.hpp"

#include "tests/support/NetworkFixture.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Both benchmarks use the same load: 8 arenas of 28 objects, so SpawnArenas always makes 224
// movers.
constexpr int Arenas = 8;
constexpr int ObjectsPerArena = 8 + 20;
constexpr float ArenaHalfSize = 20.0f;
constexpr float ArenaSpacing = 100.0f;
constexpr double FrameSeconds = 0.02;
constexpr int MeasuredFrames = 500;  // 10 s at 50 frames per second
constexpr double BudgetBytesPerSecond = 32.0 * 1024.0;
constexpr const char* MoverTemplate = "BenchMover";

/// Passes everything through to the wrapped transport and counts the data the client receives.
class CountingTransport final : public net::Transport {
public:
    // In the initialiser, the inner in parentheses is the parameter, which hides the member of the
    // same name. The counter owns the transport it forwards to.
    explicit CountingTransport(std::unique_ptr<net::Transport> inner) : inner(std::move(inner)) {}

    [[nodiscard]] bool ServerStart(std::uint16_t port) override { return inner->ServerStart(port); }
    void ServerStop() override { inner->ServerStop(); }
    [[nodiscard]] bool ServerActive() const override { return inner->ServerActive(); }
    [[nodiscard]] std::uint16_t ServerPort() const override { return inner->ServerPort(); }
    bool ServerSend(net::TransportConnectionId connection, net::Channel channel,
                    std::span<const std::byte> data) override {
        return inner->ServerSend(connection, channel, data);
    }
    void ServerDisconnect(net::TransportConnectionId connection) override { inner->ServerDisconnect(connection); }
    [[nodiscard]] std::string ServerAddress(net::TransportConnectionId connection) const override {
        return inner->ServerAddress(connection);
    }
    [[nodiscard]] bool ClientConnect(std::string_view host, std::uint16_t port) override {
        return inner->ClientConnect(host, port);
    }
    void ClientDisconnect() override { inner->ClientDisconnect(); }
    [[nodiscard]] bool ClientConnected() const override { return inner->ClientConnected(); }
    bool ClientSend(net::Channel channel, std::span<const std::byte> data) override {
        return inner->ClientSend(channel, data);
    }
    // The one method that does more than forward. It tallies payload sizes of client-side data
    // events and returns the list unchanged, so the caller sees the same events as without the
    // wrapper.
    [[nodiscard]] std::vector<net::TransportEvent> Poll() override {
        auto events = inner->Poll();
        for (const auto& event : events) {
            if (event.side != net::TransportSide::Client || event.type != net::TransportEventType::Data) continue;
            receivedBytes += event.data.size();
            ++receivedMessages;
        }
        return events;
    }

    // Public so that the benchmark can zero both tallies once connecting and spawning are over.
    std::size_t receivedBytes = 0;
    std::size_t receivedMessages = 0;

private:
    std::unique_ptr<net::Transport> inner;
};

// What MoveAll needs to advance one object. The pointer is bare and never deleted here, so a mover
// is usable only while the fixture that holds its world lives. The centre stays fixed; the
// velocity is in units per second and changes sign at the edges.
struct Mover {
    engine::Object* object = nullptr;
    engine::Vec2 centre;
    engine::Vec2 velocity;
};

// Handed to the fixture in both benchmarks. SpawnArenas instantiates by the same template name,
// and BatchOf dereferences the NetworkIdentity added here without checking for null.
void RegisterMover(engine::World& world) {
    net::RegisterNetworkTemplate(world, MoverTemplate, [](engine::Object& object) {
        object.Add<net::NetworkIdentity>();
        object.Add<net::NetworkTransform>();
    });
}

// Column and row come from integer arithmetic before the casts: arena 5 gives 5 % 4 = 1 and 5 / 4
// = 1, so its centre is (100, 100). Arenas 0 to 7 fill x from 0 to 300 and y from 0 to 100.
engine::Vec2 ArenaCentre(int arena) {
    return {static_cast<float>(arena % 4) * ArenaSpacing, static_cast<float>(arena / 4) * ArenaSpacing};
}

// Players run at 5 units/s, monsters at 2 to 4: every object crosses at least one
// quantisation step per frame.
std::vector<Mover> SpawnArenas(engine::World& server) {
    // The fixed seed gives both benchmarks the same layout. The order of draws is part of that: a
    // speed for monsters only, then the angle, x and y, the last two in order because braces
    // evaluate left to right.
    engine::Random random(7);
    std::vector<Mover> movers;
    for (int arena = 0; arena < Arenas; ++arena) {
        const engine::Vec2 centre = ArenaCentre(arena);
        for (int i = 0; i < ObjectsPerArena; ++i) {
            const float speed = i < 8 ? 5.0f : random.Range(2.0f, 4.0f);
            const float angle = random.Range(0.0f, 6.2831853f);
            const engine::Vec2 start{centre.x + random.Range(-ArenaHalfSize, ArenaHalfSize),
                                     centre.y + random.Range(-ArenaHalfSize, ArenaHalfSize)};
            engine::Object* object = server.Instantiate(MoverTemplate, {start.x, start.y, 0.0f});
            net::NetworkContext::Of(server).Server().Spawn(*object);
            movers.push_back({object, centre, {std::cos(angle) * speed, std::sin(angle) * speed}});
        }
    }
    return movers;
}

// Straight lines, bouncing off the arena's edges.
void MoveAll(std::vector<Mover>& movers) {
    for (Mover& mover : movers) {
        const engine::Vec3 position = mover.object->Position();
        engine::Vec2 next{position.x + mover.velocity.x * static_cast<float>(FrameSeconds),
                          position.y + mover.velocity.y * static_cast<float>(FrameSeconds)};
        if (std::abs(next.x - mover.centre.x) > ArenaHalfSize) mover.velocity.x = -mover.velocity.x;
        if (std::abs(next.y - mover.centre.y) > ArenaHalfSize) mover.velocity.y = -mover.velocity.y;
        mover.object->SetPosition({next.x, next.y, position.z});
    }
}

// The batch the server would send for these positions with every object moved.
net::TransformBatchMessage BatchOf(const std::vector<Mover>& movers) {
    net::TransformBatchMessage batch;
    batch.sequence = 4711;
    batch.serverTime = 1234.56;
    std::uint32_t previous = 0;
    for (const Mover& mover : movers) {
        const std::uint32_t netId = mover.object->Get<net::NetworkIdentity>()->NetId();
        const engine::Vec3 position = mover.object->Position();
        // Ids are stored as differences from the previous one, the first counted from 0: ids 5, 6,
        // 7 become 5, 1, 1. The subtraction is unsigned, so an id lower than its predecessor would
        // wrap to a huge step.
        batch.netIdSteps.push_back(netId - previous);
        previous = netId;
        batch.quantisedX.push_back(net::NetworkTransform::Quantise(position.x));
        batch.quantisedY.push_back(net::NetworkTransform::Quantise(position.y));
    }
    return batch;
}

// Encodes the value alone in a fresh writer to learn its size. A failed write counts as 0, which
// moves those bytes into the rest counter.
template <class Value>
std::size_t WireSize(const Value& value) {
    net::NetworkWriter writer;
    return net::Write(writer, value) ? writer.Size() : 0;
}

void ReportBatchSplit(benchmark::State& state, const net::TransformBatchMessage& batch) {
    net::NetworkWriter writer;
    if (!net::WriteMessage(writer, batch)) state.SkipWithError("batch could not be written");
    const std::size_t ids = WireSize(batch.netIdSteps);
    const std::size_t xs = WireSize(batch.quantisedX);
    const std::size_t ys = WireSize(batch.quantisedY);
    state.counters["batch_bytes"] = static_cast<double>(writer.Size());
    state.counters["batch_ids_bytes"] = static_cast<double>(ids);
    state.counters["batch_x_bytes"] = static_cast<double>(xs);
    state.counters["batch_y_bytes"] = static_cast<double>(ys);
    // The remainder after the three vectors, which holds as long as each takes as many bytes alone
    // as inside the message.
    state.counters["batch_rest_bytes"] = static_cast<double>(writer.Size() - ids - xs - ys);
    state.counters["objects"] = static_cast<double>(batch.netIdSteps.size());
}

void TransformSyncDownstream(benchmark::State& state) {
    for (auto _ : state) {
        testsupport::NetworkFixture fixture(1, RegisterMover);
        CountingTransport* counter = nullptr;
        // Done before ConnectAll, so the connection runs through the counter from the start. The
        // raw pointer is taken before ownership leaves the lambda, and it is valid only while the
        // client keeps the transport.
        fixture.ClientManager(0).WrapTransport([&counter](std::unique_ptr<net::Transport> inner) {
            auto counting = std::make_unique<CountingTransport>(std::move(inner));
            counter = counting.get();
            return counting;
        });
        if (!fixture.ConnectAll()) {
            state.SkipWithError("client did not connect");
            return;
        }
        std::vector<Mover> movers = SpawnArenas(fixture.Server());
        const auto& spawned = net::NetworkContext::Of(fixture.Client(0)).Client().Spawned();
        // Strictly more than the movers: the client must list at least 225 objects before
        // measuring starts.
        if (!fixture.StepUntil([&] { return spawned.size() > movers.size(); })) {
            state.SkipWithError("objects did not reach the client");
            return;
        }
        // Drops the connection and spawn traffic, leaving only what arrives during the measured
        // frames.
        counter->receivedBytes = 0;
        counter->receivedMessages = 0;
        for (int frame = 0; frame < MeasuredFrames; ++frame) {
            // Moving comes before stepping, so each step works with fresh positions.
            MoveAll(movers);
            fixture.Step(1, FrameSeconds);
        }
        // Simulated time, 500 x 0.02 = 10 seconds, not the time the benchmark took. A ratio above
        // 1 means over budget; 16384 bytes/s would give 0.5.
        const double seconds = MeasuredFrames * FrameSeconds;
        const double bytesPerSecond = static_cast<double>(counter->receivedBytes) / seconds;
        state.counters["down_Bps"] = bytesPerSecond;
        state.counters["budget_ratio"] = bytesPerSecond / BudgetBytesPerSecond;
        state.counters["messages_per_s"] = static_cast<double>(counter->receivedMessages) / seconds;
        // The split comes from a batch rebuilt from the final positions, not from one captured on
        // the way to the client.
        ReportBatchSplit(state, BatchOf(movers));
    }
}

// Times only writing and reading of one prebuilt batch. The fixture has no clients, and the server
// is started before SpawnArenas spawns objects on it.
void BatchEncodeDecode(benchmark::State& state) {
    testsupport::NetworkFixture fixture(0, RegisterMover);
    if (!fixture.ServerManager().StartServer()) {
        state.SkipWithError("server did not start");
        return;
    }
    std::vector<Mover> movers = SpawnArenas(fixture.Server());
    MoveAll(movers);
    const net::TransformBatchMessage batch = BatchOf(movers);
    net::NetworkWriter writer;
    net::TransformBatchMessage decoded;
    for (auto _ : state) {
        writer.Reset();
        benchmark::DoNotOptimize(net::WriteMessage(writer, batch));
        net::NetworkReader reader(writer.Data());
        // WriteMessage puts a variable-length integer ahead of the batch's fields. It must be
        // consumed first, or Read would start at the wrong byte.
        benchmark::DoNotOptimize(reader.ReadVarUInt());
        benchmark::DoNotOptimize(net::Read(reader, decoded));
    }
    if (decoded.quantisedX != batch.quantisedX) state.SkipWithError("batch did not survive the round trip");
    ReportBatchSplit(state, batch);
}

}  // namespace

// One iteration is enough, as each already simulates the full 10 seconds and overwrites the
// counters.
BENCHMARK(TransformSyncDownstream)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BatchEncodeDecode)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
