#include "engine/web/WebClient.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkManager.hpp"
#include "net/transport/MemoryNetwork.hpp"
#include "net/transport/MemoryTransport.hpp"

#include "game/combat/CameraShake.hpp"
#include "game/network/ClientSession.hpp"
#include "game/scenes/Bootstrap.hpp"
#include "game/scenes/LobbySceneBuilder.hpp"

#include "tests/game/combat/CombatSetup.hpp"
#include "tests/support/BackendFixture.hpp"
#include "tests/support/GameFixture.hpp"
#include "tests/support/ScopedEnvironment.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using combattest::Open;
using game::PlayerMove;

constexpr const char* Password = "correct horse";

/// One World that is server and client at once, logged in at a real backend, with a camera
/// shake in its scene.
class HostGame {
public:
    HostGame() : network(std::make_unique<net::MemoryNetwork>(net::MemoryNetworkDef{.clock = [this] { return now; }})) {
        game::GameOptions options;
        options.backendUrl = backend.BaseUrl();
        options.makeTransport = [this] { return std::make_unique<net::MemoryTransport>(*network); };
        game::Bootstrap(world, options);
        world.AddStartupHook(engine::StartupStage::AfterFirstScene, [](engine::World& target) {
            target.Build("Shake", [](engine::Object& object) { object.Add<game::CameraShake>(); });
        });
        world.Start(game::LobbySceneBuilder::SceneName);
        backend.CreateUser("hana", Password);
        const auto login = testsupport::LoginToBackend(backend.BaseUrl(), "hana", Password);
        if (!login) return;
        game::ClientSession::Of(world).jwtToken = login->token;
        game::ClientSession::Of(world).sessionId = login->sessionId;
        world.FindFirst<net::NetworkManager>()->StartHost();
        for (int frame = 0; frame < 300 && !Local(); ++frame) Step();
    }

    void Step() {
        if (auto* web = world.FindService<engine::web::WebClient>()) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (web->RunningCount() > 0 && std::chrono::steady_clock::now() < deadline) {
                web->Poll();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        now += 0.02;
        world.Step(0.02);
    }

    [[nodiscard]] engine::Object* Local() {
        net::NetworkIdentity* local = net::NetworkContext::Of(world).Client().LocalPlayer();
        return local ? &local->GetObject() : nullptr;
    }

    test::BackendFixture backend;
    testsupport::ScopedEnvironment serverKey{"QUORVANE_SERVER_KEY", backend.ServerKey().c_str()};
    double now = 0.0;
    std::unique_ptr<net::MemoryNetwork> network;
    engine::World world;
};

/// The largest recoil speed of a swing's frames, on the server's copy of the wielder.
float LargestRecoil(const std::function<void()>& step, PlayerMove& move, int frames) {
    float largest = 0.0f;
    for (int frame = 0; frame < frames; ++frame) {
        step();
        largest = std::max(largest, move.bounceVelocity.Length());
    }
    return largest;
}

// The critical flag reaches the wielder's own client; only a host is that client and the server
// at once, so only there does a critical hit make the recoil four times as long.
TEST(PlayerAttackRecoil, ACriticalHitQuadruplesTheRecoilOnlyOnAHost) {
    const float plain = 0.4f / 0.1f;  // AttackBounceDistance over attackBounceDuration
    {
        combattest::CombatGame game(1);
        ASSERT_TRUE(game.isConnected);
        combattest::SeatQuietly(game);
        game.ServerStats(0).critSkill = 200;
        game.Place(0, Open);
        combattest::AddDummy(game.ServerWorld(), {Open.x - 0.6f, Open.y + 0.5f}, {1.0f, 1.0f}, 5);
        game.Step(3);
        game.ServerMove(0).ServerAttack({-1.0f, 0.0f});
        EXPECT_FLOAT_EQ(LargestRecoil([&] { game.Step(); }, game.ServerMove(0), 20), plain);
        EXPECT_EQ(combattest::Contacts(game), 1);
    }
    HostGame host;
    engine::Object* player = host.Local();
    ASSERT_NE(player, nullptr);
    testsupport::SeatInMatch(host.world, 0, {player});
    player->Get<game::PlayerStats>()->critSkill = 200;
    player->SetPosition({Open.x, Open.y, 0.0f});
    combattest::AddDummy(host.world, {Open.x - 0.6f, Open.y + 0.5f}, {1.0f, 1.0f}, 5);
    host.Step();
    auto& move = *player->Get<PlayerMove>();
    move.SetEnabled(false);  // no keyboard or mouse of the host's own
    move.ServerAttack({-1.0f, 0.0f});
    EXPECT_FLOAT_EQ(LargestRecoil([&] { host.Step(); }, move, 20), 4.0f * plain);
    const auto* shake = host.world.FindFirst<game::CameraShake>();
    ASSERT_NE(shake, nullptr);
    EXPECT_FLOAT_EQ(shake->Intensity(), move.attackShakeIntensity);
    EXPECT_FALSE(move.nextBounceIsCrit);  // read and cleared by the recoil
}

}  // namespace
