/*
 * Checks how networked objects spawn, carry state, pass calls, change hands and disappear between
 * a server and its clients. Each world holds its own Record13 for the same object, matched by net
 * id, and the record keeps lists of the hooks, starts, calls and notes that ran on it for the
 * tests to compare. What happens on one side reaches the other only through fixture steps, which
 * is why steps stand between an action and its checks. Two tests use a single world instead: one
 * acts as a host, the other has no active network side.
 */
#include "engine/log/Log.hpp"
#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"
#include "tests/net/core/TestComponents.hpp"
#include "tests/support/NetworkFixture.hpp"

#include <gtest/gtest.h>

using nettest::Mode;
using nettest::Record13;
using testsupport::NetworkFixture;

namespace {

constexpr const char* RecordTemplate = "Record";
// The pet is built by hand and not from a template, so this id is what links the server's object
// to the client's spawn handler.
constexpr std::uint32_t PetAssetId = 1585053697;

// Server and clients all need these registrations, the server to instantiate a record and the
// clients to build their copies.
void RegisterRecordTemplates(engine::World& world) {
    net::NetworkContext::Of(world).wireTypes.Register<Mode>("Mode");
    net::RegisterNetworkTemplate(world, RecordTemplate, [](engine::Object& object) {
        object.Add<net::NetworkIdentity>();
        object.Add<Record13>();
    });
}

// Null when the server doesn't know the id, which the destroy tests rely on.
Record13* ServerRecord(NetworkFixture& fixture, std::uint32_t netId) {
    net::NetworkIdentity* identity = net::NetworkContext::Of(fixture.Server()).Server().FindIdentity(netId);
    return identity ? identity->GetObject().Get<Record13>() : nullptr;
}

// The same lookup in one client's world. It returns that client's own copy, so changing it leaves
// the server's record alone.
Record13* ClientRecord(NetworkFixture& fixture, std::size_t client, std::uint32_t netId) {
    net::NetworkIdentity* identity = net::NetworkContext::Of(fixture.Client(client)).Client().FindIdentity(netId);
    return identity ? identity->GetObject().Get<Record13>() : nullptr;
}

/// Spawns a record owned by the given client's connection; returns its net id.
std::uint32_t SpawnOwnedRecord(NetworkFixture& fixture, std::size_t ownerClient,
                               const std::function<void(Record13&)>& beforeSpawn = {}) {
    net::NetworkServer& server = net::NetworkContext::Of(fixture.Server()).Server();
    engine::Object* object = fixture.Server().Instantiate(RecordTemplate);
    // Runs before Spawn, so the values travel with the spawn itself and not as later changes.
    if (beforeSpawn) beforeSpawn(*object->Get<Record13>());
    // Assumes connections are listed in client order, so every client must have connected first.
    net::NetworkConnection* owner = server.Connections()[ownerClient];
    server.Spawn(*object, owner);
    // Lets the spawn reach the clients, so callers can look up copies at once.
    fixture.Step(2);
    return object->Get<net::NetworkIdentity>()->NetId();
}

}  // namespace

TEST(NetworkObjects, SpawnCarriesInitialStateAndRunsHooksOnlyForNonDefaults) {
    NetworkFixture fixture(2, RegisterRecordTemplates);
    ASSERT_TRUE(fixture.ConnectAll());
    // The first two values differ from their defaults, while -1 is the default match id. Only
    // isReady leaves a hook entry: matchKills arrives without one, and the match id has not
    // changed.
    const std::uint32_t netId = SpawnOwnedRecord(fixture, 0, [](Record13& record) {
        record.isReady = true;
        record.matchKills = 7;
        record.currentMatchId = -1;
    });
    for (std::size_t client = 0; client < 2; ++client) {
        SCOPED_TRACE(client);
        Record13* copy = ClientRecord(fixture, client, netId);
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(copy->isReady.Get());
        EXPECT_EQ(copy->matchKills.Get(), 7);
        EXPECT_EQ(copy->hooks, (std::vector<std::string>{"ready 0->1"}));
        EXPECT_EQ(copy->journal.front(), "startClient:ready=1") << "client start runs after the state is applied";
    }
    // Only the owner, client 0, gains authority, and it does so after its client start.
    EXPECT_EQ(ClientRecord(fixture, 0, netId)->journal,
              (std::vector<std::string>{"startClient:ready=1", "startAuthority"}));
    EXPECT_EQ(ClientRecord(fixture, 1, netId)->journal, (std::vector<std::string>{"startClient:ready=1"}));
    EXPECT_EQ(ServerRecord(fixture, netId)->journal, (std::vector<std::string>{"startServer"}));
}

