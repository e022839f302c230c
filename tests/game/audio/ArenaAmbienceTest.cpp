/*
 * Checks the arena's ambience in three settings: its pure rules on fixed numbers, a lone client
 * World stepped by hand, and a lobby game in which a player collects fireflies and the server
 * grants the experience. The scene tests share a helper that builds a camera and one dressed
 * ambience, and they read results from the ambience's layers only after stepping the World. The
 * collection tests first wait until the client mirrors the server's state, since the client's
 * ambience takes the firefly and the server's PlayerStats show the gain. The last test also saves
 * a picture.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "net/core/NetworkContext.hpp"

#include "game/audio/AmbienceArt.hpp"
#include "game/audio/ArenaAmbience.hpp"
#include "game/combat/Health.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/PlayerStats.hpp"

#include "tests/game/lobby/LobbyGame.hpp"
#include "tests/game/lobby/screens/ScreenSupport.hpp"
#include "tests/support/MatchSetup.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <string>

namespace {

using game::ArenaAmbience;

constexpr float Aspect = 16.0f / 9.0f;

// The rectangle an orthographic camera sees, given as lower left corner plus size. An eye at the
// origin with halfH 6 yields {-10.67, -6, 21.33, 12}.
engine::Rect ViewAround(engine::Vec2 eye, float halfH) {
    return {eye.x - halfH * Aspect, eye.y - halfH, 2.0f * halfH * Aspect, 2.0f * halfH};
}

TEST(ArenaAmbienceRules, TheFireflyCountFollowsHowMuchOfTheRingTheViewSees) {
    const engine::Rect atCentre = ViewAround({0.0f, 0.0f}, 6.0f);
    // The farthest corner of this view lies sqrt(10.67² + 6²) = 12.24 from the centre, short of
    // the ring's inner radius of 16.5, so none of the band is seen.
    EXPECT_EQ(ArenaAmbience::BandFraction(atCentre, {}, 16.5f, 22.5f), 0.0f);
    // A bloom lowers the inner radius to BloomMinRadius, which must stay below those 12.24 for a
    // player at the centre to see any fireflies.
    const float bloomFraction = ArenaAmbience::BandFraction(atCentre, {}, ArenaAmbience::BloomMinRadius, 22.5f);
    EXPECT_GT(bloomFraction, 0.0f);
    EXPECT_GT(ArenaAmbience::WantedFireflies(bloomFraction, true, 26), 0);
    // This small view spans distances from 17.72 to about 21.3, wholly between 16.5 and 22.5, so
    // the whole view counts as band.
    EXPECT_EQ(ArenaAmbience::BandFraction(ViewAround({19.5f, 0.0f}, 1.0f), {}, 16.5f, 22.5f), 1.0f);

    struct Case {
        float fraction;
        bool bloom;
        int wanted;
    };
    // Without a bloom the count is the fraction of 26, so 0.5 gives 13. A bloom asks for more from
    // the same view: 0.2 gives 13 where the plain share would be 5, and 0.6 already reaches the
    // full 26, which is also the ceiling.
    for (const Case item : {Case{0.0f, false, 0}, Case{0.5f, false, 13}, Case{0.2f, true, 13}, Case{0.6f, true, 26},
                            Case{0.25f, false, 6} /* 6.5 halves to even */, Case{1.0f, false, 26}}) {
        EXPECT_EQ(ArenaAmbience::WantedFireflies(item.fraction, item.bloom, 26), item.wanted)
            << item.fraction << " " << item.bloom;
    }
    struct WrapCase {
        float value;
        float wrapped;
    };
    // Values land in the span from 0 to 80 from either side. A bare fmod would leave -5 negative
    // instead of bringing it to 75.
    for (const WrapCase item : {WrapCase{85.0f, 5.0f}, WrapCase{-5.0f, 75.0f}, WrapCase{40.0f, 40.0f}}) {
        EXPECT_FLOAT_EQ(ArenaAmbience::Wrap(item.value, 80.0f), item.wrapped) << item.value;
    }
    // Positions snap to 1/32 of a unit with halves going to even: 1/64 is half a step and drops to
    // 0, while 3/64 is one and a half steps and rises to 2. The result also gains a z of 0.
    EXPECT_EQ(ArenaAmbience::Snap({1.0f / 64.0f, 3.0f / 64.0f}), (engine::Vec3{0.0f, 2.0f / 32.0f, 0.0f}));
}

