#include "engine/core/World.hpp"
#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"
#include "net/core/NetworkTransform.hpp"
#include "net/wire/NetworkWriter.hpp"
#include "net/wire/Wire.hpp"
#include "tests/net/core/ReceiveCounter.hpp"
#include "tests/support/NetworkFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <vector>

using testsupport::NetworkFixture;

namespace {

constexpr const char* MoverTemplate = "Mover";

void RegisterMover(engine::World& world) {
    net::RegisterNetworkTemplate(world, MoverTemplate, [](engine::Object& object) {
        object.Add<net::NetworkIdentity>();
        object.Add<net::NetworkTransform>();
    });
}

engine::Object* ClientCopy(NetworkFixture& fixture, std::uint32_t netId) {
    net::NetworkIdentity* identity = net::NetworkContext::Of(fixture.Client(0)).Client().FindIdentity(netId);
    return identity ? &identity->GetObject() : nullptr;
}

/// The position of the newest snapshot the client's copy holds, in steps (none without a copy).
std::optional<net::QuantisedPosition> LatestOnClient(NetworkFixture& fixture, std::uint32_t netId) {
    engine::Object* copy = ClientCopy(fixture, netId);
    if (!copy) return std::nullopt;
    return net::NetworkTransform::Quantise(copy->Get<net::NetworkTransform>()->Sample(1e9));
}

net::QuantisedPosition OnServer(const engine::Object& object) {
    return net::NetworkTransform::Quantise(object.Position().XY());
}

/// Passes the client's transport through and shows each transform batch it receives to `isDropped`,
/// which may keep it from the client.
class BatchFilter final : public net::Transport {
public:
    explicit BatchFilter(std::unique_ptr<net::Transport> wrapped) : inner(std::move(wrapped)) {}

    std::function<bool(const net::TransformBatchMessage&)> isDropped = [](const net::TransformBatchMessage&) { return false; };

    bool ServerStart(std::uint16_t port) override { return inner->ServerStart(port); }
    void ServerStop() override { inner->ServerStop(); }
    bool ServerActive() const override { return inner->ServerActive(); }
    std::uint16_t ServerPort() const override { return inner->ServerPort(); }
    bool ServerSend(net::TransportConnectionId connection, net::Channel channel, std::span<const std::byte> data) override {
        return inner->ServerSend(connection, channel, data);
    }
    void ServerDisconnect(net::TransportConnectionId connection) override { inner->ServerDisconnect(connection); }
    std::string ServerAddress(net::TransportConnectionId connection) const override { return inner->ServerAddress(connection); }
    bool ClientConnect(std::string_view host, std::uint16_t port) override { return inner->ClientConnect(host, port); }
    void ClientDisconnect() override { inner->ClientDisconnect(); }
    bool ClientConnected() const override { return inner->ClientConnected(); }
    bool ClientSend(net::Channel channel, std::span<const std::byte> data) override { return inner->ClientSend(channel, data); }
    std::vector<net::TransportEvent> Poll() override {
        auto events = inner->Poll();
        std::erase_if(events, [this](const net::TransportEvent& event) {
            if (event.side != net::TransportSide::Client || event.type != net::TransportEventType::Data) return false;
            net::NetworkReader reader(event.data);
            net::TransformBatchMessage batch;
            if (reader.ReadVarUInt() != net::TransformBatchMessage::Id || !net::Read(reader, batch)) return false;
            return isDropped(batch);
        });
        return events;
    }

private:
    std::unique_ptr<net::Transport> inner;
};

BatchFilter& FilterClientBatches(NetworkFixture& fixture) {
    BatchFilter* filter = nullptr;
    fixture.ClientManager(0).WrapTransport([&filter](std::unique_ptr<net::Transport> inner) {
        auto filtering = std::make_unique<BatchFilter>(std::move(inner));
        filter = filtering.get();
        return filtering;
    });
    return *filter;
}

// One frame a transform round, so that every frame's position reaches the client in that frame.
constexpr double RoundSeconds = 0.05;

/// One connected client, a filter in front of it and a spawned mover the client has a copy of.
struct MoverRig {
    NetworkFixture fixture{1, RegisterMover};
    BatchFilter& filter = FilterClientBatches(fixture);
    engine::Object* mover = nullptr;
    std::uint32_t netId = 0;