TEST(NetworkObjects, HooksRunOnClientsNeverOnDedicatedServer) {
    NetworkFixture fixture(1, RegisterRecordTemplates);
    ASSERT_TRUE(fixture.ConnectAll());
    const std::uint32_t netId = SpawnOwnedRecord(fixture, 0);
    Record13* original = ServerRecord(fixture, netId);
    // Written twice with the same value; the client must see a single change from -1 to 3.
    original->currentMatchId = 3;
    original->currentMatchId = 3;
    fixture.Step(2);
    EXPECT_TRUE(original->hooks.empty());
    EXPECT_EQ(ClientRecord(fixture, 0, netId)->hooks, (std::vector<std::string>{"match -1->3"}));
}

TEST(NetworkObjects, HostRunsHooksWhenItsServerWrites) {
    engine::World world;
    RegisterRecordTemplates(world);
    net::NetworkContext& network = net::NetworkContext::Of(world);
    // A host runs server and client in one world, joined by a local connection with id 0.
    network.Server().ListenLocal();
    network.Client().ConnectLocal();
    // No handshake takes place here, so both ends are marked authenticated by hand before the
    // client is made ready.
    network.Client().isAuthenticated = true;
    network.Server().FindConnection(0)->isAuthenticated = true;
    network.Server().SetClientReady(*network.Server().FindConnection(0));
    engine::Object* object = world.Instantiate(RecordTemplate);
    network.Server().Spawn(*object, network.Server().FindConnection(0));
    world.Step(0.02);
    auto& record = *object->Get<Record13>();
    // One object serves both sides, so server and client starts land in the same journal, server
    // first.
    EXPECT_EQ(record.journal, (std::vector<std::string>{"startServer", "startClient:ready=0", "startAuthority"}));
    record.isReady = true;
    // No step in between: on a host the hook runs within the assignment.
    EXPECT_EQ(record.hooks, (std::vector<std::string>{"ready 0->1"}));
    record.CmdSetReady(false, Mode::Deathmatch);
    EXPECT_EQ(record.senders, (std::vector<int>{0})) << "a host's command runs at once, sent by its own connection";
    EXPECT_EQ(record.selectedMode.Get(), Mode::Deathmatch);
    record.RpcAnnounce("hi");
    EXPECT_EQ(record.announcements, (std::vector<std::string>{"hi"}));
}

TEST(NetworkObjects, CommandsRunOnlyFromTheOwnerUnlessMarked) {
    engine::log::CaptureSink log;
    NetworkFixture fixture(2, RegisterRecordTemplates);
    ASSERT_TRUE(fixture.ConnectAll());
    const std::uint32_t netId = SpawnOwnedRecord(fixture, 0);
    // Client 1 does not own the record, so this command must be refused and logged.
    ClientRecord(fixture, 1, netId)->CmdSetReady(true, Mode::Deathmatch);
    fixture.Step(2);
    EXPECT_FALSE(ServerRecord(fixture, netId)->isReady.Get());
    EXPECT_TRUE(log.Contains("Command CmdSetReady refused"));

    ClientRecord(fixture, 0, netId)->CmdSetReady(true, Mode::TeamDeathmatch);
    // Comes from the same non-owner but is accepted, because this command is open to anyone.
    ClientRecord(fixture, 1, netId)->CmdAnyone(5);
    // The owner's change has to reach the server and then travel out again to client 1.
    fixture.Step(3);
    Record13* original = ServerRecord(fixture, netId);
    EXPECT_TRUE(original->isReady.Get());
    EXPECT_EQ(original->selectedMode.Get(), Mode::TeamDeathmatch);
    EXPECT_EQ(original->matchKills.Get(), 5);
    // Connection ids are given out by the server, so they are looked up and not assumed.
    const int first = net::NetworkContext::Of(fixture.Server()).Server().Connections()[0]->ConnectionId();
    const int second = net::NetworkContext::Of(fixture.Server()).Server().Connections()[1]->ConnectionId();
    // Just two entries: the refused command never ran and left no sender.
    EXPECT_EQ(original->senders, (std::vector<int>{first, second}));
    EXPECT_TRUE(ClientRecord(fixture, 1, netId)->isReady.Get()) << "the change reached the other client";
}