/// A client World of its own with a camera and one dressed ambience at the origin.
class AmbienceWorld {
public:
    // Pass false to test an ambience that has no shaft picture. The sprite is cleared after Dress,
    // which would otherwise set it again.
    explicit AmbienceWorld(bool withShafts = true) {
        engine::Object& eye = world.CreateObject("Main Camera");
        eye.SetTag("MainCamera");
        eye.SetPosition({0.0f, 0.0f, -10.0f});
        camera = &eye.Add<engine::Camera>();
        camera->orthographicSize = 6.0f;
        world.Build("ArenaAmbience", [&](engine::Object& object) {
            ambience = &object.Add<ArenaAmbience>();
            game::AmbienceArt::Dress(*ambience);
            if (!withShafts) ambience->shaftSprite = nullptr;
        });
    }

    // Owns the objects that both pointers below refer to, so neither may be used after this World
    // is gone.
    engine::World world;
    engine::Camera* camera = nullptr;
    ArenaAmbience* ambience = nullptr;
};

TEST(ArenaAmbienceScene, EveryClientBuildsTheSameCloudsAndACloudFadesOutBeforeItWraps) {
    AmbienceWorld first;
    AmbienceWorld second;
    first.world.Step(0.02);
    second.world.Step(0.02);
    ASSERT_TRUE(first.ambience->IsVisible());
    const auto clouds = first.ambience->Layer("Cloud");
    const auto others = second.ambience->Layer("Cloud");
    ASSERT_EQ(clouds.size(), 26u);
    // Positions are compared exactly, without a tolerance, so the layout has to come from a fixed
    // seed and not from anything that differs between Worlds.
    for (std::size_t j = 0; j < clouds.size(); ++j) {
        EXPECT_EQ(clouds[j]->GetObject().Position(), others[j]->GetObject().Position()) << j;
        EXPECT_EQ(clouds[j]->isFlippedX, others[j]->isFlippedX) << j;
    }
    EXPECT_EQ(first.ambience->Layer("LightShaft").size(), game::AmbienceArt::ShaftPositions().size());

    // Follow one cloud until it wraps: the frame before, it is all but gone.
    engine::SpriteRenderer& cloud = *clouds[0];
    float lastAlpha = cloud.color.a;
    float lastX = cloud.GetObject().Position().x;
    bool wrapped = false;
    // At most 400 simulated seconds; the flag ends the loop at the first wrap, and a cloud that
    // never wraps fails the check after it.
    for (int frame = 0; frame < 4000 && !wrapped; ++frame) {
        first.world.Step(0.1);
        const float x = cloud.GetObject().Position().x;
        // Drift in a tenth of a second is far below 10 units, so a leap back that long can only be
        // the wrap. The alpha must be under 0.015 both before and after it, or the cloud would
        // visibly jump.
        if (x < lastX - 10.0f) {
            wrapped = true;
            EXPECT_LT(lastAlpha, 0.3f * 0.05f);
            EXPECT_LT(cloud.color.a, 0.3f * 0.05f);
        }
        // Stored after the checks, so that during the next frame these still hold the frame
        // before.
        lastAlpha = cloud.color.a;
        lastX = x;
    }
    EXPECT_TRUE(wrapped);

    // With a half width of 10.67 the view now starts at x = 49.33, well clear of the ring's outer
    // radius of 22.5. A step is needed before the ambience notices and switches its root off.
    first.camera->GetObject().SetPosition({60.0f, 0.0f, -10.0f});
    first.world.Step(0.02);
    EXPECT_FALSE(first.ambience->IsVisible());
    EXPECT_FALSE(first.ambience->Root()->IsActiveSelf());
}