    bool Start(engine::Vec2 at = {0.0f, 0.0f}) {
        if (!fixture.ConnectAll()) return false;
        mover = Spawn(at);
        netId = mover->Get<net::NetworkIdentity>()->NetId();
        fixture.Step(1, RoundSeconds);
        return ClientCopy(fixture, netId) != nullptr;
    }
    engine::Object* Spawn(engine::Vec2 at) {
        engine::Object* object = fixture.Server().Instantiate(MoverTemplate, {at.x, at.y});
        net::NetworkContext::Of(fixture.Server()).Server().Spawn(*object);
        return object;
    }
    /// Moves the mover by `step` and runs one round.
    void Walk(engine::Vec2 step) {
        const engine::Vec3 position = mover->Position();
        mover->SetPosition({position.x + step.x, position.y + step.y});
        fixture.Step(1, RoundSeconds);
    }
};

}  // namespace

TEST(TransformSync, ClientFollowsQuantisedPositions) {
    NetworkFixture fixture(1, RegisterMover);
    ASSERT_TRUE(fixture.ConnectAll());
    engine::Object* mover = fixture.Server().Instantiate(MoverTemplate, {1.0f, 1.0f});
    net::NetworkContext::Of(fixture.Server()).Server().Spawn(*mover);
    fixture.Step(2);
    const std::uint32_t netId = mover->Get<net::NetworkIdentity>()->NetId();
    ASSERT_NE(ClientCopy(fixture, netId), nullptr);
    for (int frame = 0; frame < 25; ++frame) {
        mover->SetPosition({1.0f + 0.1f * static_cast<float>(frame), 1.0f});
        fixture.Step();
    }
    fixture.Step(15);
    const engine::Vec3 shown = ClientCopy(fixture, netId)->Position();
    EXPECT_NEAR(shown.x, 3.4f, 1.0f / 32.0f);
    EXPECT_NEAR(shown.y, 1.0f, 1e-6f);
    EXPECT_NEAR(ClientCopy(fixture, netId)->Get<net::NetworkTransform>()->Motion().x, 1.0f, 1e-5f);
}

TEST(TransformSync, LostBatchesAreRepairedByTheNextKeyframe) {
    NetworkFixture fixture(1, RegisterMover);
    ASSERT_TRUE(fixture.ConnectAll());
    engine::Object* mover = fixture.Server().Instantiate(MoverTemplate, {0.0f, 0.0f});
    net::NetworkContext::Of(fixture.Server()).Server().Spawn(*mover);
    fixture.Step(2);
    const std::uint32_t netId = mover->Get<net::NetworkIdentity>()->NetId();
    fixture.Network().SetLossRate(1.0);
    mover->SetPosition({5.0f, -2.0f});
    fixture.Step(3);
    fixture.Network().SetLossRate(0.0);
    EXPECT_NEAR(ClientCopy(fixture, netId)->Position().x, 0.0f, 1e-6f) << "the change was lost";
    const bool isRepaired =
        fixture.StepUntil([&] { return std::abs(ClientCopy(fixture, netId)->Position().x - 5.0f) < 1e-4f; }, 120);
    EXPECT_TRUE(isRepaired);
    EXPECT_NEAR(ClientCopy(fixture, netId)->Position().y, -2.0f, 1e-4f);
}

TEST(TransformSync, QuantisesToThePixelGrid) {
    const std::pair<float, std::int32_t> cases[] = {{0.0f, 0},      {1.0f, 32},     {-1.0f, -32},
                                                    {0.015625f, 0}, {0.046875f, 2}, {1e12f, 2000000000}};
    for (const auto& [value, steps] : cases) {
        SCOPED_TRACE(value);
        EXPECT_EQ(net::NetworkTransform::Quantise(value), steps);
    }
}

TEST(TransformSync, BatchesGoOutTwentyTimesASecondOnFiftyFrames) {
    NetworkFixture fixture(1, RegisterMover);
    nettest::ReceiveCounter& counter = nettest::CountClientReceives(fixture, 0);
    ASSERT_TRUE(fixture.ConnectAll());
    engine::Object* mover = fixture.Server().Instantiate(MoverTemplate, {0.0f, 0.0f});
    net::NetworkContext::Of(fixture.Server()).Server().Spawn(*mover);
    fixture.Step(2);
    counter.Clear();
    for (int frame = 0; frame < 100; ++frame) {
        mover->SetPosition({0.1f * static_cast<float>(frame), 0.0f});
        fixture.Step(1, 0.02);
    }
    EXPECT_EQ(counter.unreliable, 40) << "two seconds of batches";
}