TEST(NetworkObjects, RpcReachesEveryClientAndTargetOnlyOne) {
    NetworkFixture fixture(2, RegisterRecordTemplates);
    ASSERT_TRUE(fixture.ConnectAll());
    const std::uint32_t netId = SpawnOwnedRecord(fixture, 0);
    Record13* original = ServerRecord(fixture, netId);
    original->RpcAnnounce("round one");
    net::NetworkServer& server = net::NetworkContext::Of(fixture.Server()).Server();
    // Client 0 owns the record, so the two notes must part: 42 goes to client 1 and 7, sent
    // without a target, to client 0.
    original->TargetNote(server.Connections()[1], 42);
    original->TargetNote(nullptr, 7);
    fixture.Step(2);
    EXPECT_TRUE(original->announcements.empty()) << "a dedicated server does not run client calls";
    for (std::size_t client = 0; client < 2; ++client) {
        EXPECT_EQ(ClientRecord(fixture, client, netId)->announcements, (std::vector<std::string>{"round one"}));
    }
    EXPECT_EQ(ClientRecord(fixture, 0, netId)->notes, (std::vector<int>{7})) << "null target goes to the owner";
    EXPECT_EQ(ClientRecord(fixture, 1, netId)->notes, (std::vector<int>{42}));
}

TEST(NetworkObjects, CallArrivingWhereItsSideIsNotActiveIsDropped) {
    engine::log::CaptureSink log;
    engine::World world;
    // Never spawned, in a world where neither server nor client is active.
    auto& record = world.CreateObject("loose").Add<Record13>();
    const auto* rpc = record.FindCall(net::NetworkBehaviour::CallIdOf("RpcAnnounce"));
    const auto* command = record.FindCall(net::NetworkBehaviour::CallIdOf("CmdSetReady"));
    ASSERT_NE(rpc, nullptr);
    ASSERT_NE(command, nullptr);
    // Left empty on purpose: the calls must be dropped before their arguments matter.
    net::NetworkWriter arguments;
    net::NetworkReader reader(arguments.Data());
    record.InvokeReceived(*rpc, reader, nullptr);
    record.InvokeReceived(*command, reader, nullptr);
    EXPECT_TRUE(log.Contains(engine::log::Level::Error, "RPC RpcAnnounce called on server."));
    EXPECT_TRUE(log.Contains(engine::log::Level::Error, "Command CmdSetReady called on client."));
    EXPECT_TRUE(record.announcements.empty());
    // The guard answers false where no server runs and warns with the given name, so a caller can
    // return early.
    EXPECT_FALSE(record.ServerGuard("Record13.Reset"));
    EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "Record13.Reset"));
}

TEST(NetworkObjects, CustomSpawnHandlerBuildsTheClientCopy) {
    // Declared before the fixture because the handlers inside it keep references to both counters,
    // which must outlive it.
    int spawnedByHandler = 0;
    int unspawnedByHandler = 0;
    NetworkFixture fixture(1, [&](engine::World& world) {
        RegisterRecordTemplates(world);
        // The callback runs for the server's world too, but the count of 1 below shows that only
        // the client used the handler.
        net::NetworkContext::Of(world).Client().RegisterSpawnHandler(
            PetAssetId,
            [&world, &spawnedByHandler](const net::SpawnMessage&) {
                ++spawnedByHandler;
                engine::Object& pet = world.CreateObject("pet copy");
                pet.Add<net::NetworkIdentity>().SetAssetId(PetAssetId);
                pet.Add<Record13>();
                // The world owns the copy; the pointer tells the client which object to apply the
                // spawned state to.
                return &pet;
            },
            [&world, &unspawnedByHandler](engine::Object& pet) {
                ++unspawnedByHandler;
                // Removing the copy is the handler's own job, and the lookup at the end confirms
                // that it is gone.
                world.Destroy(pet);
            });
    });
    ASSERT_TRUE(fixture.ConnectAll());
    engine::Object& pet = fixture.Server().CreateObject("pet");
    pet.Add<net::NetworkIdentity>().SetAssetId(PetAssetId);
    // Set before the spawn, so the handler's object must receive it as initial state.
    pet.Add<Record13>().appearance = std::uint8_t{4};
    net::NetworkContext::Of(fixture.Server()).Server().Spawn(pet);
    fixture.Step(2);
    // Read while the pet still exists, since the later lookups need the id after it is destroyed.
    const std::uint32_t netId = pet.Get<net::NetworkIdentity>()->NetId();
    ASSERT_EQ(spawnedByHandler, 1);
    ASSERT_NE(ClientRecord(fixture, 0, netId), nullptr);
    EXPECT_EQ(ClientRecord(fixture, 0, netId)->appearance.Get(), 4);
    fixture.Server().Destroy(pet);
    fixture.Step(2);
    EXPECT_EQ(unspawnedByHandler, 1);
    EXPECT_EQ(ClientRecord(fixture, 0, netId), nullptr);
}

