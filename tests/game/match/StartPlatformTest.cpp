/*
 * Checks that the platform under a player sinks at the same network time on server and client and
 * takes its owner down with it. PlatformGame sets a platform prefab before any match starts; each
 * test then finds a platform on the server by its owner and the client's copy by net id. The time
 * is read just before the start, and the tests step to instants on either side of the lowering
 * delay. The last test also renders the client's view and saves pictures of it.
 */
#include "engine/anim/Animator.hpp"
#include "engine/log/Log.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "net/core/NetworkClient.hpp"

#include "game/match/MatchTemplates.hpp"
#include "game/match/StartPlatform.hpp"

#include "tests/game/match/MatchGame.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace {

using game::GameMode;
using game::StartPlatform;
using matchtest::MatchGame;

/// A match server that puts every player on a start platform.
class PlatformGame : public MatchGame {
public:
    // The base constructor has built the server by the time the body runs. The prefab must be set
    // before StartWith, which is when the platforms are made.
    explicit PlatformGame(int humans, int arenaCount = 3, bool withScreens = false) : MatchGame(humans, arenaCount, withScreens) {
        Games().platformPrefab = game::MatchTemplates::StartPlatformName;
    }

    // Matches by the owner's net id, skipping dead handles and objects without the component. The
    // result is null when the player has no platform.
    static StartPlatform* PlatformOf(const game::Match& match, const game::LobbyPlayer& player) {
        for (const engine::Handle<engine::Object>& entry : match.platforms) {
            auto* platform = entry ? entry.Get()->Get<StartPlatform>() : nullptr;
            if (platform && platform->ownerPlayer.Get() == player.NetId()) return platform;
        }
        return nullptr;
    }
    /// The client's copy of a networked object, if it has arrived.
    engine::Object* OnClient(int i, std::uint32_t netId) {
        // Server and client are separate worlds, so the net id is the one thing that links the two
        // copies. An unknown id and a handle whose object is gone both give null.
        const auto& spawned = net::NetworkContext::Of(ClientWorld(i)).Client().Spawned();
        const auto found = spawned.find(netId);
        return found == spawned.end() || !found->second ? nullptr : &found->second.Get()->GetObject();
    }
    /// Steps until the network time reaches the instant.
    void StepUntilTime(double instant) {
        StepUntil([&] { return NetworkNow() >= instant; });
    }
};

TEST(StartPlatform, LowersOnServerAndClientAtOneInstant) {
    PlatformGame game(1);
    ASSERT_TRUE(game.isConnected);
    // Read before StartWith, because the delay runs from the set-up of the match. A later reading
    // would shift all the instants below.
    const double setUp = game.NetworkNow();
    game::Match& match = game.StartWith({0}, GameMode::Deathmatch);
    game::LobbyPlayer& player = game.Record(0);
    StartPlatform* platform = PlatformGame::PlatformOf(match, player);
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(platform->matchId.Get(), match.matchId);
    EXPECT_EQ(platform->GetObject().Position(), player.GetObject().Position());
    EXPECT_FLOAT_EQ(platform->LoweringDistance(), 0.25f);

    engine::Object* clientPlatform = nullptr;
    // The spawn reaches the client some steps after the server made the platform, so the copy is
    // polled for.
    ASSERT_TRUE(game.StepUntil([&] { return (clientPlatform = game.OnClient(0, platform->NetId())) != nullptr; }));
    auto* clientAnimator = clientPlatform->Get<engine::Animator>();
    ASSERT_NE(clientAnimator, nullptr);
    EXPECT_EQ(clientPlatform->Get<StartPlatform>()->ownerPlayer.Get(), player.NetId());

    const float startY = player.GetObject().Position().y;
    // The checks at 0.1 s before and after the delay bracket the moment of lowering; the margin
    // covers the length of a step and the gap between the clocks.
    game.StepUntilTime(setUp + platform->delayBeforeLowering - 0.1);
    EXPECT_TRUE(clientAnimator->IsInState("Idle"));
    EXPECT_FLOAT_EQ(player.GetObject().Position().y, startY);

    game.StepUntilTime(setUp + platform->delayBeforeLowering + 0.1);
    EXPECT_TRUE(clientAnimator->IsInState(StartPlatform::LoweringState));
    EXPECT_LT(player.GetObject().Position().y, startY);

    game.StepSeconds(1.5);
    EXPECT_TRUE(clientAnimator->IsInState(StartPlatform::LoweredState));
    EXPECT_NEAR(player.GetObject().Position().y, startY - 0.25f, 0.02f);
    // The slab sinks as a child within the platform, so its local height is what changes.
    EXPECT_NEAR(clientPlatform->FindChild(StartPlatform::LookName)->LocalPosition().y, -0.25f, 1e-4);
    // The dedicated server plays no animation, so no platform reports back.
    EXPECT_EQ(match.finishedPlatforms, 0);
}