TEST(ArenaAmbienceScene, NoFirefliesAtTheCentreButABloomBringsThemWithoutShaftsToo) {
    AmbienceWorld scene(false);
    scene.world.Step(0.02);
    EXPECT_TRUE(scene.ambience->Layer("LightShaft").empty());
    EXPECT_EQ(scene.ambience->LiveFireflies(), 0);
    // The bloom is started on the World, not on a component; the ambience picks it up in the next
    // step.
    ArenaAmbience::StartBloom(scene.world, 10.0f);
    EXPECT_TRUE(ArenaAmbience::Bloom(scene.world));
    scene.world.Step(0.02);
    EXPECT_GT(scene.ambience->LiveFireflies(), 0);
    for (const engine::SpriteRenderer* firefly : scene.ambience->Layer("Firefly")) {
        // The layer also holds switched-off renderers, whose colour says nothing about the bloom.
        if (!firefly->IsEnabled()) continue;
        EXPECT_EQ(firefly->color.r, ArenaAmbience::BloomColor.r);
        EXPECT_EQ(firefly->color.g, ArenaAmbience::BloomColor.g);
    }
    // Leaves start at 1.6 a second.
    for (int frame = 0; frame < 50; ++frame) scene.world.Step(0.02);
    // The two steps before the loop and the fifty in it make 1.04 s. At 1.6 a second a leaf is due
    // every 0.625 s, so one has started and the second would come at 1.25 s.
    int leaves = 0;
    for (const engine::SpriteRenderer* leaf : scene.ambience->Layer("Leaf")) leaves += leaf->IsEnabled() ? 1 : 0;
    EXPECT_EQ(leaves, 1);
}

TEST(ArenaAmbienceScene, AHeadlessProcessSwitchesItOff) {
    engine::World world;
    // Must be set before the component is added: no step runs in this test, so the ambience has
    // already switched itself off, without building a root, when Add returns.
    world.app.isNoGraphics = true;
    auto& ambience = world.CreateObject("ArenaAmbience").Add<ArenaAmbience>();
    EXPECT_FALSE(ambience.IsEnabled());
    EXPECT_EQ(ambience.Root(), nullptr);
}

/// A player on the ring of match 0 with an ambience at the match's centre on the client.
class FireflyCollection : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(game.ConnectAll());
        engine::Object& onServer = game.OnServer(0).GetObject();
        testsupport::SeatInMatch(game.ServerWorld(), 0, {&onServer}, game::GameMode::Deathmatch,
                                 {centre.x, centre.y, 0.0f});
        // 19.5 from the centre is the middle of the ring between 16.5 and 22.5.
        onServer.SetPosition({centre.x + 19.5f, centre.y, 0.0f});
        // The client's copy of the player has to arrive first, because the camera and the
        // fireflies are placed around it.
        ASSERT_TRUE(game.StepUntil([&] {
            return game.Own(0).IsInMatch() && (Player().Position().XY() - onServer.Position().XY()).Length() < 0.01f;
        }));
        engine::Object& eye = Client().CreateObject("Main Camera");
        eye.SetTag("MainCamera");
        eye.SetPosition({centre.x + 19.5f, centre.y, -10.0f});
        eye.Add<engine::Camera>().orthographicSize = 3.0f;
        Client().Build(
            "ArenaAmbience",
            [this](engine::Object& object) {
                ambience = &object.Add<ArenaAmbience>();
                game::AmbienceArt::Dress(*ambience);
            },
            {centre.x, centre.y, 0.0f});
        game.Step(2);
    }

    engine::World& Client() { return game.ClientWorld(0); }
    engine::Object& Player() { return game.Own(0).GetObject(); }
    int ServerExp() { return game.OnServer(0).GetObject().Get<game::PlayerStats>()->CurrentExp(); }
    /// Fireflies 0 and 1 a little above the player's feet, both ready for collection.
    void TwoInReach() {
        // The two lie 0.1 to either side of one point, equally far from the feet, so distance
        // favours neither.
        const engine::Vec2 reach = Player().Position().XY() + engine::Vec2{0.0f, 0.3f};
        ambience->PlaceFirefly(0, reach + engine::Vec2{0.1f, 0.0f}, 2.0f);
        ambience->PlaceFirefly(1, reach - engine::Vec2{0.1f, 0.0f}, 2.0f);
    }

    lobbytest::LobbyGame game{{"alice"}};
    // Away from the origin, so a ring measured from the World's origin instead of the match's
    // centre would fail.
    engine::Vec2 centre{100.0f, 50.0f};
    ArenaAmbience* ambience = nullptr;
};