// A time the client would keep (the clock offset, a snapshot's time) must be finite: one NaN would
// stay in the smoothed offset and in every interpolation after it.
TEST(TransformSync, NonFiniteTimesFromTheServerAreDropped) {
    NetworkFixture fixture(1, RegisterMover);
    ASSERT_TRUE(fixture.ConnectAll());
    net::NetworkServer& server = net::NetworkContext::Of(fixture.Server()).Server();
    engine::Object* mover = fixture.Server().Instantiate(MoverTemplate, {1.0f, 2.0f});
    server.Spawn(*mover);
    fixture.Step(30);
    const std::uint32_t netId = mover->Get<net::NetworkIdentity>()->NetId();
    net::NetworkConnection& connection = *server.Connections().front();
    for (const double time : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(time);
        net::NetworkWriter pong;
        pong.WriteVarUInt(net::PongMessage::Id);
        pong.WriteDouble(time);
        pong.WriteDouble(server.Time());
        server.SendBytesTo(connection, pong.Data(), net::Channel::Reliable);
        net::NetworkWriter batch;
        batch.WriteVarUInt(net::TransformBatchMessage::Id);
        ASSERT_TRUE(net::Write(batch, std::uint32_t{1000000}));
        batch.WriteDouble(time);
        batch.WriteByte(0);
        batch.WriteBool(false);
        ASSERT_TRUE(net::Write(batch, std::vector<std::uint32_t>{netId}));
        ASSERT_TRUE(net::Write(batch, std::vector<std::int32_t>{320}));
        ASSERT_TRUE(net::Write(batch, std::vector<std::int32_t>{320}));
        server.SendBytesTo(connection, batch.Data(), net::Channel::Unreliable);
        fixture.Step(30);
        EXPECT_TRUE(std::isfinite(net::NetworkContext::Of(fixture.Client(0)).Client().NetworkTime()));
        const engine::Vec3 shown = ClientCopy(fixture, netId)->Position();
        EXPECT_NEAR(shown.x, 1.0f, 1e-6f);
        EXPECT_NEAR(shown.y, 2.0f, 1e-6f);
    }
}

// Between keyframes positions travel as differences to the keyframe's; adding them up must give
// the server's position exactly however long it runs, also across a jump that wraps the
// difference around the 32-bit range.
TEST(TransformSync, DifferencesToTheKeyframeNeverDrift) {
    MoverRig rig;
    int deltaBatches = 0;
    rig.filter.isDropped = [&](const net::TransformBatchMessage& batch) {
        deltaBatches += batch.isDelta ? 1 : 0;
        return false;
    };
    ASSERT_TRUE(rig.Start({0.5f, -3.0f}));
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const float turn = static_cast<float>(round) * 0.37f;
        // Far out and back, with a keyframe between: the way back wraps the 32-bit
        // difference around.
        if (round == 150) rig.mover->SetPosition({6.0e7f, -6.0e7f});
        if (round == 175) rig.mover->SetPosition({-6.0e7f, 6.0e7f});
        if (round == 180) rig.mover->SetPosition({1.0f, 2.0f});
        rig.Walk({0.23f * std::cos(turn), 0.19f * std::sin(turn)});
        ASSERT_EQ(LatestOnClient(rig.fixture, rig.netId), OnServer(*rig.mover));
    }
    EXPECT_GT(deltaBatches, 250) << "most rounds carried differences";
}

// Without the keyframe a client cannot read the differences to it: it keeps the last position it
// had instead of adding them to the older keyframe's, until the next keyframe comes through.
TEST(TransformSync, ALostKeyframeHoldsThePositionUntilTheNext) {
    MoverRig rig;
    ASSERT_TRUE(rig.Start());
    std::set<std::uint8_t> keyframesSeen;
    int droppedKeyframe = -1;
    rig.filter.isDropped = [&](const net::TransformBatchMessage& batch) {
        keyframesSeen.insert(batch.keyframe);
        if (droppedKeyframe < 0 && !batch.isDelta && keyframesSeen.size() > 1) droppedKeyframe = batch.keyframe;
        return batch.keyframe == droppedKeyframe && !batch.isDelta;
    };
    std::optional<net::QuantisedPosition> held;
    int heldRounds = 0;
    for (int round = 0; round < 60 && keyframesSeen.size() < 3; ++round) {
        SCOPED_TRACE(round);
        const net::QuantisedPosition sentBefore = OnServer(*rig.mover);
        rig.Walk({0.1f, 0.05f});
        const bool isInLostKeyframe = droppedKeyframe >= 0 && keyframesSeen.size() == 2;
        if (!isInLostKeyframe) {
            EXPECT_EQ(LatestOnClient(rig.fixture, rig.netId), OnServer(*rig.mover));
            continue;
        }
        if (!held) held = sentBefore;
        ++heldRounds;
        EXPECT_EQ(LatestOnClient(rig.fixture, rig.netId), held);
    }
    ASSERT_EQ(keyframesSeen.size(), 3u);
    EXPECT_EQ(heldRounds, static_cast<int>(net::TransformSender::KeyframeEvery)) << "one keyframe's rounds held";
    EXPECT_EQ(LatestOnClient(rig.fixture, rig.netId), OnServer(*rig.mover)) << "the next keyframe repaired it";
}