TEST(StartPlatform, WhoseOwnerLeftLowersButMovesNobody) {
    engine::log::CaptureSink log;
    PlatformGame game(1);
    ASSERT_TRUE(game.isConnected);
    const double setUp = game.NetworkNow();
    game::Match& match = game.StartWith({0}, GameMode::Deathmatch, 1);
    ASSERT_EQ(match.PlayerCount(), 2);
    // The human holds index 0, and the bot requested by the last argument of StartWith follows at
    // index 1.
    game::LobbyPlayer& bot = *match.players[1].Get();
    StartPlatform* botPlatform = PlatformGame::PlatformOf(match, bot);
    ASSERT_NE(botPlatform, nullptr);
    const std::uint32_t platformId = botPlatform->NetId();
    // Only the player object is destroyed. The platform must live on and find its owner missing
    // when the lowering begins.
    game.NetServer().Destroy(bot.GetObject());
    game.Step();

    // At 0.3 s past the delay the animation is still under way, so the Lowering state can be seen
    // before it turns into Lowered.
    game.StepUntilTime(setUp + botPlatform->delayBeforeLowering + 0.3);
    engine::Object* clientPlatform = game.OnClient(0, platformId);
    ASSERT_NE(clientPlatform, nullptr);
    EXPECT_TRUE(clientPlatform->Get<engine::Animator>()->IsInState(StartPlatform::LoweringState));
    EXPECT_EQ(botPlatform->Owner(), nullptr);
    EXPECT_FALSE(log.Contains(engine::log::Level::Error, ""));
}

// The player's own client, drawing the scene's arena 0 offscreen: the slab under him sinks by its
// eight pixels when the match starts, on the ground above the arena floor.
TEST(StartPlatformScene, TheSlabSinksEightPixelsUnderItsPlayerOnTheArenaFloor) {
    engine::log::CaptureSink log;
    PlatformGame game(1, 0, true);
    ASSERT_TRUE(game.isConnected);
    const double setUp = game.NetworkNow();
    game::Match& match = game.StartWith({0}, GameMode::Deathmatch);
    StartPlatform* platform = PlatformGame::PlatformOf(match, game.Record(0));
    ASSERT_NE(platform, nullptr);
    engine::Object* clientPlatform = nullptr;
    // The references taken below point into this client object, so it has to have arrived first.
    ASSERT_TRUE(game.StepUntil([&] { return (clientPlatform = game.OnClient(0, platform->NetId())) != nullptr; }));
    const engine::Object& look = *clientPlatform->FindChild(StartPlatform::LookName);
    const auto& slab = *look.Get<engine::SpriteRenderer>();
    ASSERT_NE(slab.sprite, nullptr);
    EXPECT_EQ(slab.sprite->name, "start_platform");
    EXPECT_EQ(slab.SortingLayerName(), "Default");
    EXPECT_GT(slab.sortingOrder, -32100) << "above the arena floor";
    EXPECT_LT(slab.sortingOrder, -32001) << "below the volcano's lava";
    EXPECT_FALSE(log.Contains("unknown sorting layer"));

    engine::Renderer& renderer = *game.ClientWorld(0).FindService<engine::Renderer>();
    // A failed save is reported without ending the test, so the remaining positions are still
    // checked.
    const auto save = [&](const char* name) {
        const std::string path = screentest::SaveScreen(renderer, name);
        EXPECT_FALSE(path.empty());
        std::cout << "platform: " << path << "\n";
    };
    game.StepUntilTime(setUp + platform->delayBeforeLowering - 0.1);
    EXPECT_FLOAT_EQ(look.LocalPosition().y, 0.0f);
    save("start_platform_before");
    game.StepUntilTime(setUp + platform->delayBeforeLowering + StartPlatform::LoweringSeconds / 2.0);
    // Half of the 0.25 drop is 0.125. The tolerance is wide because stepping stops at the first
    // step past the middle, not on it.
    EXPECT_NEAR(look.LocalPosition().y, -0.125f, 0.04f) << "halfway down";
    save("start_platform_lowering");
    game.StepUntilTime(setUp + platform->delayBeforeLowering + StartPlatform::LoweringSeconds + 0.2);
    EXPECT_NEAR(look.LocalPosition().y, -0.25f, 1e-4f) << "eight pixels at 32 a unit";
    save("start_platform_lowered");
}

}  // namespace
