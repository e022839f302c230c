/*
 * Kills players on the server of a small networked game and checks what each side makes of it:
 * seated clients freeze and fade the body, the server leaves its copy alone, a death in the lobby
 * is only logged, and a spectating camera moves on. Most tests seat the players, cause the death
 * and step frames until the clients have received it. Seen(viewer, owner) gives one client's copy
 * of a player, Server(owner) the server's. A step is 0.02 s, which turns the fade times below into
 * frame counts.
 */
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/RigidBody.hpp"
#include "engine/render/CameraRig.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/ui/CanvasGroup.hpp"

#include "game/player/Player.hpp"
#include "game/player/PlayerDeathHandler.hpp"
#include "game/player/PlayerDeathVisual.hpp"
#include "game/ui/LocalCameraBinder.hpp"

#include "tests/game/combat/CombatGame.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// The body's four parts and the six worn pictures fade together.
constexpr std::size_t FadedParts = 10;

using combattest::CombatGame;
using game::DamagePopup;
using game::Health;

/// Whether a player object's body, colliders and movement are switched on, as one side sees it.
struct BodyState {
    bool isMoving = false;
    bool isColliding = false;
    bool isSimulated = false;
    bool operator==(const BodyState&) const = default;
};

BodyState BodyOf(const engine::Object& player) {
    BodyState state;
    state.isMoving = player.Get<game::PlayerMove>()->IsEnabled();
    // Stays true until one disabled collider is found, so a single one switched off reports the
    // body as not colliding.
    state.isColliding = true;
    for (const engine::Collider* collider : player.GetAll<engine::Collider>()) {
        state.isColliding = state.isColliding && collider->IsEnabled();
    }
    state.isSimulated = player.Get<engine::RigidBody>()->IsSimulated();
    return state;
}

constexpr BodyState Frozen{false, false, false};
/// The server moves the bodies; clients keep them out of their simulation.
constexpr BodyState Free{true, true, true};
constexpr BodyState FreeOnClient{true, true, false};

std::vector<float> AlphasOf(const game::PlayerDeathVisual& visual) {
    std::vector<float> alphas;
    for (const auto& renderer : visual.renderers) alphas.push_back(renderer->color.a);
    return alphas;
}

// Deals the whole maximum as one hit on the server, with no attacker named. Clients learn of it
// only in later steps, so callers wait with StepUntil.
void Kill(CombatGame& game, int player) {
    game::Health& health = game.ServerHealth(player);
    health.ApplyDamage(static_cast<int>(health.maxHealth.Get()), nullptr, DamagePopup::PopupType::Damage, {});
}

// Asks the clients alone, the owner's included; the server's copy is compared separately because
// it is expected to differ.
bool AllSee(CombatGame& game, int owner, const BodyState& state) {
    for (int viewer = 0; viewer < static_cast<int>(game.accounts.size()); ++viewer) {
        if (BodyOf(*game.Seen(viewer, owner)) != state) return false;
    }
    return true;
}

/// A world health bar and a name plate under a client's view of a player, as the HUD adds them.
struct Plates {
    engine::ui::CanvasGroup* bar;
    engine::ui::CanvasGroup* name;
};

// Points the visual at the new canvas groups, so it has to run before the fade that is meant to
// drive them.
Plates AddPlates(engine::Object& player) {
    auto& visual = *player.Get<game::PlayerDeathVisual>();
    engine::World& world = player.GetWorld();
    Plates plates{&world.CreateObject("HealthBar", &player).Add<engine::ui::CanvasGroup>(),
                  &world.CreateObject("NamePlate", &player).Add<engine::ui::CanvasGroup>()};
    visual.healthBarCanvasGroup = plates.bar;
    visual.playerNameCanvasGroup = plates.name;
    return plates;
}

