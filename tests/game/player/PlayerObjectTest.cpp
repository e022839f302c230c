/*
 * Checks the player object as a whole across the server and its clients: the list of players in
 * each world, the reset after death, hiding for a transition, the world health bar and the touch
 * mode shortcut. CombatGame supplies the worlds; server-side calls are made on its Server objects,
 * and their effect is read from a client's view of the same player after stepping. Helpers turn a
 * player's state into a list of ids, a single flag or a list of flags, so that states can be
 * compared in one step.
 */
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/RigidBody.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/WorldDrawable.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasGroup.hpp"

#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/player/Player.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerDeathVisual.hpp"
#include "game/ui/UIMessage.hpp"

#include "tests/game/combat/CombatGame.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using combattest::CombatGame;
using game::DamagePopup;
using game::Health;
using game::Player;

/// The players of a World as the user ids of their accounts, in list order.
std::vector<int> IdsOf(const engine::World& world) {
    std::vector<int> ids;
    for (const Player* player : Player::ActivePlayers(world)) {
        // Relies on each listed player carrying a PlayerAccount. Ids are used because the same
        // player is a different object in each world, so pointers could not be compared.
        ids.push_back(player->GetObject().Get<game::PlayerAccount>()->userId.Get());
    }
    return ids;
}

TEST(PlayerObject, EveryWorldListsItsPlayersInWakingOrderAndKnowsItsOwn) {
    CombatGame game(2, 1);
    ASSERT_TRUE(game.isConnected);
    // JoinLate gives the new client's index, 2 after clients 0 and 1. The latecomer has to see the
    // earlier players in the same order as those who were there from the start.
    ASSERT_EQ(game.JoinLate("latecomer"), 2);
    std::vector<int> joined;
    for (const auto& account : game.accounts) joined.push_back(account.userId);

    EXPECT_EQ(IdsOf(game.ServerWorld()), joined);
    EXPECT_EQ(Player::LocalPlayer(game.ServerWorld()), nullptr);
    for (int client = 0; client < 3; ++client) {
        SCOPED_TRACE(client);
        EXPECT_EQ(IdsOf(game.ClientWorld(client)), joined);
        EXPECT_EQ(Player::LocalPlayer(game.ClientWorld(client)), game.Own(client)->Get<Player>());
    }

    // An inactive player is still listed; a destroyed one is gone everywhere.
    game.Server(0)->SetActive(false);
    EXPECT_EQ(IdsOf(game.ServerWorld()), joined);
    net::NetworkContext::Of(game.ServerWorld()).Server().Destroy(*game.Server(1));
    // Player 1 was destroyed, so the ids of players 0 and 2 remain, in their old order. The client
    // list needs steps to catch up, and client 1 is left without a local player.
    const std::vector<int> left{joined[0], joined[2]};
    ASSERT_TRUE(game.StepUntil([&] { return IdsOf(game.ClientWorld(0)) == left; }));
    EXPECT_EQ(IdsOf(game.ServerWorld()), left);
    EXPECT_EQ(IdsOf(game.ClientWorld(2)), left);
    EXPECT_EQ(Player::LocalPlayer(game.ClientWorld(1)), nullptr);
}

/// Movement and colliders on, and the body simulated where the server moves it.
bool IsBodyOn(const engine::Object& player) {
    // A switched-on body is simulated on the server but not on a client, so the expected value
    // depends on the world. The result is false as soon as one part is off, so its negation does
    // not mean that all parts are off.
    const bool isServer = player.Get<Player>()->IsServerActive();
    bool isOn = player.Get<game::PlayerMove>()->IsEnabled() &&
                player.Get<engine::RigidBody>()->IsSimulated() == isServer;
    for (const engine::Collider* collider : player.GetAll<engine::Collider>()) isOn = isOn && collider->IsEnabled();
    return isOn;
}