// Differences are to the keyframe, not to the round before: a lost one costs only its own round.
TEST(TransformSync, ALostDifferenceCostsOnlyItsRound) {
    MoverRig rig;
    ASSERT_TRUE(rig.Start());
    for (int round = 0; round < 25; ++round) rig.Walk({0.1f, 0.0f});
    bool isDropping = true;
    int dropped = 0;
    rig.filter.isDropped = [&](const net::TransformBatchMessage& batch) {
        if (!isDropping || !batch.isDelta) return false;
        ++dropped;
        return true;
    };
    const net::QuantisedPosition before = OnServer(*rig.mover);
    rig.Walk({0.1f, 0.0f});
    ASSERT_EQ(dropped, 1);
    EXPECT_EQ(LatestOnClient(rig.fixture, rig.netId), before);
    isDropping = false;
    rig.Walk({0.1f, 0.0f});
    EXPECT_EQ(LatestOnClient(rig.fixture, rig.netId), OnServer(*rig.mover));
}

// An object that came after the keyframe has no base there: it goes in full every round until the
// next keyframe, so losing its first batch costs one round too.
TEST(TransformSync, AnObjectSpawnedBetweenKeyframesIsFollowedAtOnce) {
    MoverRig rig;
    ASSERT_TRUE(rig.Start());
    for (int round = 0; round < 25; ++round) rig.Walk({0.1f, 0.0f});
    engine::Object* late = rig.Spawn({3.0f, 3.0f});
    const std::uint32_t lateId = late->Get<net::NetworkIdentity>()->NetId();
    int fullBatches = 0;
    rig.filter.isDropped = [&](const net::TransformBatchMessage& batch) {
        if (batch.isDelta) return false;
        return ++fullBatches == 1;
    };
    const auto walkBoth = [&] {
        late->SetPosition({late->Position().x - 0.07f, late->Position().y + 0.11f});
        rig.Walk({0.1f, 0.0f});
    };
    walkBoth();
    ASSERT_EQ(fullBatches, 1);
    ASSERT_NE(ClientCopy(rig.fixture, lateId), nullptr);
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        walkBoth();
        EXPECT_EQ(LatestOnClient(rig.fixture, lateId), OnServer(*late));
        EXPECT_EQ(LatestOnClient(rig.fixture, rig.netId), OnServer(*rig.mover));
    }
}

// A client that comes back has no keyframe: its becoming ready brings the next one forward, so it
// follows within a round instead of waiting out the keyframe interval.
TEST(TransformSync, AReconnectedClientFollowsBeforeTheNextKeyframe) {
    MoverRig rig;
    ASSERT_TRUE(rig.Start());
    for (int round = 0; round < 25; ++round) rig.Walk({0.1f, 0.0f});
    rig.fixture.ClientManager(0).StopClient();
    for (int round = 0; round < 5; ++round) rig.Walk({0.1f, 0.0f});
    ASSERT_TRUE(rig.fixture.ClientManager(0).StartClient("memory"));
    ASSERT_TRUE(rig.fixture.StepUntil([&] { return ClientCopy(rig.fixture, rig.netId) != nullptr; }, 20));
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        rig.Walk({0.1f, -0.1f});
        EXPECT_EQ(LatestOnClient(rig.fixture, rig.netId), OnServer(*rig.mover));
    }
}