TEST(DeathHandling, EveryClientFreezesTheBodyWhileTheDedicatedServerLeavesItAlone) {
    CombatGame game(3);
    ASSERT_TRUE(game.isConnected);
    game.SeatAll();
    ASSERT_TRUE(AllSee(game, 1, FreeOnClient));

    Kill(game, 1);
    ASSERT_TRUE(game.StepUntil([&] { return AllSee(game, 1, Frozen); }));
    EXPECT_EQ(BodyOf(*game.Server(1)), Free);
    // Sixty frames are 1.2 s, enough for the clients' default fade to finish, so alphas of 1 on
    // the server are not just a fade yet to begin.
    game.Step(60);
    EXPECT_EQ(BodyOf(*game.Server(1)), Free);
    EXPECT_EQ(AlphasOf(*game.Server(1)->Get<game::PlayerDeathVisual>()), (std::vector<float>(FadedParts, 1.0f)));
    EXPECT_EQ(AlphasOf(*game.Seen(2, 1)->Get<game::PlayerDeathVisual>()), (std::vector<float>(FadedParts, 0.0f)));
    for (int viewer = 0; viewer < 3; ++viewer) {
        EXPECT_EQ(game.Seen(viewer, 1)->Get<engine::RigidBody>()->Velocity(), engine::Vec2{});
    }
    // The others are untouched.
    EXPECT_TRUE(AllSee(game, 0, FreeOnClient));
    EXPECT_TRUE(AllSee(game, 2, FreeOnClient));
}

TEST(DeathHandling, ADeathArrivingInTheLobbyIsLoggedAndIgnored) {
    CombatGame game(2);
    ASSERT_TRUE(game.isConnected);
    // The sink has to exist before the kill, or lines logged on arrival could be missed.
    engine::log::CaptureSink log;
    Kill(game, 1);
    ASSERT_TRUE(game.StepUntil([&] { return log.Count(game::PlayerDeathHandler::AlreadyInLobbyLine) == 2; }));
    game.Step(60);
    EXPECT_TRUE(AllSee(game, 1, FreeOnClient));
    EXPECT_EQ(AlphasOf(*game.Seen(0, 1)->Get<game::PlayerDeathVisual>()), (std::vector<float>(FadedParts, 1.0f)));
    EXPECT_EQ(log.Count(game::PlayerDeathHandler::AlreadyInLobbyLine), 2);
}

TEST(DeathHandling, ADisabledHandlerDoesNotReactUntilItIsEnabledAgain) {
    CombatGame game(2);
    ASSERT_TRUE(game.isConnected);
    game.SeatAll();
    auto* handler = game.Seen(0, 1)->Get<game::PlayerDeathHandler>();
    // The handler ends up disabled; a subscription surviving from either time it was enabled would
    // still freeze the body.
    handler->SetEnabled(false);
    handler->SetEnabled(true);
    handler->SetEnabled(false);

    Kill(game, 1);
    // Client 1's copy freezing shows that the death was sent; the five extra frames give client 0
    // time to react if it wrongly would.
    ASSERT_TRUE(game.StepUntil([&] { return BodyOf(*game.Seen(1, 1)) == Frozen; }));
    game.Step(5);
    EXPECT_EQ(BodyOf(*game.Seen(0, 1)), FreeOnClient);
}

TEST(DeathHandling, ASpectatorOfTheDeadMovesOnOneFrameLater) {
    CombatGame game(3);
    ASSERT_TRUE(game.isConnected);
    game.SeatAll();
    engine::Object& cameraObject = game.ClientWorld(0).CreateObject("Main Camera");
    cameraObject.Add<engine::CameraRig>();
    auto* camera = &cameraObject.Add<game::LocalCameraBinder>();
    camera->StartSpectating();
    camera->SetTarget(*game.Seen(0, 1));

    bool hasDied = false;
    game.Seen(0, 1)->Get<Health>()->OnDied.Subscribe(&hasDied, [&hasDied] { hasDied = true; });
    Kill(game, 1);
    ASSERT_TRUE(game.StepUntil([&] { return hasDied; }));
    // The flag is set inside client 0's death event, so stepping stops around that frame and the
    // camera must still hold the dead player. One step later it has moved to player 2.
    EXPECT_EQ(camera->CurrentTarget(), game.Seen(0, 1));
    game.Step();
    EXPECT_EQ(camera->CurrentTarget(), game.Seen(0, 2));

    // With nobody else alive in the match the rig watches the match centre.
    bool hasSecondDied = false;
    game.Seen(0, 2)->Get<Health>()->OnDied.Subscribe(&hasSecondDied, [&] { hasSecondDied = true; });
    Kill(game, 2);
    ASSERT_TRUE(game.StepUntil([&] { return hasSecondDied; }));
    game.Step(2);
    // Player 0 is still alive, but it is the spectator's own player and is not picked as a target.
    EXPECT_EQ(camera->CurrentTarget(), nullptr);
    EXPECT_EQ(cameraObject.Get<engine::CameraRig>()->follow.Get(), nullptr);
    EXPECT_TRUE(camera->IsSpectating());
}