TEST(PlayerObject, TheResetRevivesTheDeadWithFullHitPointsNoBuffsAndTheBodyOnEverywhere) {
    CombatGame game(2);
    ASSERT_TRUE(game.isConnected);
    game.SeatAll();
    Health& health = game.ServerHealth(1);
    // Haste, a craft buff and 500 damage against 100 hit points give the reset something to undo
    // in each area that is checked later.
    health.AddHaste(0.3f, 40.0f);
    game.ServerStats(1).craftBuffs = 5;
    health.ApplyDamage(500, game.Identity(0), DamagePopup::PopupType::Damage, {});
    ASSERT_TRUE(health.IsDead.Get());
    ASSERT_TRUE(game.StepUntil([&] { return !IsBodyOn(*game.Seen(0, 1)) && !IsBodyOn(*game.Seen(1, 1)); }));
    // Gives the death fade time to finish: the alpha check further down expects exactly 0.
    game.Step(60);

    game.Server(1)->Get<Player>()->ResetPlayerState();
    // The server's values are read with no step after the reset, so it has to take effect within
    // the call. The clients follow later and are waited for below.
    EXPECT_FALSE(health.IsDead.Get());
    EXPECT_EQ(health.CurrentHealth(), health.maxHealth.Get());
    EXPECT_EQ(health.CurrentStatus(), 0);
    EXPECT_FLOAT_EQ(health.SpeedFactor(), 1.0f);
    EXPECT_EQ(game.ServerStats(1).craftBuffs.Get(), 0);
    EXPECT_TRUE(IsBodyOn(*game.Server(1)));
    ASSERT_TRUE(game.StepUntil([&] {
        for (int viewer = 0; viewer < 2; ++viewer) {
            const engine::Object& seen = *game.Seen(viewer, 1);
            if (!IsBodyOn(seen) || seen.Get<Health>()->CurrentHealth() != 100.0f) return false;
        }
        return true;
    }));
    // The faded look comes back with the visual reset.
    auto& visual = *game.Seen(0, 1)->Get<game::PlayerDeathVisual>();
    // ResetPlayerState has already brought back health and body, yet the sprite is still
    // transparent. Restoring the look takes the separate call to ResetPlayerStateVis.
    EXPECT_EQ(visual.renderers[0]->color.a, 0.0f);
    game.Server(1)->Get<Player>()->ResetPlayerStateVis();
    ASSERT_TRUE(game.StepUntil([&] { return visual.renderers[0]->color.a == 1.0f; }));
}

/// Which renderers and canvases under a client's view of a player are on, in a fixed order.
std::vector<bool> ShownParts(const engine::Object& player) {
    std::vector<bool> shown;
    // Drawables come first and canvases after them, so the same index means the same part in two
    // lists as long as no part is added or removed in between.
    for (const auto* renderer : player.GetAllInChildren<engine::WorldDrawable>(true)) shown.push_back(renderer->IsEnabled());
    for (const auto* canvas : player.GetAllInChildren<engine::ui::Canvas>(true)) shown.push_back(canvas->IsEnabled());
    return shown;
}

TEST(PlayerObject, TheTransitionHideShowsAgainOnlyWhatWasOn) {
    struct Case {
        std::string name;
        std::vector<bool> hides;  // true: hide, false: unhide
    };
    // Two hides in a row are the delicate case: the second finds everything off already and must
    // not remember that as the state to restore. An unhide with no hide before it must change
    // nothing.
    const std::vector<Case> cases{
        {"hide", {true}},
        {"hide and unhide", {true, false}},
        {"two hides and one unhide", {true, true, false}},
        {"unhide alone", {false}},
        {"hide, unhide, hide", {true, false, true}},
    };
    CombatGame game(2);
    ASSERT_TRUE(game.isConnected);
    engine::Object& seen = *game.Seen(0, 1);
    // A weapon sprite switched off before any hide.
    auto& weapon = game.ClientWorld(0).CreateObject("Weapon", &seen).Add<engine::SpriteRenderer>();
    // Switched off before the first snapshot, so the weapon is part of the expected list as false.
    // An unhide that simply turned everything on would fail here.
    weapon.SetEnabled(false);
    const std::vector<bool> before = ShownParts(seen);
    ASSERT_GE(before.size(), 6U);
    Player& server = *game.Server(1)->Get<Player>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool hide : c.hides) {
            if (hide) {
                server.HideForTransition();
            } else {
                server.ResetPlayerStateVis();
            }
            game.Step(10);
        }
        const std::vector<bool> after = ShownParts(seen);
        // The last action decides the expected state: all parts off after a hide, the original
        // snapshot after an unhide.
        if (c.hides.back()) {
            EXPECT_EQ(after, std::vector<bool>(before.size(), false));
        } else {
            EXPECT_EQ(after, before);
        }
        EXPECT_FALSE(weapon.IsEnabled());
        // Undoes a case that ended hidden, so that the next one starts from the original state
        // again.
        server.ResetPlayerStateVis();
        game.Step(10);
    }
}

