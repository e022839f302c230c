// The server's send path for eight full arenas: 8 x (8 players + 20 monsters), every object moving
// every frame and carrying a transform plus a state component. Monsters do not exist in the game
// yet; they are modelled here as networked objects with the synchronised values a monster will
// carry (health, maximum health, AI state, target, aim angle, alive and enraged flags), players
// with theirs (health, maximum health, stamina, aim angle, alive, kills, weapon). A busy fight at
// 50 frames a second: a player's stamina changes every 10th frame, its health every 25th (two
// hits a second), its aim every 50th (one attack a second) and its kills every 500th; a
// monster's health every 25th, its aim and AI state every 50th and its target every 100th
// (staggered by object).
//
//   ObjectSendPath      a server with 8 ready connections on a transport that discards what it
//                       is given: ns and heap allocations per changed object (three values each)
//                       on its way out, counted after warm-up (counters ns_per_object,
//                       allocs_per_object).
//   ArenaDownstream     one client, encrypted link: bytes per second the client receives as sealed
//                       packets, and with transport headers (IPv4 20 + UDP 8 + ENet 4 per datagram,
//                       ENet 6 per reliable and 8 per unreliable command, 24 per fragment of at most
//                       1372 bytes), against 32 KB/s (32768 bytes/s).
//   ServerSend32Clients 32 clients, encrypted links: the server's send (synchronised state and
//                       transforms, sealing included) per frame, median and mean over 250 frames,
//                       and its heap allocations per frame.

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/Random.hpp"

#include "net/core/NetworkBehaviour.hpp"
#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkManager.hpp"
#include "net/core/NetworkServer.hpp"
#include "net/core/NetworkTransform.hpp"
#include "net/crypto/EncryptedTransport.hpp"

#include "tests/support/NetworkFixture.hpp"

#include "bench/HeapAllocations.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Measures the server's outgoing traffic and its cost with one shared load under three setups.
// Arenas8 spawns the objects from the registered templates and changes them frame by frame, so
// that the network code has something to send. ObjectSendPath calls the send directly on a
// transport that drops the data, while the other two benchmarks connect real clients through
// NetworkFixture and wrap their links with Encrypt. CountingTransport measures what reaches one
// client, and SendStopwatch times the send inside the server's own frame. Each fixture benchmark
// waits until the objects have arrived before it starts counting.
constexpr int Arenas = 8;
constexpr int PlayersPerArena = 8;
constexpr int MonstersPerArena = 20;
constexpr float ArenaHalfSize = 20.0f;
constexpr float ArenaSpacing = 100.0f;
constexpr double FrameSeconds = 0.02;
constexpr double BudgetBytesPerSecond = 32.0 * 1024.0;
constexpr const char* PlayerTemplate = "BenchArenaPlayer";
constexpr const char* MonsterTemplate = "BenchArenaMonster";
constexpr const char* StillPlayerTemplate = "BenchArenaPlayerStill";
constexpr const char* StillMonsterTemplate = "BenchArenaMonsterStill";

class PlayerState final : public net::NetworkBehaviour {
public:
    net::SyncVar<std::int32_t> health{this, 100};
    net::SyncVar<std::int32_t> maxHealth{this, 100};
    net::SyncVar<float> stamina{this, 1.0f};
    net::SyncVar<float> aimAngle{this, 0.0f};
    net::SyncVar<bool> isAlive{this, true};
    net::SyncVar<std::int32_t> kills{this, 0};
    net::SyncVar<std::int32_t> weaponId{this, 3};

    // The index shifts each object's schedule, so changes are spread over the frames and do not
    // all fall on one. Each due frame yields a new health value: index 5 is due at frame 20 with
    // 100 - (0 + 5) = 95 and at frame 45 with 100 - (1 + 5) = 94. Health stays within 11 to 100
    // and stamina within 0.0 to 0.9 in steps of a tenth.
    void Change(int frame, int index) {
        if ((frame + index) % 10 == 0) stamina = static_cast<float>((frame + index) % 100) / 100.0f;
        if ((frame + index) % 25 == 0) health = 100 - (frame / 25 + index) % 90;
        if ((frame + index) % 50 == 0) aimAngle = static_cast<float>(frame) * 0.05f + static_cast<float>(index);
        if ((frame + index) % 500 == 0) kills = kills.Get() + 1;
    }
};