TEST(DeathHandling, TheCharacterFadesOutOverTheFadeDurationFromTheBarsAlpha) {
    CombatGame game(2);
    ASSERT_TRUE(game.isConnected);
    game.SeatAll();
    engine::Object& seen = *game.Seen(0, 1);
    auto& visual = *seen.Get<game::PlayerDeathVisual>();
    ASSERT_EQ(visual.renderers.size(), FadedParts);
    visual.fadeDuration = 0.5f;
    visual.renderers[1]->color = {0.2f, 0.4f, 0.6f, 1.0f};
    const Plates plates = AddPlates(seen);
    // Only the bar is set to 0.5; the name plate is expected to start from the bar's alpha too.
    plates.bar->alpha = 0.5f;

    bool hasDied = false;
    seen.Get<Health>()->OnDied.Subscribe(&hasDied, [&hasDied] { hasDied = true; });
    Kill(game, 1);
    ASSERT_TRUE(game.StepUntil([&] { return hasDied; }));
    // With a 0.5 s fade, 12 frames are 0.24 s, so the body should be near 1 - 0.24 / 0.5 = 0.52
    // and the plates near 0.26. The 13 frames further down complete the 0.5 s.
    game.Step(12);
    const float halfway = visual.renderers[0]->color.a;
    EXPECT_GT(halfway, 0.3f);
    EXPECT_LT(halfway, 0.7f);
    EXPECT_NEAR(plates.bar->alpha, 0.5f * halfway, 1e-5f);
    EXPECT_NEAR(plates.name->alpha, 0.5f * halfway, 1e-5f);
    game.Step(13);
    EXPECT_EQ(AlphasOf(visual), (std::vector<float>(FadedParts, 0.0f)));
    EXPECT_EQ(plates.bar->alpha, 0.0f);
    EXPECT_EQ(plates.name->alpha, 0.0f);
    // The colour stays; only the alpha went.
    EXPECT_FLOAT_EQ(visual.renderers[1]->color.r, 0.2f);
    EXPECT_FLOAT_EQ(visual.renderers[1]->color.b, 0.6f);
}

TEST(DeathHandling, TheFadeEndsAfterItsDurationAndCompletesOnTheNextFrame) {
    struct Case {
        float fadeDuration;
        float barAlpha;
    };
    for (const Case& c : {Case{1.0f, 1.0f}, Case{0.3f, 0.0f}}) {
        SCOPED_TRACE(c.fadeDuration);
        CombatGame game(1);
        ASSERT_TRUE(game.isConnected);
        engine::Object& own = *game.Own(0);
        auto& visual = *own.Get<game::PlayerDeathVisual>();
        visual.fadeDuration = c.fadeDuration;
        const Plates plates = AddPlates(own);
        plates.bar->alpha = c.barAlpha;
        int completions = 0;
        // Started directly, without a death, so the test can pass its own completion callback. The
        // first part of the coroutine runs within this call, which is why the name plate can be
        // checked before any step.
        visual.StartCoroutine(visual.FadeOut([&completions] { ++completions; }));
        // A bar hidden before the fade takes the name plate down with it at once.
        if (c.barAlpha == 0.0f) {
            EXPECT_EQ(plates.name->alpha, 0.0f);
        }
        int frames = 0;
        // The limit of 200 frames, or 4 s, keeps an endless fade from hanging the test; the
        // duration check then fails.
        while (visual.renderers[0]->color.a > 0.0f && frames < 200) {
            EXPECT_EQ(completions, 0);
            game.Step();
            ++frames;
        }
        // The tolerance is just over one frame: for 0.3 s, 14 to 16 frames pass.
        EXPECT_NEAR(static_cast<float>(frames) * 0.02f, c.fadeDuration, 0.021f);
        EXPECT_EQ(completions, 0);
        game.Step();
        EXPECT_EQ(completions, 1);
        game.Step(3);
        EXPECT_EQ(completions, 1);
    }
}

}  // namespace