TEST(PlayerObject, TheMatchStateShowsOrHidesTheWorldHealthBar) {
    CombatGame game(1);
    ASSERT_TRUE(game.isConnected);
    engine::Object& own = *game.Own(0);
    auto& bar = game.ClientWorld(0).CreateObject("HealthBar", &own).Add<engine::ui::CanvasGroup>();
    auto& plate = game.ClientWorld(0).CreateObject("NamePlate", &own).Add<engine::ui::CanvasGroup>();
    plate.alpha = 0.25f;
    auto& visual = *own.Get<game::PlayerDeathVisual>();
    visual.healthBarCanvasGroup = &bar;
    visual.playerNameCanvasGroup = &plate;
    Player& player = *own.Get<Player>();

    player.SetInMatch(false);
    EXPECT_EQ(bar.alpha, 0.0f);
    player.SetInMatch(true);
    EXPECT_EQ(bar.alpha, 1.0f);
    EXPECT_EQ(plate.alpha, 0.25f);
    // With the link to the visual cleared, SetInMatch(false) has nothing to act on, so the bar
    // keeps the alpha of 1 from the call before.
    player.deathVisual.Reset();
    player.SetInMatch(false);
    EXPECT_EQ(bar.alpha, 1.0f);
}

TEST(PlayerObject, ShiftF3OnTheOwnersClientSwitchesTheForcedTouchModeWithAToast) {
    using engine::input::KeyCode;
    struct Case {
        std::string name;
        std::vector<KeyCode> held;
        bool isTouch;
        std::string toast;
    };
    // The cases share one game and depend on their order. The second turns the mode on, the third
    // changes nothing and still sees that mode and toast, and the fourth turns it off; the first
    // expects no toast at all.
    const std::vector<Case> cases{
        {"F3 alone", {KeyCode::F3}, false, ""},
        {"left Shift and F3", {KeyCode::LeftShift, KeyCode::F3}, true, "Touch controls ON"},
        {"Shift alone", {KeyCode::RightShift}, true, "Touch controls ON"},
        {"right Shift and F3", {KeyCode::RightShift, KeyCode::F3}, false, "Touch controls OFF"},
    };
    CombatGame game(2);
    ASSERT_TRUE(game.isConnected);
    game::UIMessage& toast = game.fixture.AddToastLine(0);
    auto& keys = game.ClientWorld(0).Service<engine::input::Input>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const KeyCode key : c.held) keys.PressKey(key);
        game.Step();
        // Keys are released and a new frame begun between cases. If F3 stayed held from the second
        // case, Shift in the third would no longer be alone.
        for (const KeyCode key : c.held) keys.ReleaseKey(key);
        keys.BeginFrame(0.02f);
        EXPECT_EQ(keys.MouseEmulatesTouch(), c.isTouch);
        EXPECT_EQ(toast.IsShown() ? toast.ShownText() : std::string(), c.toast);
        EXPECT_FALSE(game.ClientWorld(1).Service<engine::input::Input>().MouseEmulatesTouch());
    }
}

}  // namespace
