/*
 * Plays match events on a server with connected clients and checks what the first client's screens
 * show. Tests seat the players, build that client's screens, then cause an event on the server or
 * through a player's command and step until the result has crossed the network. Server objects are
 * used to cause and confirm changes, while the screens read only what reached the client world.
 * Stepping is needed after each action, as nothing arrives within the call that sends it.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/CameraRig.hpp"
#include "engine/text/RichText.hpp"
#include "engine/ui/PointerEventData.hpp"
#include "engine/ui/Text.hpp"

#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/combat/Health.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/ui/LocalCameraBinder.hpp"
#include "game/ui/MatchScreensBuilder.hpp"
#include "game/ui/UIGameOver.hpp"
#include "game/ui/UILobby.hpp"
#include "game/ui/UIManager.hpp"
#include "game/ui/UIMatchCountdown.hpp"
#include "game/ui/UISkillPanel.hpp"
#include "game/ui/UISpectatorBar.hpp"
#include "game/ui/UIStatsPanel.hpp"

#include "tests/game/combat/CombatGame.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using combattest::CombatGame;

// Deals the maximum health as one hit with no attacker, which is enough whatever health is left.
void Kill(CombatGame& game, int player) {
    game::Health& health = game.ServerHealth(player);
    health.ApplyDamage(static_cast<int>(health.maxHealth.Get()), nullptr, game::DamagePopup::PopupType::Damage, {});
}

/// The client's match screens, a hub and a lobby screen (a match change on any record checks the
/// spectator target only where they exist) and a camera rig.
struct ClientScreens {
    // Must be built after the client world exists and before the event under test. The pointers
    // kept here refer to components owned by that world, so they are not to be used once it is
    // gone.
    explicit ClientScreens(engine::World& world) : screens(game::MatchScreensBuilder::Build(world)) {
        world.Build("Hud", [](engine::Object& object) {
            object.Add<game::UIManager>();
            object.Add<game::UILobby>();
        });
        world.Build("Main Camera", [this](engine::Object& object) {
            rig = &object.Add<engine::CameraRig>();
            camera = &object.Add<game::LocalCameraBinder>();
        });
    }

    game::MatchScreenObjects screens;
    engine::CameraRig* rig = nullptr;
    game::LocalCameraBinder* camera = nullptr;
};

// One frame with Space down, as the client loop begins each frame of input.
void PressSpace(CombatGame& game, engine::World& world) {
    auto& input = world.Service<engine::input::Input>();
    input.PressKey(engine::input::KeyCode::Space);
    game.Step();
    // The step comes between the key change and BeginFrame, so game code runs while the press is
    // still new. The release gets a step of its own, which lets a later call count as a fresh
    // press.
    input.BeginFrame(0.02f);
    input.ReleaseKey(engine::input::KeyCode::Space);
    game.Step();
    input.BeginFrame(0.02f);
}

TEST(MatchHudFlow, TheDefeatedPlayerSeesPlaceholdersThenTheResultAndWatchesTheLivingOnes) {
    CombatGame game(3);
    ASSERT_TRUE(game.isConnected);
    game.SeatAll();
    ClientScreens client(game.ClientWorld(0));
    game.Step(2);
    game::UIGameOver& screen = *client.screens.gameOver;

    Kill(game, 0);
    ASSERT_TRUE(game.StepUntil([&] { return screen.IsShowing(); }));
    // The details may have arrived by the time the screen first shows, so the placeholder is
    // checked only while they are missing.
    if (!screen.HasDetails()) {
        EXPECT_EQ(screen.killsValue->text, "-");
    }
    auto& record = *game.Server(0)->Get<game::LobbyPlayer>();
    const game::MatchResult result = record.BuildMatchResult(false, 10, 3);
    // Sent by hand with a result the test keeps, so the labels can be compared with exact values.
    record.TargetShowDefeat(record.ConnectionToClient(), result);
    ASSERT_TRUE(game.StepUntil([&] { return screen.HasDetails(); }));
    EXPECT_EQ(screen.victoryText->text, "GAME OVER");
    EXPECT_EQ(screen.killsValue->text, std::to_string(result.kills));
    EXPECT_EQ(screen.timeValue->text, game::UIGameOver::SurvivedText(result.survivedSeconds));

    // Watching the two living players; Space moves between them.
    ASSERT_TRUE(client.camera->IsSpectating());
    engine::Object* first = client.camera->CurrentTarget();
    // Which of the two living players is watched first is left open; the later checks work from
    // whichever it was.
    ASSERT_TRUE(first == game.Seen(0, 1) || first == game.Seen(0, 2));
    PressSpace(game, game.ClientWorld(0));
    engine::Object* second = client.camera->CurrentTarget();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // The label holds rich text, so the expected name is escaped in the same way; otherwise a name
    // with markup characters would not match.
    EXPECT_EQ(client.screens.hud.spectatorBar->targetName->text, engine::text::EscapeRichText(game::UISpectatorBar::NameOf(second)));

    // The watched player goes back to the lobby: the server asks the others to check, and the
    // camera moves on to the one left.
    const int watched = second == game.Seen(0, 1) ? 1 : 2;
    // Sent from the watched player's own client, as the command belongs to the object that client
    // owns.
    game.Own(watched)->Get<game::LobbyPlayer>()->CmdReturnToLobby();
    ASSERT_TRUE(game.StepUntil([&] { return client.camera->CurrentTarget() != second; }));
    // The living players are 1 and 2, so 3 - watched gives the other one: watching 1 leaves 2, and
    // watching 2 leaves 1.
    EXPECT_EQ(client.camera->CurrentTarget(), game.Seen(0, 3 - watched));

    // Two clicks on the lobby button bring the player back once.
    screen.LeaveToLobby();
    screen.LeaveToLobby();
    // The record is the server's, so this waits until the request has been handled there and not
    // just until the click was made.
    ASSERT_TRUE(game.StepUntil([&] { return !record.IsInMatch(); }));
    EXPECT_FALSE(client.camera->IsSpectating());
}

TEST(MatchHudFlow, TheCountdownLabelsFollowTheServersGoTime) {
    CombatGame game(1);
    ASSERT_TRUE(game.isConnected);
    game.SeatAll();
    ClientScreens client(game.ClientWorld(0));
    game.Step(2);
    auto& record = *game.Server(0)->Get<game::LobbyPlayer>();
    // The go time is given on the server's clock, so the countdown has to be placed from that
    // clock, here five seconds ahead.
    const double serverNow = net::NetworkContext::Of(game.ServerWorld()).Server().Time();
    record.TargetMatchCountdown(record.ConnectionToClient(), serverNow + 5.0);
    game::UIMatchCountdown& countdown = *client.screens.hud.countdown;
    std::vector<std::string> seen;
    float largestScale = 0.0f;
    // Collects what the countdown shows frame by frame. The 400 frames are only an upper limit;
    // the loop ends at the first empty label after some label was seen, so the empty frames before
    // the start do not stop it.
    for (int frame = 0; frame < 400; ++frame) {
        game.Step();
        const std::string& label = countdown.Shown();
        // A label stays up for many frames, so it is added only when it differs from the last one.
        // This gives the order of changes rather than one entry per frame.
        if (!label.empty() && (seen.empty() || seen.back() != label)) seen.push_back(label);
        if (countdown.visual->IsActiveSelf()) largestScale = std::max(largestScale, countdown.visual->LocalScale().x);
        if (!seen.empty() && label.empty()) break;
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"READY?", "3", "2", "1", "GO!"}));
    EXPECT_FALSE(countdown.visual->IsActiveSelf());
    EXPECT_EQ(game::UIMatchCountdown::GoTime(game.ClientWorld(0)), game::UIMatchCountdown::NoCountdown);
    // The scale is sampled once per frame and the exact peak can fall between two samples, so a
    // range is checked instead of one value.
    EXPECT_GT(largestScale, 2.5f);
    EXPECT_LE(largestScale, 2.75f);
    // Hiding the countdown leaves the text in its last colour, which shows that the final label
    // used the go colour.
    EXPECT_EQ(countdown.text->color.g, countdown.goColor.g);
}

// Follows one skill point from the server to the tab, back as a click, and to the tab again as a
// higher value. The tab and tile are wired by hand from only the parts this path needs.
TEST(MatchHudFlow, ATileClickRaisesTheSkillOnTheServerAndTheTabShowsIt) {
    CombatGame game(1);
    ASSERT_TRUE(game.isConnected);
    game.SeatAll();
    engine::World& world = game.ClientWorld(0);
    engine::Object& tab = world.CreateObject("Stats");
    auto& stats = tab.Add<game::UIStatsPanel>();
    stats.textAtk = world.CreateObject("Attack", &tab).Add<engine::ui::Text>();
    stats.textPoints = world.CreateObject("Points", &tab).Add<engine::ui::Text>();
    auto& tile = world.CreateObject("Tile", &tab).Add<game::UISkillPanel>();
    tile.skillType = game::UISkillPanel::SkillType::Attack;
    tile.plusIcon = world.CreateObject("Plus", &tile.GetObject());
    stats.attackPanel = tile;
    auto& own = *game.Own(0)->Get<game::PlayerStats>();
    stats.Initialize(&own);
    // Set on the server, so the "+1" awaited next proves that the point was replicated to the
    // client's stats.
    game.ServerStats(0).availableSkillPoints = 1;
    ASSERT_TRUE(game.StepUntil([&] { return stats.textPoints->text == "+1"; }));
    EXPECT_TRUE(tile.plusIcon->IsActiveSelf());
    const std::string before = stats.textAtk->text;

    engine::ui::PointerEventData click;
    tile.OnPointerClick(click);
    ASSERT_TRUE(game.StepUntil([&] { return game.ServerStats(0).AttackSkill() == 2; }));
    // No points left shows as an empty text, not as "+0".
    ASSERT_TRUE(game.StepUntil([&] { return stats.textPoints->text.empty(); }));
    game.Step(15);  // the tab's own refresh picks up the skill that came after the point
    EXPECT_EQ(stats.textAtk->text, std::to_string(std::stoi(before) + 1));
    EXPECT_FALSE(tile.plusIcon->IsActiveSelf());
    // With no point left a click sends nothing.
    tile.OnPointerClick(click);
    // Gives a wrongly sent command time to arrive before the skill is checked; without these
    // frames the check would pass too early.
    game.Step(10);
    EXPECT_EQ(game.ServerStats(0).AttackSkill(), 2);
}

}  // namespace