class MonsterState final : public net::NetworkBehaviour {
public:
    net::SyncVar<std::int32_t> health{this, 60};
    net::SyncVar<std::int32_t> maxHealth{this, 60};
    net::SyncVar<std::int32_t> aiState{this, 0};
    net::SyncVar<std::uint32_t> targetNetId{this, 0u};
    net::SyncVar<float> aimAngle{this, 0.0f};
    net::SyncVar<bool> isAlive{this, true};
    net::SyncVar<bool> isEnraged{this, false};

    // The periods divide each other, so changes coincide: a frame that is due for the target is
    // also due for health, aim and AI state and makes four values dirty at once. Health stays
    // within 11 to 60, the AI state within 0 to 3 and the target within 1 to 64.
    void Change(int frame, int index) {
        if ((frame + index) % 25 == 0) health = 60 - (frame / 25 + index) % 50;
        if ((frame + index) % 50 == 0) aimAngle = static_cast<float>(frame) * 0.03f + static_cast<float>(index);
        if ((frame + index) % 50 == 0) aiState = (frame / 50 + index) % 4;
        if ((frame + index) % 100 == 0) targetNetId = static_cast<std::uint32_t>(1 + (frame / 100 + index) % 64);
    }
};

/// Times the server's send where it happens in the frame: just before the network send phase,
/// which then finds nothing due.
class SendStopwatch final : public engine::Component {
public:
    void LateUpdate() override {
        net::NetworkServer& server = net::NetworkContext::Of(GetWorld()).Server();
        const std::size_t allocationsBefore = bench::HeapAllocations();
        const auto start = std::chrono::steady_clock::now();
        // Runs whether or not measuring is on, so the send takes the same path while objects are
        // still spawning and only the bookkeeping is switched.
        server.SendDirtyState();
        if (isMeasuring) {
            // The clock is read before anything else, and the allocation count before push_back,
            // so neither the counter's cost nor the growth of the sample list is charged to the
            // send.
            const auto elapsed = std::chrono::steady_clock::now() - start;
            allocations += bench::HeapAllocations() - allocationsBefore;
            samples.push_back(std::chrono::duration<double, std::micro>(elapsed).count());
        }
    }

    bool isMeasuring = false;
    std::vector<double> samples;
    std::size_t allocations = 0;
};

// The fixture benchmarks hand this function to NetworkFixture, and ObjectSendPath calls it on its
// own world. The still variants leave out NetworkTransform, so such an object has only its state
// component to send.
void RegisterArenaTemplates(engine::World& world) {
    net::RegisterNetworkTemplate(world, PlayerTemplate, [](engine::Object& object) {
        object.Add<net::NetworkIdentity>();
        object.Add<net::NetworkTransform>();
        object.Add<PlayerState>();
    });
    net::RegisterNetworkTemplate(world, MonsterTemplate, [](engine::Object& object) {
        object.Add<net::NetworkIdentity>();
        object.Add<net::NetworkTransform>();
        object.Add<MonsterState>();
    });
    net::RegisterNetworkTemplate(world, StillPlayerTemplate, [](engine::Object& object) {
        object.Add<net::NetworkIdentity>();
        object.Add<PlayerState>();
    });
    net::RegisterNetworkTemplate(world, StillMonsterTemplate, [](engine::Object& object) {
        object.Add<net::NetworkIdentity>();
        object.Add<MonsterState>();
    });
}

// One spawned object with its motion. Exactly one of player and monster is set, and the other
// stays null because the template lacks that component; the code tells the two kinds apart by
// this.
struct Mover {
    engine::Object* object = nullptr;
    PlayerState* player = nullptr;
    MonsterState* monster = nullptr;
    engine::Vec2 centre;
    engine::Vec2 velocity;
};