// A keyframe of more objects than one batch holds goes out as several batches that each stand
// alone: losing one holds only its own objects until the next keyframe.
TEST(TransformSync, AKeyframeSplitOverBatchesLosesOnlyTheLostBatchsObjects) {
    MoverRig rig;
    ASSERT_TRUE(rig.Start());
    std::vector<engine::Object*> movers{rig.mover};
    for (std::size_t i = 1; i < 2 * net::TransformSender::MaxEntriesPerBatch + 10; ++i) {
        movers.push_back(rig.Spawn({static_cast<float>(i), 0.0f}));
    }
    const auto walkAll = [&] {
        for (engine::Object* mover : movers) mover->SetPosition({mover->Position().x, mover->Position().y + 0.1f});
        rig.fixture.Step(1, RoundSeconds);
    };
    // The new objects go in full until the next keyframe; lose the first full batch of that one.
    std::optional<std::uint8_t> firstKeyframe;
    std::vector<std::uint32_t> lostIds;
    rig.filter.isDropped = [&](const net::TransformBatchMessage& batch) {
        if (!firstKeyframe) firstKeyframe = batch.keyframe;
        if (batch.isDelta || batch.keyframe == *firstKeyframe || !lostIds.empty()) return false;
        std::uint32_t netId = 0;
        for (const std::uint32_t step : batch.netIdSteps) lostIds.push_back(netId += step);
        return true;
    };
    for (int round = 0; round < 30 && lostIds.empty(); ++round) walkAll();
    ASSERT_EQ(lostIds.size(), net::TransformSender::MaxEntriesPerBatch);
    walkAll();
    walkAll();
    for (engine::Object* mover : movers) {
        const std::uint32_t netId = mover->Get<net::NetworkIdentity>()->NetId();
        const bool isLost = std::find(lostIds.begin(), lostIds.end(), netId) != lostIds.end();
        SCOPED_TRACE(netId);
        EXPECT_EQ(LatestOnClient(rig.fixture, netId) == OnServer(*mover), !isLost);
    }
}

// A pong held up on its way back leaves the client's clock estimate behind the server's; the
// batches themselves say the server's clock reads at least their time, so the copy keeps up.
TEST(TransformSync, AClockEstimateLeftBehindByLatePongsCatchesUpWithTheBatches) {
    NetworkFixture fixture(1, RegisterMover);
    ASSERT_TRUE(fixture.ConnectAll());
    net::NetworkServer& server = net::NetworkContext::Of(fixture.Server()).Server();
    engine::Object* mover = fixture.Server().Instantiate(MoverTemplate, {0.0f, 0.0f});
    server.Spawn(*mover);
    fixture.Step(30);
    const std::uint32_t netId = mover->Get<net::NetworkIdentity>()->NetId();
    const net::NetworkClient& client = net::NetworkContext::Of(fixture.Client(0)).Client();
    for (int pong = 0; pong < 12; ++pong) {
        net::NetworkWriter late;
        late.WriteVarUInt(net::PongMessage::Id);
        late.WriteDouble(fixture.Client(0).GetTime().unscaledTime);
        late.WriteDouble(server.Time() - 5.0);
        server.SendBytesTo(*server.Connections().front(), late.Data(), net::Channel::Reliable);
        fixture.Step();
    }
    mover->SetPosition({3.0f, 1.0f});
    fixture.Step(15);
    EXPECT_GT(client.NetworkTime(), server.Time() - 0.1);
    const engine::Vec3 shown = ClientCopy(fixture, netId)->Position();
    EXPECT_NEAR(shown.x, 3.0f, 1e-4f);
    EXPECT_NEAR(shown.y, 1.0f, 1e-4f);
}

// Both sides find an object's transform through its identity, which remembers it: it must see a
// transform added later and forget one destroyed, also when a parent's destruction took it.
TEST(TransformSync, AnIdentityFindsATransformAddedLaterAndForgetsADestroyedOne) {
    engine::World world;
    engine::Object& parent = world.CreateObject("parent");
    engine::Object& object = world.CreateObject("object", &parent);
    auto& identity = object.Add<net::NetworkIdentity>();
    EXPECT_EQ(identity.SyncedTransform(), nullptr);
    auto& first = object.Add<net::NetworkTransform>();
    EXPECT_EQ(identity.SyncedTransform(), &first);
    world.Destroy(first);
    EXPECT_EQ(identity.SyncedTransform(), nullptr);
    world.Step(0.02);
    auto& second = object.Add<net::NetworkTransform>();
    EXPECT_EQ(identity.SyncedTransform(), &second);
    world.Destroy(parent);
    EXPECT_EQ(identity.SyncedTransform(), nullptr);
}