TEST_F(FireflyCollection, OfTwoInReachOneIsCollectedAndTheServerGrantsItsExperience) {
    ASSERT_NE(ambience, nullptr);
    const int before = ServerExp();
    TwoInReach();
    game.Step();
    // Unequal flags mean exactly one was taken, whichever it was.
    EXPECT_NE(ambience->IsFireflyAlive(0), ambience->IsFireflyAlive(1));
    EXPECT_NEAR(ambience->NextCollectTime(), Client().GetTime().time + 1.2, 0.03);
    // The experience needs a trip to the server and back into the step loop, hence the wait; the
    // gain must then be exactly 6.
    ASSERT_TRUE(game.StepUntil([&] { return ServerExp() != before; }, 50));
    EXPECT_EQ(ServerExp(), before + 6);
    // The second waits for the cool-down of 1.2 s.
    game.Fixture().Step(30);
    EXPECT_TRUE(ambience->IsFireflyAlive(0) || ambience->IsFireflyAlive(1));
}

TEST_F(FireflyCollection, ADeadPlayerOrOneInTheLobbyCollectsNothing) {
    struct Case {
        const char* name;
        int matchId;
        float health;
    };
    // Each case breaks one condition only: the dead player is still in match 0, the one in the
    // lobby has full health.
    for (const Case item : {Case{"dead", 0, 0.0f}, Case{"lobby", -1, 100.0f}}) {
        SCOPED_TRACE(item.name);
        game.OnServer(0).currentMatchId = item.matchId;
        game.OnServer(0).GetObject().Get<game::Health>()->currentHealth = item.health;
        // Fireflies are placed only once the client knows the new state; earlier it would still
        // see a living player in the match and collect one.
        ASSERT_TRUE(game.StepUntil([&] {
            return game.Own(0).currentMatchId.Get() == item.matchId &&
                   Player().Get<game::Health>()->CurrentHealth() == item.health;
        }));
        TwoInReach();
        game.Step();
        EXPECT_TRUE(ambience->IsFireflyAlive(0));
        EXPECT_TRUE(ambience->IsFireflyAlive(1));
    }
}

TEST(ArenaAmbienceScene, RendersCloudsShaftsLeavesAndFirefliesInABloom) {
    AmbienceWorld scene;
    screentest::OpenScreen(scene.world, 2);
    engine::Renderer* renderer = scene.world.FindService<engine::Renderer>();
    ASSERT_NE(renderer, nullptr);
    scene.camera->backgroundColor = engine::Color32{62, 92, 52, 255}.ToColor();
    // From here the view reaches the corner (-16.67, 12), 20.5 from the centre, so part of the
    // outer ring is in the picture along with the clouds.
    scene.camera->GetObject().SetPosition({-6.0f, 6.0f, -10.0f});
    // Thirty seconds outlast the 150 frames, which take 3 s, so the bloom is still on when the
    // frame is drawn.
    ArenaAmbience::StartBloom(scene.world, 30.0f);
    for (int frame = 0; frame < 150; ++frame) scene.world.Step(0.02);
    EXPECT_GT(scene.ambience->LiveFireflies(), 0);
    renderer->RenderFrame();
    const std::string path = screentest::SaveScreen(*renderer, "arena_ambience_bloom_x2");
    ASSERT_FALSE(path.empty());
    std::cout << "ambience: " << path << "\n";
}

}  // namespace