/// The eight arenas on a 4 x 2 grid; players run at 5 units/s, monsters at 2 to 4.
class Arenas8 {
public:
    explicit Arenas8(engine::World& server, bool hasTransforms = true) {
        // The fixed seed gives the same layout on each run. The layout also depends on the order
        // of the draws: speed (monsters only), angle, x, y. An extra draw anywhere would shift all
        // objects after it.
        engine::Random random(7);
        net::NetworkServer& network = net::NetworkContext::Of(server).Server();
        for (int arena = 0; arena < Arenas; ++arena) {
            // Arena 5 gets column 5 % 4 = 1 and row 5 / 4 = 1, so its centre is (100, 100). Arenas
            // reach 20 units from their centres, which leaves 60 units between neighbouring edges.
            const engine::Vec2 centre{static_cast<float>(arena % 4) * ArenaSpacing,
                                      static_cast<float>(arena / 4) * ArenaSpacing};
            // Players come first in each arena, and an object's place in movers is the index that
            // staggers its changes. In total there are 8 x 28 = 224 objects, 64 of them players
            // and 160 monsters.
            for (int i = 0; i < PlayersPerArena + MonstersPerArena; ++i) {
                const bool isPlayer = i < PlayersPerArena;
                const float speed = isPlayer ? 5.0f : random.Range(2.0f, 4.0f);
                const float angle = random.Range(0.0f, 6.2831853f);
                const engine::Vec3 start{centre.x + random.Range(-ArenaHalfSize, ArenaHalfSize),
                                         centre.y + random.Range(-ArenaHalfSize, ArenaHalfSize), 0.0f};
                const char* name = hasTransforms ? (isPlayer ? PlayerTemplate : MonsterTemplate)
                                                 : (isPlayer ? StillPlayerTemplate : StillMonsterTemplate);
                engine::Object* object = server.Instantiate(name, start);
                network.Spawn(*object);
                movers.push_back({object, object->Get<PlayerState>(), object->Get<MonsterState>(), centre,
                                  {std::cos(angle) * speed, std::sin(angle) * speed}});
            }
        }
    }

    [[nodiscard]] std::size_t Count() const { return movers.size(); }

    /// One frame of play: everything moves, state changes as the schedule says.
    void Play() {
        for (std::size_t i = 0; i < movers.size(); ++i) {
            Mover& mover = movers[i];
            const engine::Vec3 position = mover.object->Position();
            const engine::Vec2 next{position.x + mover.velocity.x * static_cast<float>(FrameSeconds),
                                    position.y + mover.velocity.y * static_cast<float>(FrameSeconds)};
            // The step over the edge is still taken and only the velocity turns, so the next step
            // leads back inside. At 5 units/s a step is 0.1: an offset of 19.95 goes to 20.05 and
            // then returns to 19.95. The overshoot is never more than one step, so the velocity
            // cannot flip twice in a row.
            if (std::abs(next.x - mover.centre.x) > ArenaHalfSize) mover.velocity.x = -mover.velocity.x;
            if (std::abs(next.y - mover.centre.y) > ArenaHalfSize) mover.velocity.y = -mover.velocity.y;
            mover.object->SetPosition({next.x, next.y, position.z});
            if (mover.player) mover.player->Change(frame, static_cast<int>(i));
            if (mover.monster) mover.monster->Change(frame, static_cast<int>(i));
        }
        // Play and ChangeEveryMonster advance the same counter, on which all the schedules depend.
        ++frame;
    }

    /// Three values of every monster at once (the per-object path's load).
    void ChangeEveryMonster() {
        for (std::size_t i = 0; i < movers.size(); ++i) {
            if (!movers[i].monster) continue;
            MonsterState& monster = *movers[i].monster;
            // Each formula moves on with the frame, so two calls in a row never give a monster the
            // same health or AI state. For monster 8, health goes from 9 at frame 0 to 10 at frame
            // 1.
            monster.health = 1 + (frame + static_cast<int>(i)) % 60;
            monster.aimAngle = static_cast<float>(frame) * 0.01f + static_cast<float>(i);
            monster.aiState = (frame + static_cast<int>(i)) % 4;
        }
        ++frame;
    }

