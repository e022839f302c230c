#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"
#include "net/core/NetworkTransform.hpp"
#include "net/wire/NetworkWriter.hpp"
#include "tests/net/core/ReceiveCounter.hpp"
#include "tests/support/NetworkFixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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
