/*
 * Follows cloud shadows from the fade rule through spawning on the server to their mirrors on two
 * clients. The server's WeatherManagers spawn the clouds, whose direction, speed, lifetime and
 * flip are replicated, while each client places its mirror relative to its own camera. The tests
 * pair server and client clouds by net id and give messages a few steps to arrive before
 * comparing. They also check that the server removes a cloud when its lifetime ends and that a
 * client cannot spawn one.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"
#include "net/wire/NetworkWriter.hpp"

#include "game/visuals/CloudShadowLayer.hpp"
#include "game/visuals/WeatherManager.hpp"

#include "tests/game/lobby/LobbyGame.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace {

using engine::log::Level;
using game::CloudShadowLayer;
using game::WeatherManager;

TEST(CloudShadowRules, ACloudFadesInHoldsAFifthAndFadesOut) {
    struct Case {
        float timer;
        float lifetime;
        float alpha;
    };
    const Case cases[] = {
        {1.0f, 12.0f, 0.1f}, {2.0f, 12.0f, 0.2f},  {10.0f, 12.0f, 0.2f},
        {11.0f, 12.0f, 0.1f}, {12.0f, 12.0f, 0.0f}, {1.5f, 3.0f, 0.15f},  // too short: the fade-in wins
    };
    for (const Case& item : cases) {
        // Both fades last 2 s and the peak is 0.2. At 1 s the cloud is halfway in, 1 / 2 * 0.2 =
        // 0.1; at 11 of 12 s one second is left, which gives 0.1 again.
        EXPECT_NEAR(CloudShadowLayer::AlphaAt(item.timer, item.lifetime, 2.0f, 2.0f), item.alpha, 1e-6f)
            << item.timer << " of " << item.lifetime;
    }
}

/// Two logged-in players; the server's weather runs in every arena.
class CloudShadows : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(game.ConnectAll()); }

    engine::World& Server() { return game.ServerWorld(); }
    engine::World& Client(std::size_t i) { return game.ClientWorld(i); }
    // Net ids are the same on server and clients, so they serve as the key for finding a cloud's
    // mirror. The pointers last only as long as the clouds, so the tests build the map anew after
    // stepping.
    std::map<std::uint32_t, CloudShadowLayer*> Clouds(engine::World& world) {
        std::map<std::uint32_t, CloudShadowLayer*> clouds;
        for (CloudShadowLayer* cloud : world.FindAll<CloudShadowLayer>()) clouds[cloud->NetId()] = cloud;
        return clouds;
    }
    // Rounds instead of truncating: 2.9 / 0.02 may come out a hair under 145 and would otherwise
    // lose a frame.
    void Seconds(double seconds) { game.Step(static_cast<int>(std::lround(seconds / 0.02))); }
    // Moves the World's main camera, creating and tagging one first if there is none yet.
    engine::Camera& CameraOf(engine::World& world, engine::Vec2 at) {
        engine::Camera* camera = engine::Camera::Main(world);
        if (!camera) {
            engine::Object& eye = world.CreateObject("Main Camera");
            eye.SetTag("MainCamera");
            camera = &eye.Add<engine::Camera>();
        }
        camera->GetObject().SetPosition({at.x, at.y, -10.0f});
        return *camera;
    }

    lobbytest::LobbyGame game{{"alice", "bob"}};
};

TEST_F(CloudShadows, EveryArenaGetsACloudEveryThreeSecondsThatBothClientsSeeAlike) {
    const std::size_t weathers = Server().FindAll<WeatherManager>().size();
    ASSERT_GT(weathers, 0u);
    EXPECT_TRUE(engine::Camera::Main(Server()) == nullptr);
    const WeatherManager& first = *Server().FindAll<WeatherManager>().front();
    // Starts the measurement right after a spawn. A small timer alone would not do, as it could
    // also mean that no cloud has been made yet. The 200 steps cover 4 s, more than one interval.
    ASSERT_TRUE(game.StepUntil([&] { return first.Timer() < 0.03f && !Clouds(Server()).empty(); }, 200));
    const std::size_t before = Clouds(Server()).size();
    Seconds(2.9);
    EXPECT_EQ(Clouds(Server()).size(), before);
    game.Step(8);  // 3 s after the last, give or take the rounding of the summed frames
    // Eight steps bring the time to 2.9 + 0.16 = 3.06 s, just past one interval, so each manager
    // has added exactly one cloud.
    EXPECT_EQ(Clouds(Server()).size(), before + weathers);
    // Gives the spawn messages time to reach both clients.
    game.Step(3);

    const auto seenByA = Clouds(Client(0));
    const auto seenByB = Clouds(Client(1));
    ASSERT_EQ(seenByA.size(), Clouds(Server()).size());
    for (const auto& [netId, cloud] : Clouds(Server())) {
        ASSERT_TRUE(seenByA.contains(netId) && seenByB.contains(netId));
        // Only the replicated values are compared. Positions may differ, since they depend on each
        // client's camera.
        for (const CloudShadowLayer* mirror : {seenByA.at(netId), seenByB.at(netId)}) {
            EXPECT_EQ(mirror->moveDirection.Get(), cloud->moveDirection.Get());
            EXPECT_EQ(mirror->currentSpeed.Get(), cloud->currentSpeed.Get());
            EXPECT_EQ(mirror->lifetime.Get(), cloud->lifetime.Get());
            EXPECT_EQ(mirror->flipX.Get(), cloud->flipX.Get());
        }
        // A unit vector, so currentSpeed alone decides how fast the cloud moves.
        EXPECT_NEAR(cloud->moveDirection.Get().Length(), 1.0f, 1e-5f);
        EXPECT_GE(cloud->lifetime.Get(), 10.0f);
        EXPECT_LE(cloud->lifetime.Get(), 20.0f);
    }

    // The full state: direction (two floats), speed, lifetime, flip, in that order.
    const CloudShadowLayer& cloud = *Clouds(Server()).begin()->second;
    net::NetworkWriter writer;
    cloud.WriteFullState(writer);
    // Four floats of 4 bytes and one byte for the flip make 17, which puts the flip at index 16. A
    // changed field order or size breaks this layout for the reader on the other end.
    ASSERT_EQ(writer.Data().size(), 17u);
    float values[4];
    std::memcpy(values, writer.Data().data(), sizeof values);
    EXPECT_EQ(values[0], cloud.moveDirection.Get().x);
    EXPECT_EQ(values[1], cloud.moveDirection.Get().y);
    EXPECT_EQ(values[2], cloud.currentSpeed.Get());
    EXPECT_EQ(values[3], cloud.lifetime.Get());
    EXPECT_EQ(std::to_integer<int>(writer.Data()[16]), cloud.flipX.Get() ? 1 : 0);
}

TEST_F(CloudShadows, TheServerWithoutCameraDestroysEachCloudAtItsLifetimeForEveryone) {
    ASSERT_TRUE(game.StepUntil([&] { return !Clouds(Server()).empty(); }, 200));
    CloudShadowLayer& cloud = *Clouds(Server()).begin()->second;
    // Copied now because the cloud is destroyed further down, after which the reference must not
    // be touched.
    const std::uint32_t netId = cloud.NetId();
    const float lifetime = cloud.lifetime.Get();
    // Long steps cover most of the life, then short ones close in on its end. With a lifetime of
    // 12 and a timer of 0.02, 116 steps reach 11.62 and 16 short ones 11.94, where the cloud must
    // still exist; 0.12 s later, at 12.06, it must not.
    game.Fixture().Step(static_cast<int>((lifetime - cloud.Timer() - 0.3f) / 0.1f), 0.1);
    Seconds(lifetime - cloud.Timer() - 0.06);
    EXPECT_TRUE(Clouds(Server()).contains(netId));
    EXPECT_TRUE(Clouds(Client(0)).contains(netId));
    Seconds(0.12);
    EXPECT_FALSE(Clouds(Server()).contains(netId));
    // The clients learn of the removal by message, a little after the server.
    game.Step(3);
    EXPECT_FALSE(Clouds(Client(0)).contains(netId));
}

TEST_F(CloudShadows, CamerasTenApartSeeACloudOneAndAHalfApartAndItFadesIn) {
    CameraOf(Client(0), {0.0f, 0.0f});
    CameraOf(Client(1), {10.0f, 0.0f});
    // Counted after both cameras are in place, so that the cloud examined is one spawned with them
    // present.
    const std::size_t before = Clouds(Server()).size();
    ASSERT_TRUE(game.StepUntil([&] { return Clouds(Server()).size() > before; }, 200));
    game.Step(3);
    // The map is ordered by net id, so its last entry is the cloud with the highest one.
    const std::uint32_t netId = Clouds(Server()).rbegin()->first;
    ASSERT_TRUE(game.StepUntil([&] { return Clouds(Client(0)).contains(netId) && Clouds(Client(1)).contains(netId); }));
    game.Step(2);
    const CloudShadowLayer& a = *Clouds(Client(0)).at(netId);
    const CloudShadowLayer& b = *Clouds(Client(1)).at(netId);
    const float apart = b.GetObject().Position().x - a.GetObject().Position().x;
    // The two mirrors may have started in different frames. The distance the older one has drifted
    // further is taken out, leaving only the offset caused by the cameras: 10 units apart give
    // 1.5, a factor of 0.15.
    const float drift = (b.Timer() - a.Timer()) * b.currentSpeed.Get() * b.moveDirection.Get().x;
    EXPECT_NEAR(apart - drift, 1.5f, 1e-3f);
    const engine::SpriteRenderer& shown = *a.GetObject().GetInChildren<engine::SpriteRenderer>(true);
    // The plain fade-in line applies because the mirror is only a few frames old, well under the 2
    // s the fade takes.
    EXPECT_NEAR(shown.color.a, a.Timer() / 2.0f * 0.2f, 1e-4f);
    EXPECT_EQ(shown.isFlippedX, a.flipX.Get());
}

TEST_F(CloudShadows, AClientNeverSpawnsAndAnEmptyListSpawnsNothingWithOneLine) {
    engine::log::CaptureSink log;
    WeatherManager& onClient = *Client(0).FindAll<WeatherManager>().front();
    const std::size_t seen = Clouds(Client(0)).size();
    // The call must do nothing but log the warning, and the client's count is read without a step
    // between.
    onClient.SpawnCloud();
    EXPECT_TRUE(log.Contains(Level::Warning, "[Server] function 'WeatherManager.SpawnCloud' called when server was not active"));
    EXPECT_EQ(Clouds(Client(0)).size(), seen);

    WeatherManager& onServer = *Server().FindAll<WeatherManager>().front();
    onServer.cloudPrefabs.clear();
    const std::size_t made = Clouds(Server()).size();
    onServer.SpawnCloud();
    // The second call is there to show that the message is logged once, not once per attempt.
    onServer.SpawnCloud();
    EXPECT_EQ(Clouds(Server()).size(), made);
    EXPECT_EQ(log.Count("[Weather] No cloud templates: no clouds."), 1);
}

}  // namespace