    [[nodiscard]] std::size_t MonsterCount() const {
        return static_cast<std::size_t>(std::count_if(movers.begin(), movers.end(), [](const Mover& m) { return m.monster; }));
    }

    /// True when the client's copies hold the server's values and its newest positions.
    [[nodiscard]] bool MatchesOn(engine::World& client) const {
        const net::NetworkClient& network = net::NetworkContext::Of(client).Client();
        for (const Mover& mover : movers) {
            const std::uint32_t netId = mover.object->Get<net::NetworkIdentity>()->NetId();
            const net::NetworkIdentity* copy = network.FindIdentity(netId);
            if (!copy) return false;
            const net::NetworkTransform* transform = copy->GetObject().Get<net::NetworkTransform>();
            // The sample time lies far beyond the run, so the newest received position is compared
            // and not one between two updates. Both sides are quantised first, so that a
            // difference too small for the quantised form does not count.
            if (transform && !(net::NetworkTransform::Quantise(transform->Sample(1e9)) ==
                               net::NetworkTransform::Quantise(mover.object->Position().XY()))) {
                return false;
            }
            if (mover.player && copy->GetObject().Get<PlayerState>()->aimAngle.Get() != mover.player->aimAngle.Get()) return false;
            if (mover.monster && copy->GetObject().Get<MonsterState>()->health.Get() != mover.monster->health.Get()) return false;
        }
        return true;
    }

private:
    std::vector<Mover> movers;
    int frame = 0;
};

/// Accepts a fixed number of connections and discards what is sent to them, counting it.
class DiscardingTransport final : public net::Transport {
public:
    explicit DiscardingTransport(int connections) : connections(connections) {}

    [[nodiscard]] bool ServerStart(std::uint16_t) override { return isActive = true; }
    void ServerStop() override { isActive = false; }
    [[nodiscard]] bool ServerActive() const override { return isActive; }
    [[nodiscard]] std::uint16_t ServerPort() const override { return 1; }
    bool ServerSend(net::TransportConnectionId, net::Channel, std::span<const std::byte> data) override {
        sentBytes += data.size();
        ++sentPackets;
        return true;
    }
    void ServerDisconnect(net::TransportConnectionId) override {}
    [[nodiscard]] std::string ServerAddress(net::TransportConnectionId) const override { return "discard"; }
    [[nodiscard]] bool ClientConnect(std::string_view, std::uint16_t) override { return false; }
    void ClientDisconnect() override {}
    [[nodiscard]] bool ClientConnected() const override { return false; }
    bool ClientSend(net::Channel, std::span<const std::byte>) override { return false; }
    [[nodiscard]] std::vector<net::TransportEvent> Poll() override {
        std::vector<net::TransportEvent> events;
        if (!isActive) return events;
        // Each connection is announced once, with ids from 1 to the given number, in the first
        // Poll after ServerStart. Later polls return an empty list.
        for (; announced < connections; ++announced) {
            events.push_back(MakeEvent(net::TransportSide::Server, net::TransportEventType::Connected,
                                       static_cast<net::TransportConnectionId>(announced + 1)));
        }
        return events;
    }

    std::size_t sentBytes = 0;
    std::size_t sentPackets = 0;

private:
    int connections;
    int announced = 0;
    bool isActive = false;
};

/// Counts the sealed packets the client side receives from the wrapped transport.
class CountingTransport final : public net::Transport {
public:
    explicit CountingTransport(std::unique_ptr<net::Transport> inner) : inner(std::move(inner)) {}