TEST(NetworkObjects, DestroyOnServerUnspawnsEverywhereAndNetIdsAreNotReused) {
    NetworkFixture fixture(2, RegisterRecordTemplates);
    ASSERT_TRUE(fixture.ConnectAll());
    const std::uint32_t first = SpawnOwnedRecord(fixture, 0);
    // A handle turns false once its object is gone, where a raw pointer would dangle.
    engine::Handle<Record13> copy(ClientRecord(fixture, 1, first));
    fixture.Server().Destroy(ServerRecord(fixture, first)->GetObject());
    fixture.Step(3);
    EXPECT_FALSE(copy);
    EXPECT_EQ(ClientRecord(fixture, 0, first), nullptr);
    const std::uint32_t second = SpawnOwnedRecord(fixture, 0);
    // A strictly higher id rules out that the freed one was given out again.
    EXPECT_GT(second, first);
}

TEST(NetworkObjects, DisconnectDestroysWhatTheConnectionOwns) {
    NetworkFixture fixture(2, RegisterRecordTemplates);
    ASSERT_TRUE(fixture.ConnectAll());
    net::NetworkIdentity* player = net::NetworkContext::Of(fixture.Client(1)).Client().LocalPlayer();
    ASSERT_NE(player, nullptr);
    // Saved now because stopping the client may take the player object with it.
    const std::uint32_t playerNetId = player->NetId();
    fixture.ClientManager(1).StopClient();
    fixture.Step(3);
    net::NetworkServer& server = net::NetworkContext::Of(fixture.Server()).Server();
    EXPECT_EQ(server.FindIdentity(playerNetId), nullptr);
    EXPECT_EQ(server.Connections().size(), 1u);
    // The remaining client must also have been told to remove the player.
    EXPECT_EQ(net::NetworkContext::Of(fixture.Client(0)).Client().FindIdentity(playerNetId), nullptr);
}

TEST(NetworkObjects, NetworkTimeConvergesUnderLatency) {
    // 0.06 s each way, so the expected round trip is 0.12 s.
    NetworkFixture fixture(1, RegisterRecordTemplates, 0.06);
    net::NetworkContext::Of(fixture.Client(0)).Client().SetPingInterval(0.2);
    ASSERT_TRUE(fixture.ConnectAll());
    // Many pings fit into this run, enough for the clock estimate to settle.
    fixture.Step(300);
    const double serverTime = net::NetworkContext::Of(fixture.Server()).Server().Time();
    const net::NetworkClient& client = net::NetworkContext::Of(fixture.Client(0)).Client();
    EXPECT_NEAR(client.NetworkTime(), serverTime, 0.025);
    // The tolerance is wide because messages are handled only on a step, so a measured trip also
    // includes waiting for the next frame.
    EXPECT_NEAR(client.RoundTripSeconds(), 0.12, 0.045);
}

TEST(NetworkObjects, BotConnectionsDropEverySend) {
    NetworkFixture fixture(1, RegisterRecordTemplates);
    ASSERT_TRUE(fixture.ConnectAll());
    net::NetworkServer& server = net::NetworkContext::Of(fixture.Server()).Server();
    net::NetworkConnection& bot = server.AddBotConnection();
    net::NetworkConnection& secondBot = server.AddBotConnection();
    // Bot ids are negative and count downwards, which sets them apart from the local connection's
    // id 0.
    EXPECT_LT(bot.ConnectionId(), 0);
    EXPECT_LT(secondBot.ConnectionId(), bot.ConnectionId());
    engine::Object* object = fixture.Server().Instantiate(RecordTemplate);
    server.AddPlayerForConnection(bot, *object);
    // Nobody is behind a bot connection, so the note must vanish and not land on the human client,
    // as the last check confirms.
    object->Get<Record13>()->TargetNote(&bot, 1);
    fixture.Step(2);
    const std::uint32_t netId = object->Get<net::NetworkIdentity>()->NetId();
    ASSERT_NE(ClientRecord(fixture, 0, netId), nullptr) << "the bot's player is visible to humans";
    EXPECT_TRUE(ClientRecord(fixture, 0, netId)->notes.empty());
}