    [[nodiscard]] bool ServerStart(std::uint16_t port) override { return inner->ServerStart(port); }
    void ServerStop() override { inner->ServerStop(); }
    [[nodiscard]] bool ServerActive() const override { return inner->ServerActive(); }
    [[nodiscard]] std::uint16_t ServerPort() const override { return inner->ServerPort(); }
    bool ServerSend(net::TransportConnectionId connection, net::Channel channel, std::span<const std::byte> data) override {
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
    bool ClientSend(net::Channel channel, std::span<const std::byte> data) override { return inner->ClientSend(channel, data); }
    [[nodiscard]] std::vector<net::TransportEvent> Poll() override {
        auto events = inner->Poll();
        for (const auto& event : events) {
            // Connection events carry no payload to count, and server side events belong to the
            // other direction.
            if (event.side != net::TransportSide::Client || event.type != net::TransportEventType::Data) continue;
            sealedBytes += event.data.size();
            wireBytes += WireBytesOf(event.data.size(), event.channel);
            ++packets;
            if (event.channel == net::Channel::Unreliable) ++unreliablePackets;
        }
        return events;
    }

    void Clear() { sealedBytes = wireBytes = packets = unreliablePackets = 0; }

    std::size_t sealedBytes = 0;
    std::size_t wireBytes = 0;
    std::size_t packets = 0;
    std::size_t unreliablePackets = 0;

private:
    // Estimates the bytes on the wire for one packet and charges each packet its own datagram,
    // even where several could share one. 100 unreliable bytes cost 32 + 8 + 100 = 140. The
    // largest packet that stays whole is 1390 bytes when reliable and 1388 when unreliable.
    static std::size_t WireBytesOf(std::size_t payload, net::Channel channel) {
        constexpr std::size_t Datagram = 20 + 8 + 4;
        constexpr std::size_t FragmentPayload = 1400 - 4 - 24;
        const std::size_t command = channel == net::Channel::Reliable ? 6 : 8;
        if (payload + 4 + command <= 1400) return Datagram + command + payload;
        // Rounds up to whole fragments: 2000 bytes need (2000 + 1371) / 1372 = 2 fragments and
        // cost 2 x (32 + 24) + 2000 = 2112 bytes.
        const std::size_t fragments = (payload + FragmentPayload - 1) / FragmentPayload;
        return fragments * (Datagram + 24) + payload;
    }

    std::unique_ptr<net::Transport> inner;
};

// Wraps the server's transport and that of every client in encryption. With a counter given, the
// first client also gets a CountingTransport, whose address is written to it; with null nothing is
// counted. Both callers do this before ConnectAll, so the connection is made through the wrapped
// transports.
void Encrypt(testsupport::NetworkFixture& fixture, CountingTransport** counter) {
    fixture.ServerManager().WrapTransport([](std::unique_ptr<net::Transport> inner) -> std::unique_ptr<net::Transport> {
        return std::make_unique<net::EncryptedTransport>(
            net::EncryptedTransportDef{.inner = std::move(inner), .serverKeys = net::ServerKeyPair::Generate()});
    });
    for (std::size_t i = 0; i < fixture.ClientCount(); ++i) {
        // The counter goes on before the encryption, which then becomes the outer layer and
        // receives its packets through the counter. In the opposite order the counter would see
        // the opened data and miss the sealing overhead.
        if (i == 0 && counter) {
            fixture.ClientManager(i).WrapTransport([counter](std::unique_ptr<net::Transport> inner) {
                // The transport chain takes ownership, so the caller's pointer is only borrowed
                // and must not be used after the fixture is gone.
                auto counting = std::make_unique<CountingTransport>(std::move(inner));
                *counter = counting.get();
                return counting;
            });
        }
        fixture.ClientManager(i).WrapTransport([](std::unique_ptr<net::Transport> inner) -> std::unique_ptr<net::Transport> {
            return std::make_unique<net::EncryptedTransport>(net::EncryptedTransportDef{
                .inner = std::move(inner),
                .validateServerKey = [](std::span<const std::byte>, std::string_view) { return true; }});
        });
    }
}

bool SpawnedEverywhere(testsupport::NetworkFixture& fixture, const Arenas8& arenas) {
    return fixture.StepUntil([&] {
        for (std::size_t i = 0; i < fixture.ClientCount(); ++i) {
            // Tests for fewer and not for unequal, so objects beyond the arenas' own would not
            // keep the wait from ending.
            if (net::NetworkContext::Of(fixture.Client(i)).Client().Spawned().size() < arenas.Count()) return false;
        }
        return true;
    });
}

void ObjectSendPath(benchmark::State& state) {
    constexpr int Connections = 8;
    engine::World world;
    RegisterArenaTemplates(world);
    net::NetworkManager* manager = nullptr;
    // The manager is created inside the scene function, which runs during Start, and the captured
    // pointer carries it out. The lines after Start rely on it being set.
    world.RegisterScene("Bench", [&manager](engine::World& target) {
        engine::Object& object = target.CreateObject("NetworkManager");
        auto& authenticator = object.Add<testsupport::AcceptAllAuthenticator>();
        manager = &object.Add<net::NetworkManager>();
        manager->authenticator = &authenticator;
        manager->autoCreatePlayer = false;
    });
    world.Start("Bench");
    auto owned = std::make_unique<DiscardingTransport>(Connections);
    // The plain pointer must be taken before the move, because ownership then passes to the
    // manager while the byte and packet totals are still needed.
    DiscardingTransport* transport = owned.get();
    manager->SetTransport(std::move(owned));
    if (!manager->StartServer()) {
        state.SkipWithError("server did not start");
        return;
    }
    net::NetworkServer& server = manager->Server();
    // This step lets the server poll the transport and take in the eight connections. The loop
    // below would otherwise have none to mark ready, and since the transport delivers no data, no
    // client can report itself ready.
    world.Step(FrameSeconds);
    for (net::NetworkConnection* connection : server.Connections()) server.SetClientReady(*connection);
    // Spawned after the connections are ready, and without transforms, so that the loop below
    // measures state components alone.
    Arenas8 arenas(world, false);
    // The loops below call SendDirtyState back to back without stepping the world, so the send
    // rate is set before them.
    server.SetSendRate(0);
    for (int warmUp = 0; warmUp < 100; ++warmUp) {
        arenas.ChangeEveryMonster();
        server.SendDirtyState();
    }
    const std::size_t monsters = arenas.MonsterCount();
    std::size_t allocations = 0;
    std::size_t frames = 0;
    const std::size_t bytesBefore = transport->sentBytes;
    const std::size_t packetsBefore = transport->sentPackets;
    double nanoseconds = 0.0;
    for (auto _ : state) {
        arenas.ChangeEveryMonster();
        // Read after the values have changed, so that only the send's allocations are counted. The
        // library's own time per iteration does include ChangeEveryMonster, which is why the cost
        // per object comes from a separate clock.
        const std::size_t allocationsBefore = bench::HeapAllocations();
        const auto start = std::chrono::steady_clock::now();
        server.SendDirtyState();
        nanoseconds += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        allocations += bench::HeapAllocations() - allocationsBefore;
        ++frames;
    }
    // Each frame changes all 160 monsters, so 1000 frames make 160000 objects, and a total of 40
    // ms would come out as 250 ns per object.
    const double objects = static_cast<double>(frames * monsters);
    state.counters["ns_per_object"] = nanoseconds / objects;
    state.counters["allocs_per_object"] = static_cast<double>(allocations) / objects;
    // Packets and bytes are totals over all eight connections, not figures for one client.
    state.counters["packets_per_frame"] = static_cast<double>(transport->sentPackets - packetsBefore) / static_cast<double>(frames);
    state.counters["bytes_per_frame"] = static_cast<double>(transport->sentBytes - bytesBefore) / static_cast<double>(frames);
    state.counters["objects"] = static_cast<double>(monsters);
}

void ArenaDownstream(benchmark::State& state) {
    constexpr int MeasuredFrames = 500;  // 10 s
    for (auto _ : state) {
        testsupport::NetworkFixture fixture(1, RegisterArenaTemplates);
        CountingTransport* counter = nullptr;
        Encrypt(fixture, &counter);
        if (!fixture.ConnectAll()) {
            state.SkipWithError("client did not connect");
            return;
        }
        Arenas8 arenas(fixture.Server());
        if (!SpawnedEverywhere(fixture, arenas)) {
            state.SkipWithError("objects did not reach the client");
            return;
        }
        // Drops the traffic of connecting and spawning, so that only play is counted.
        counter->Clear();
        for (int frame = 0; frame < MeasuredFrames; ++frame) {
            arenas.Play();
            fixture.Step(1, FrameSeconds);
        }
        // Two more steps let the packets of the last frames arrive before the totals are copied.
        // The rates are still divided by the 10 s of play.
        fixture.Step(2, FrameSeconds);
        // Copied here because the further steps before the check bring in more packets, which must
        // not enter the rates.
        const std::size_t wireBytes = counter->wireBytes;
        const std::size_t sealedBytes = counter->sealedBytes;
        const std::size_t packets = counter->packets;
        const std::size_t unreliablePackets = counter->unreliablePackets;
        // Long enough for a transform round after the last move, which the check compares.
        fixture.Step(3, FrameSeconds);
        if (!arenas.MatchesOn(fixture.Client(0))) state.SkipWithError("the client's copies differ from the server's");
        const double seconds = MeasuredFrames * FrameSeconds;
        state.counters["down_Bps"] = static_cast<double>(wireBytes) / seconds;
        state.counters["sealed_Bps"] = static_cast<double>(sealedBytes) / seconds;
        // A ratio above 1 means over budget: 200000 wire bytes in 10 s are 20000 bytes/s, and
        // 20000 / 32768 gives about 0.61.
        state.counters["budget_ratio"] = static_cast<double>(wireBytes) / seconds / BudgetBytesPerSecond;
        state.counters["packets_per_s"] = static_cast<double>(packets) / seconds;
        state.counters["transform_packets_per_s"] = static_cast<double>(unreliablePackets) / seconds;
        state.counters["objects"] = static_cast<double>(arenas.Count());
    }
}

void ServerSend32Clients(benchmark::State& state) {
    constexpr int Clients = 32;
    constexpr int MeasuredFrames = 250;
    for (auto _ : state) {
        testsupport::NetworkFixture fixture(Clients, RegisterArenaTemplates);
        Encrypt(fixture, nullptr);
        if (!fixture.ConnectAll(400)) {
            state.SkipWithError("clients did not connect");
            return;
        }
        Arenas8 arenas(fixture.Server());
        // Added before the wait for spawning but with measuring off, so the burst of spawn traffic
        // leaves no samples. The reference belongs to the server's world and lasts as long as the
        // fixture.
        auto& stopwatch = fixture.Server().CreateObject("SendStopwatch").Add<SendStopwatch>();
        if (!SpawnedEverywhere(fixture, arenas)) {
            state.SkipWithError("objects did not reach the clients");
            return;
        }
        stopwatch.isMeasuring = true;
        for (int frame = 0; frame < MeasuredFrames; ++frame) {
            arenas.Play();
            fixture.Step(1, FrameSeconds);
        }
        std::vector<double> samples = stopwatch.samples;
        std::sort(samples.begin(), samples.end());
        double total = 0.0;
        for (double sample : samples) total += sample;
        // With 250 samples this picks index 125, the upper of the two middle values, without
        // averaging them. The list must be sorted for this and for the maximum. The empty checks
        // avoid reading past the end and dividing by zero.
        state.counters["send_us_median"] = samples.empty() ? 0.0 : samples[samples.size() / 2];
        state.counters["send_us_mean"] = samples.empty() ? 0.0 : total / static_cast<double>(samples.size());
        state.counters["send_us_max"] = samples.empty() ? 0.0 : samples.back();
        state.counters["frames"] = static_cast<double>(samples.size());
        state.counters["allocs_per_frame"] =
            samples.empty() ? 0.0 : static_cast<double>(stopwatch.allocations) / static_cast<double>(samples.size());
    }
}

}  // namespace

// No iteration count is given, so the library picks one and may call the function several times,
// with the whole setup repeated on each call.
BENCHMARK(ObjectSendPath)->Unit(benchmark::kMicrosecond);
// One iteration already builds a fixture and plays a full run. The time the library prints
// therefore includes connecting and spawning, and the results to read are the counters.
BENCHMARK(ArenaDownstream)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ServerSend32Clients)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
