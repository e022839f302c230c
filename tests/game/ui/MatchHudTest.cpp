/*
 * Checks the match HUD and its screens, from pure text and timing functions up to whole screens
 * drawn offscreen. The first tests call static functions with fixed numbers and need no World. The
 * fixture tests build the real screens, add players by hand, set their synced values directly and
 * step the World so that the widgets catch up before they are read. The bag page fixture builds
 * the hub first and lets the match screens add the Stats tab to it. Many tests also save a
 * screenshot, and a failed save fails the test.
 */
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/audio/SourcePool.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/CameraRig.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Texture.hpp"
#include "engine/text/RichText.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/PointerEventData.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Toggle.hpp"
#include "engine/ui/UiRenderer.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/combat/Health.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/WorldBorder.hpp"
#include "game/pets/PetCompanion.hpp"
#include "game/pets/PetSprites.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/ui/BagScreenBuilder.hpp"
#include "game/ui/HudBuilder.hpp"
#include "game/ui/IDraggableUIItem.hpp"
#include "game/ui/LocalCameraBinder.hpp"
#include "game/ui/MatchScreensBuilder.hpp"
#include "game/ui/UIGameOver.hpp"
#include "game/ui/UIInventoryDrawer.hpp"
#include "game/ui/UIManager.hpp"
#include "game/ui/UIMatchCountdown.hpp"
#include "game/ui/UISpectatorBar.hpp"
#include "game/ui/UISkillPanel.hpp"
#include "game/ui/UIStatsPanel.hpp"
#include "game/ui/UITabController.hpp"
#include "game/ui/UITabToggle.hpp"
#include "game/ui/UIToggleTarget.hpp"
#include "game/ui/UIValidDropArea.hpp"
#include "game/ui/UIZoneTimer.hpp"
#include "game/ui/UIZoneWarning.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using game::UIGameOver;
using game::UIMatchCountdown;
using game::UIZoneWarning;

constexpr int Scale = 2;

// A free function, as both fixtures save pictures through it. The result is empty when the
// screenshot could not be written, so callers only test for that.
std::string SavePng(engine::Renderer& renderer, const std::string& name) {
    const char* buildDir = std::getenv("QUORVANE_BUILD_DIR");
    const auto folder = std::filesystem::path(buildDir ? buildDir : ".") / "screens";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / (name + ".png")).string();
    return renderer.SaveScreenshot(path) ? path : std::string();
}

// ---- Texts ----

TEST(MatchCountdown, LabelsFollowTheSecondsLeft) {
    struct Case {
        double remaining;
        std::optional<std::string> label;
        bool isGo;
        bool isReady;
    };
    // Above 3 the label is READY?, then the seconds are rounded up: 2.5 gives 3 and 0.0001 still
    // gives 1. GO! starts at exactly 0 and, with the 1.0 passed below, is gone at exactly -1.
    const std::vector<Case> cases{
        {5.0, "READY?", false, true}, {3.0001, "READY?", false, true}, {3.0, "3", false, false},
        {2.5, "3", false, false},     {2.0, "2", false, false},        {0.0001, "1", false, false},
        {0.0, "GO!", true, false},    {-0.5, "GO!", true, false},      {-0.999, "GO!", true, false},
        {-1.0, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        const auto label = UIMatchCountdown::LabelFor(c.remaining, 1.0f);
        // Has to be an assertion: the lines below dereference both optionals.
        ASSERT_EQ(label.has_value(), c.label.has_value()) << c.remaining;
        if (!label) continue;
        EXPECT_EQ(label->text, *c.label) << c.remaining;
        EXPECT_EQ(label->isGo, c.isGo) << c.remaining;
        EXPECT_EQ(label->isReady, c.isReady) << c.remaining;
    }
}

TEST(MatchHudTexts, ZoneTimerEndScreenTimeAndStatsRoundAsShown) {
    // The timer rounds up before it splits minutes from seconds, so 59.01 becomes 60 and reads
    // 1:00, not 0:60. Zero is reached only when no time is left.
    for (const auto& [seconds, text] : std::vector<std::pair<float, std::string>>{
             {65.0f, "1:05"}, {9.2f, "0:10"}, {59.01f, "1:00"}, {0.0f, "0:00"}, {30.0f, "0:30"}, {600.0f, "10:00"}}) {
        EXPECT_EQ(game::UIZoneTimer::TimeText(seconds), text) << seconds;
    }
    // Zero and negative times mean that there is nothing to show, hence the dash.
    for (const auto& [seconds, text] : std::vector<std::pair<int, std::string>>{{125, "2:05"}, {0, "-"}, {-3, "-"}, {59, "0:59"}}) {
        EXPECT_EQ(UIGameOver::SurvivedText(seconds), text) << seconds;
    }
    // 0.125 and 0.375 are exact in binary, so 12.5 and 37.5 are true ties and go to the even
    // neighbour: 12 and 38. Plain rounding half up would give 13 for the first.
    for (const auto& [chance, text] : std::vector<std::pair<float, std::string>>{{0.125f, "12%"}, {0.375f, "38%"}, {0.1f, "10%"}}) {
        EXPECT_EQ(game::UIStatsPanel::CritText(chance), text) << chance;
    }
    EXPECT_EQ(game::UIStatsPanel::RoundHalfEven(22.5f), 22);
    EXPECT_EQ(game::UIStatsPanel::RoundHalfEven(23.5f), 24);
}

// Samples a zone that started at 0 every 0.05 s and collects what would be announced. The state
// lives across the samples, which is what keeps a phase from being announced again on the next
// one. A caller that passes no state begins as a player who has seen nothing of the zone yet.
std::vector<std::string> AnnouncementsBetween(double from, double to, UIZoneWarning::Announcements state = {}) {
    std::vector<std::string> messages;
    for (double t = from; t <= to; t += 0.05) {
        if (const auto next = UIZoneWarning::NextAnnouncement(state, game::WorldBorder::Evaluate(0.0, t))) {
            messages.push_back(next->message);
        }
    }
    return messages;
}

TEST(ZoneWarning, AWholeZoneAnnouncesItsPhasesInOrder) {
    const std::vector<std::string> expected{
        "The zone shrinks in 10 seconds!", "The zone is shrinking!",
        "The zone shrinks in 10 seconds!", "The zone is shrinking!",
        "The zone shrinks in 10 seconds!", "The zone is shrinking one last time!",
        "The zone is closed!",
    };
    // Three waits and three shrinks, with the last shrink worded differently, then the closing:
    // seven messages, though some thousands of samples are taken.
    EXPECT_EQ(AnnouncementsBetween(0.0, 160.0), expected);
}

TEST(ZoneWarning, AClosedZoneSeenFirstAndAWaitFirstSeenLateAnnounceNothing) {
    // The zone is already closed at the first sample, so the change to closed was never seen.
    EXPECT_TRUE(AnnouncementsBetween(151.0, 160.0).empty());
    // The first wait seen with 7 s left: no warning for it, but its shrink is still announced.
    const std::vector<std::string> late = AnnouncementsBetween(23.0, 31.0);
    // The first wait ends at 30 s, so the range runs to 31 to include the start of the shrink.
    EXPECT_EQ(late, (std::vector<std::string>{"The zone is shrinking!"}));
}

// Samples along the middle row show the alpha rising towards the left edge: 0 at column 10, 127 at
// column 5 and 255 at column 0. Two opposite corners are checked as well.
TEST(ZoneWarning, TheVignetteStepsFromAClearCentreToAnOpaqueRim) {
    const engine::SpritePtr sprite = UIZoneWarning::CreateVignetteTexture();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->name, "ZoneVignette");
    const engine::Texture& texture = *sprite->texture;
    ASSERT_EQ(texture.Width(), 80);
    ASSERT_EQ(texture.Height(), 45);
    struct Case {
        int column;
        int row;
        std::uint8_t alpha;
    };
    // Rows from the top of the texture; the middle row is 22 either way.
    for (const Case& c : {Case{40, 22, 0}, Case{10, 22, 0}, Case{5, 22, 127}, Case{0, 22, 255}, Case{0, 0, 255},
                          Case{79, 44, 255}}) {
        EXPECT_EQ(texture.Pixel(c.column, c.row).a, c.alpha) << c.column << "," << c.row;
        // Red stays full even where the alpha is 0; the steps differ in alpha alone.
        EXPECT_EQ(texture.Pixel(c.column, c.row).r, 255);
    }
    // The set of distinct values tells steps from a smooth ramp: quarters of 255 cut to whole
    // numbers, so 63.75 becomes 63 and 191.25 becomes 191.
    std::set<int> alphas;
    for (const engine::Color32& pixel : texture.Pixels()) alphas.insert(pixel.a);
    EXPECT_EQ(alphas, (std::set<int>{0, 63, 127, 191, 255}));
}

// ---- Screens in a World with hand-made players ----

/// A client World with an offscreen renderer, the match screens and HUD, a camera rig with its
/// binder, and players built by hand (the first is the local one).
class MatchHudWorld : public ::testing::Test {
protected:
    // The UI renderer is attached before the screens are built, and the camera exists before the
    // local player starts. Rig and binder sit on the same object. The final step lets the new
    // objects run one frame before a test reads them.
    void SetUp() override {
        world.Service<engine::input::Input>().SetScreenSize(640 * Scale, 360 * Scale);
        renderer = engine::Renderer::Open(world, {.width = 640 * Scale, .height = 360 * Scale, .isOffscreen = true});
        ASSERT_NE(renderer, nullptr);
        renderer->clearColor = engine::Color32{70, 110, 70, 255}.ToColor();
        ASSERT_TRUE(engine::ui::UiRenderer::Attach(world));
        screens = game::MatchScreensBuilder::Build(world);
        world.Build("Main Camera", [this](engine::Object& object) {
            rig = &object.Add<engine::CameraRig>();
            camera = &object.Add<game::LocalCameraBinder>();
        });
        local = &AddPlayer("Me", "me");
        local->Get<game::Player>()->OnStartLocalPlayer();
        world.Step(0.02);
    }

    // Values are set inside the Build callback, so the player is complete when Build returns.
    // Players share match 1 unless told otherwise, and 100 health makes them living candidates for
    // spectating. The local player is not marked here; SetUp does that with OnStartLocalPlayer.
    engine::Object& AddPlayer(const std::string& objectName, const std::string& accountName, int matchId = 1) {
        engine::Object* built = nullptr;
        world.Build(objectName, [&](engine::Object& object) {
            object.Add<game::Health>().currentHealth.Set(100.0f);
            object.Add<game::LobbyPlayer>().currentMatchId.Set(matchId);
            object.Add<game::PlayerAccount>().playerName.Set(accountName);
            object.Add<game::PlayerStats>();
            object.Add<game::Player>();
            built = &object;
        });
        return *built;
    }

    // One frame is 0.02 s, so the 10, 13 and 30 frames used below are 0.2, 0.26 and 0.6 s.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Step(0.02);
    }

    engine::World world;
    engine::Renderer* renderer = nullptr;
    game::MatchScreenObjects screens;
    engine::CameraRig* rig = nullptr;
    game::LocalCameraBinder* camera = nullptr;
    engine::Object* local = nullptr;
};

// The numbers all differ, so a value written into the wrong label shows up. 125 seconds read 2:05
// on the screen, and the killer's name carries markup to test the escaping.
game::MatchResult Defeat() {
    game::MatchResult result;
    result.placement = 3;
    result.totalPlayers = 4;
    result.kills = 2;
    result.monsterKills = 5;
    result.damageDealt = 340;
    result.survivedSeconds = 125;
    result.goldReward = 15;
    result.killedBy = "<b>Zed</b>";
    return result;
}

// The defaulted comparison covers all nine strings, so one check compares a whole screen.
struct Shown {
    std::string title, rank, cause, kills, monsters, damage, time, level, gold;
    bool operator==(const Shown&) const = default;
};

// The strings are matched to the fields of Shown by position. They all have the same type, so a
// changed order would still compile and mix up the labels; change both together.
Shown ShownOn(const UIGameOver& screen) {
    return {screen.victoryText->text, screen.placementText->text, screen.killedByText->text,
            screen.killsValue->text,  screen.monstersValue->text, screen.damageValue->text,
            screen.timeValue->text,   screen.levelValue->text,    screen.goldValue->text};
}

// What the screen shows while the result is unknown: dashes for the counts and the time, no rank
// and no cause.
const Shown Placeholder{"GAME OVER", "", "", "-", "-", "-", "-", "1", "0"};
// The killer's name is shown as typed: its markup is escaped, not applied.
const Shown Filled{"GAME OVER", "RANK 3 OF 4", "<noparse><b>Zed</b></noparse>", "2", "5", "340", "2:05", "1", "+15"};

TEST_F(MatchHudWorld, APlaceholderGivesWayToTheResultButNeverOverwritesIt) {
    UIGameOver& screen = *screens.gameOver;
    screen.ShowGameOver();
    Step();
    EXPECT_EQ(ShownOn(screen), Placeholder);
    EXPECT_TRUE(screen.spectateButton->GetObject().IsActiveSelf());
    // Without a killer the line is hidden, not merely left empty.
    EXPECT_FALSE(screen.killedByText->GetObject().IsActiveSelf());
    EXPECT_FALSE(SavePng(*renderer, "end_screen_placeholder_x2").empty());
    screen.ShowEndScreen(Defeat());
    Step();
    Shown filled = ShownOn(screen);
    // Copying the expected text in makes the comparison cover the other eight strings.
    filled.cause = Filled.cause;  // compared below on its own
    EXPECT_EQ(filled, Filled);
    EXPECT_EQ(screen.killedByText->text, engine::text::EscapeRichText("<b>Zed</b>"));
    EXPECT_TRUE(screen.killedByText->GetObject().IsActiveSelf());
    EXPECT_FALSE(SavePng(*renderer, "end_screen_filled_x2").empty());
    // A late death event keeps the numbers.
    screen.ShowGameOver();
    // Read without a step, since ShowGameOver must not touch the labels even for a moment.
    EXPECT_EQ(screen.killsValue->text, "2");
    EXPECT_EQ(screen.timeValue->text, "2:05");
}

TEST_F(MatchHudWorld, AResultBeforeTheDeathEventKeepsItsNumbers) {
    UIGameOver& screen = *screens.gameOver;
    // The opposite order to the test above: the result comes first and the death event must not
    // put the dashes back.
    screen.ShowEndScreen(Defeat());
    screen.ShowGameOver();
    EXPECT_EQ(screen.killsValue->text, "2");
    EXPECT_EQ(screen.placementText->text, "RANK 3 OF 4");
}

TEST_F(MatchHudWorld, TheCompanionRowNamesAndShowsThePetTamedInTheMatch) {
    UIGameOver& screen = *screens.gameOver;
    screen.ShowEndScreen(Defeat());
    Step();
    EXPECT_FALSE(screen.petRow->IsActiveSelf()) << "no pet tamed";
    game::PetCompanion::SetLastLocalPetKind(world, 7);
    // The pet row is worked out when the end screen is shown, so a kind set afterwards needs
    // another show.
    screen.ShowEndScreen(Defeat());
    Step();
    EXPECT_TRUE(screen.petRow->IsActiveSelf());
    EXPECT_EQ(screen.petText->text, "Companion: Raccoon");
    // The sprite key is spelt with one c while the label reads Raccoon. The lookup needs the key
    // as it stands.
    const game::PetSprites::Frames frames = game::PetSprites::Get(world, "pet_racoon");
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(screen.petIcon->sprite, frames->front()) << "the raccoon facing the player";
    EXPECT_TRUE(screen.petIcon->IsEnabled());
    EXPECT_FALSE(SavePng(*renderer, "end_screen_companion_x2").empty());
}

TEST_F(MatchHudWorld, AWinnersScreenHasNoSpectateButtonAndDoesNotSpectate) {
    UIGameOver& screen = *screens.gameOver;
    game::MatchResult won = Defeat();
    won.won = true;
    won.placement = 1;
    // The killer is optional; with none and a win, the line reads Last one standing! instead.
    won.killedBy.reset();
    screen.ShowEndScreen(won);
    Step(2);
    EXPECT_EQ(screen.victoryText->text, "VICTORY!");
    EXPECT_EQ(screen.killedByText->text, "Last one standing!");
    EXPECT_FALSE(screen.spectateButton->GetObject().IsActiveSelf());
    EXPECT_EQ(screen.titleIcon->sprite, screen.winIcon);
    // Unlike a defeat, where showing the screen makes the camera start spectating.
    EXPECT_FALSE(camera->IsSpectating());
    EXPECT_FALSE(SavePng(*renderer, "end_screen_winner_x2").empty());
}

TEST_F(MatchHudWorld, TheSummaryFormFillsTheRewardsText) {
    engine::Object& holder = world.CreateObject("Summary");
    // This screen has nothing but its rewards text set, so both show calls must cope with the
    // other widgets being absent.
    auto& summary = holder.Add<UIGameOver>();
    summary.rewardsText = world.CreateObject("Rewards", &holder).Add<engine::ui::Text>();
    summary.ShowGameOver();
    EXPECT_EQ(summary.rewardsText->text, "");
    game::MatchResult one = Defeat();
    // One kill needs the singular, and the unchanged result with two needs the plural.
    one.kills = 1;
    summary.ShowEndScreen(one);
    EXPECT_EQ(summary.rewardsText->text, "Rank 3 of 4\n1 Kill\n+15 Gold");
    summary.ShowEndScreen(Defeat());
    EXPECT_EQ(summary.rewardsText->text, "Rank 3 of 4\n2 Kills\n+15 Gold");
}

TEST_F(MatchHudWorld, TheLobbyButtonStartsOneReturnAndHidesThePanel) {
    UIGameOver& screen = *screens.gameOver;
    screen.ShowGameOver();
    Step();
    EXPECT_TRUE(camera->IsSpectating());
    EXPECT_TRUE(screen.lobbyButton->interactable);
    screen.LeaveToLobby();
    // The second call stands for a second press while the return is under way; the state below
    // must be the same as after one.
    screen.LeaveToLobby();
    Step();
    EXPECT_FALSE(screen.lobbyButton->interactable);
    EXPECT_FALSE(screen.IsShowing());
    EXPECT_FALSE(screen.PanelVisible());
    EXPECT_FALSE(camera->IsSpectating());
    // The rig is held still once the return begins, and spectating has ended as well.
    EXPECT_TRUE(rig->IsFrozen());
    // A new show before the return keeps the way back closed: the first show after a reset opens it.
    screen.ForceHide();
    // ForceHide was the reset, so this show makes the lobby button usable again.
    screen.ShowGameOver();
    EXPECT_TRUE(screen.lobbyButton->interactable);
}

TEST_F(MatchHudWorld, SpectatingCyclesThroughTheLivingPlayersOfTheMatchAndFallsBackToTheMap) {
    engine::Object& a = AddPlayer("A", "Alpha");
    engine::Object& b = AddPlayer("B", "");  // no account name: the object's name shows
    engine::Object& c = AddPlayer("C", "Gamma");
    AddPlayer("Elsewhere", "Other", 2);
    // The point the camera must fall back to once nobody is left to watch; it is checked at the
    // end of the test.
    local->Get<game::LobbyPlayer>()->currentMatchCenter.Set({12.0f, -4.0f, 0.0f});
    local->Get<game::Health>()->currentHealth.Set(0.0f);
    Step();
    // A, B and C. The local player and the player of match 2 are left out.
    EXPECT_EQ(camera->SpectatorCandidates().size(), 3u);
    screens.gameOver->ShowGameOver();
    Step();
    EXPECT_EQ(camera->CurrentTarget(), &a);
    EXPECT_EQ(rig->follow.Get(), &a);
    auto* bar = screens.hud.spectatorBar;
    EXPECT_TRUE(bar->visual->IsActiveSelf());
    EXPECT_EQ(bar->targetName->text, engine::text::EscapeRichText("Alpha"));  // player text, shown as typed
    EXPECT_FALSE(bar->resultsButton->GetObject().IsActiveSelf());  // the panel is up
    // One step back from the first candidate wraps round to the last. From C, back and forward
    // again passes B and ends on C, and one more step forward wraps to A.
    camera->SetNextSpectatorTarget(-1);
    EXPECT_EQ(camera->CurrentTarget(), &c);
    camera->SetNextSpectatorTarget(-1);
    camera->SetNextSpectatorTarget(+1);
    EXPECT_EQ(camera->CurrentTarget(), &c);
    camera->SetNextSpectatorTarget(+1);
    EXPECT_EQ(camera->CurrentTarget(), &a);
    // Space while spectating moves on.
    auto& input = world.Service<engine::input::Input>();
    input.PressKey(engine::input::KeyCode::Space);
    Step();
    // Starts a new input frame so that the press no longer counts as new. Without it the next step
    // could move on a second time, past B.
    input.BeginFrame(0.02f);
    input.ReleaseKey(engine::input::KeyCode::Space);
    Step();
    input.BeginFrame(0.02f);
    EXPECT_EQ(camera->CurrentTarget(), &b);
    // With the panel hidden, the bar has to offer the results button as the way back to it.
    screens.gameOver->HidePanelForSpectating();
    Step();
    EXPECT_EQ(bar->targetName->text, engine::text::EscapeRichText("B"));
    EXPECT_TRUE(bar->resultsButton->GetObject().IsActiveSelf());
    EXPECT_FALSE(SavePng(*renderer, "spectator_bar_x2").empty());

    // The watched player dies: a target that is no candidate any more starts again at the first
    // (A); one who returns to the lobby is left too (C is next).
    b.Get<game::Health>()->currentHealth.Set(0.0f);
    // Health and the dead flag are separate synced values, so a death made by hand sets both.
    b.Get<game::Health>()->IsDead.Set(true);
    // Called directly, so the new target can be checked without waiting for a frame.
    camera->ValidateSpectatorTarget();
    EXPECT_EQ(camera->CurrentTarget(), &a);
    // -1 stands for no match. A is still alive, but has left and cannot be watched. With B dead, C
    // is the one left.
    a.Get<game::LobbyPlayer>()->currentMatchId.Set(-1);
    camera->ValidateSpectatorTarget();
    EXPECT_EQ(camera->CurrentTarget(), &c);
    c.Get<game::Health>()->currentHealth.Set(0.0f);
    c.Get<game::Health>()->IsDead.Set(true);
    camera->ValidateSpectatorTarget();
    // The bar and the rig take over the loss of the last target in this frame.
    Step();
    EXPECT_EQ(camera->CurrentTarget(), nullptr);
    EXPECT_EQ(rig->follow.Get(), nullptr);
    EXPECT_FLOAT_EQ(rig->GetObject().Position().x, 12.0f);
    EXPECT_FLOAT_EQ(rig->GetObject().Position().y, -4.0f);
    EXPECT_EQ(bar->targetName->text, "Map");
    // With no candidate there is nothing to cycle through, so both arrows are locked.
    EXPECT_FALSE(bar->prevButton->interactable);
    EXPECT_FALSE(bar->nextButton->interactable);
}

TEST_F(MatchHudWorld, SpaceOutsideSpectatingDoesNothingAndStoppingKeepsTheRigsTarget) {
    engine::Object& a = AddPlayer("A", "Alpha");
    // A target set outside spectating, which Space must leave alone.
    camera->SetTarget(*local);
    Step();
    auto& input = world.Service<engine::input::Input>();
    input.PressKey(engine::input::KeyCode::Space);
    Step();
    input.BeginFrame(0.02f);
    EXPECT_EQ(camera->CurrentTarget(), local);
    camera->StartSpectating();
    // The local player still has 100 health and was created first, yet A is picked: one does not
    // spectate oneself.
    EXPECT_EQ(camera->CurrentTarget(), &a);
    camera->StopSpectating();
    EXPECT_EQ(camera->CurrentTarget(), nullptr);
    // The binder forgets its target while the rig goes on following A, so the view does not jump
    // when spectating stops.
    EXPECT_EQ(rig->follow.Get(), &a);
}

TEST_F(MatchHudWorld, TheCountdownPunchesEachDigitAndLeavesWithTheMatch) {
    game::UIMatchCountdown& countdown = *screens.hud.countdown;
    UIMatchCountdown::Begin(world, 2.5);  // no network here: its clock reads 0
    Step();
    // 2.5 seconds left round up to 3. As the clock stays at 0, the digit does not change during
    // the steps below.
    EXPECT_EQ(countdown.Shown(), "3");
    // The shadow is a text of its own and has to change with the digit.
    EXPECT_EQ(countdown.shadow->text, "3");
    // After one frame the scale has begun to shrink from its punch, so a range is checked. Ten
    // frames later it rests at 2.0.
    const float punched = countdown.visual->LocalScale().x;
    EXPECT_GT(punched, 2.5f);
    EXPECT_LE(punched, 2.75f);
    EXPECT_FALSE(SavePng(*renderer, "countdown_punch_x2").empty());
    Step(10);
    EXPECT_FLOAT_EQ(countdown.visual->LocalScale().x, 2.0f);
    local->Get<game::LobbyPlayer>()->currentMatchId.Set(-1);
    Step();
    EXPECT_FALSE(countdown.visual->IsActiveSelf());
    // Leaving the match must clear the start time too, or the old countdown could show again in
    // the next one.
    EXPECT_EQ(UIMatchCountdown::GoTime(world), UIMatchCountdown::NoCountdown);
}

TEST_F(MatchHudWorld, OutsideTheZoneTheRimPulsesAndTheBannerShowsUntilThePlayerDies) {
    world.Build("Zone", [](engine::Object& object) { object.Add<game::WorldBorder>().matchId.Set(1); });
    // Far enough from the middle to be outside the zone from the start.
    local->SetPosition({30.0f, 0.0f, 0.0f});
    game::UIZoneWarning& warning = *screens.hud.zoneWarning;
    // 0.6 s lets the rim fade in. From then on it pulses between 0.35 and 0.7, so the test checks
    // the range and not one value.
    Step(30);
    EXPECT_GE(warning.Alpha(), 0.35f);
    EXPECT_LE(warning.Alpha(), 0.7f);
    EXPECT_TRUE(warning.vignette->IsActiveAndEnabled());
    EXPECT_TRUE(warning.banner->IsActiveSelf());
    EXPECT_EQ(screens.hud.zoneTimer->timerText->text, "0:30");  // not started: the first wait
    EXPECT_FALSE(SavePng(*renderer, "zone_warning_x2").empty());
    local->Get<game::Health>()->currentHealth.Set(0.0f);
    // 0.26 s is enough for the fade to end at exactly 0, where the vignette is switched off and no
    // longer drawn.
    Step(13);
    EXPECT_FLOAT_EQ(warning.Alpha(), 0.0f);
    EXPECT_FALSE(warning.vignette->IsActiveAndEnabled());
    EXPECT_FALSE(warning.banner->IsActiveSelf());
}

/// The hub with its bag page, the match screens (which add the Stats tab) and the drawer.
class BagPageWorld : public MatchHudWorld {
protected:
    // Replaces the base set-up and does not call it, so rig and camera stay null in these tests.
    // The order matters: the hub comes first, then its bag page, then the match screens, which put
    // the Stats tab into it. The drawer is booted when the page exists, and is fetched after two
    // frames.
    void SetUp() override {
        world.Service<engine::input::Input>().SetScreenSize(640 * Scale, 360 * Scale);
        renderer = engine::Renderer::Open(world, {.width = 640 * Scale, .height = 360 * Scale, .isOffscreen = true});
        ASSERT_NE(renderer, nullptr);
        renderer->clearColor = engine::Color32{70, 110, 70, 255}.ToColor();
        ASSERT_TRUE(engine::ui::UiRenderer::Attach(world));
        const game::HudObjects built = game::HudBuilder::Build(world);
        ASSERT_NE(built.hub, nullptr);
        hub = built.hub;
        game::BagScreenBuilder::Build(world, *built.canvas, *hub);
        screens = game::MatchScreensBuilder::Build(world);
        ASSERT_NE(screens.hud.tabs, nullptr);
        game::UIInventoryDrawer::Boot(world);
        local = &AddPlayer("Me", "me");
        local->Get<game::Player>()->OnStartLocalPlayer();
        Step(2);
        drawer = game::UIInventoryDrawer::Instance(world);
        ASSERT_NE(drawer, nullptr);
    }

    // The page object is inactive while the drawer is closed, but the hub's handle still reaches
    // it.
    engine::Object& Page() { return *hub->inventoryUI.Get(); }

    game::UIManager* hub = nullptr;
    game::UIInventoryDrawer* drawer = nullptr;
};

TEST_F(BagPageWorld, TheHandleSitsBesideThePageAndItsArrowPointsTheWayThePageGoes) {
    engine::ui::RectTransform& handle = *drawer->Handle();
    EXPECT_EQ(handle.GetObject().Name(), "UIK_InventoryHandle");
    EXPECT_EQ(handle.Size(), (engine::Vec2{12.0f, 56.0f}));
    // Being the page's sibling and not its child, the handle stays visible while the page is
    // hidden, and both positions are measured in the same parent.
    EXPECT_EQ(handle.GetObject().Parent(), Page().Parent());
    EXPECT_FLOAT_EQ(engine::ui::RectOf(Page()).AnchoredPosition().x, -15.0f);
    EXPECT_FALSE(Page().IsActiveSelf());
    // A negative x scale mirrors the arrow; closed and open differ by the sign alone.
    EXPECT_FLOAT_EQ(drawer->Arrow()->GetObject().LocalScale().x, -1.0f);
    EXPECT_FALSE(SavePng(*renderer, "drawer_closed_x2").empty());
    engine::ui::PointerEventData click;
    // The click handler is called directly, so no pointer position or hit test is involved.
    drawer->OnPointerClick(click);
    Step();
    EXPECT_TRUE(Page().IsActiveSelf());
    EXPECT_FLOAT_EQ(drawer->Arrow()->GetObject().LocalScale().x, 1.0f);
    // The anchored y is the page's top edge, so half the height is taken off: with y at -40 and a
    // height of 200 the centre is -140. The handle sits at that value rounded to a whole unit.
    const float pageCentre = engine::ui::RectOf(Page()).AnchoredPosition().y - 0.5f * engine::ui::RectOf(Page()).Size().y;
    EXPECT_EQ(handle.AnchoredPosition(), (engine::Vec2{-1.0f, std::nearbyint(pageCentre)}));
    EXPECT_FALSE(SavePng(*renderer, "drawer_open_x2").empty());
    drawer->OnPointerClick(click);
    Step();
    EXPECT_FALSE(Page().IsActiveSelf());
    EXPECT_FLOAT_EQ(drawer->Arrow()->GetObject().LocalScale().x, -1.0f);
}

TEST_F(BagPageWorld, TheHandleOpensThePageWithTheOpeningSoundAndClosesItWithTheClosingOne) {
    std::map<std::string, game::SoundCache::ClipPtr> clips;
    for (const char* name : {"ui_open", "inv_close"}) {
        // A tenth of a second of sound: 2205 samples at 22050 a second. Each name gets a list with
        // a single clip, so the clip played is known beforehand.
        clips[name] = engine::audio::AudioClip::FromSamples(std::vector<float>(2205, 0.1f), 1, 22050, name);
        game::GameAudio::Register(world, name, std::make_shared<const std::vector<game::SoundCache::ClipPtr>>(1, clips[name]));
    }
    game::GameAudio& audio = *game::GameAudio::Get(world);
    const auto lastSound = [&audio] {
        // Next is the slot to be used next, so the last sound is one slot before it. Adding
        // PoolSize - 1 instead of subtracting 1 keeps the index from going negative: with 8 slots
        // and Next at 0 it gives 7.
        const int last = (audio.Next() + game::GameAudio::PoolSize - 1) % game::GameAudio::PoolSize;
        return audio.Pool().At(last).Clip();
    };
    engine::ui::PointerEventData click;
    drawer->OnPointerClick(click);
    Step();
    ASSERT_TRUE(Page().IsActiveSelf());
    EXPECT_EQ(lastSound(), clips["ui_open"]);
    drawer->OnPointerClick(click);
    Step();
    ASSERT_FALSE(Page().IsActiveSelf());
    EXPECT_EQ(lastSound(), clips["inv_close"]);
}

TEST_F(BagPageWorld, OnATouchScreenTheHandleGrowsWithThePageAndStaysCentredOnIt) {
    constexpr float TouchScale = 4.0f / 3.0f;
    // The scale is set before the page opens; the handle and the equipment window have to pick it
    // up from there.
    Page().SetLocalScale({TouchScale, TouchScale, 1.0f});
    hub->OpenInventory();
    Step();
    engine::ui::RectTransform& handle = *drawer->Handle();
    EXPECT_FLOAT_EQ(handle.GetObject().LocalScale().x, TouchScale);
    EXPECT_FLOAT_EQ(handle.GetObject().LocalScale().y, TouchScale);
    const auto& page = engine::ui::RectOf(Page());
    // The scaled height counts: a page 150 units high covers 200, so its centre lies 100 below the
    // top edge and not 75.
    EXPECT_FLOAT_EQ(handle.AnchoredPosition().y, std::nearbyint(page.AnchoredPosition().y - 0.5f * TouchScale * page.Size().y));
    // Its on-screen centre is the page's.
    const auto handleCorners = handle.WorldCorners();
    const auto pageCorners = page.WorldCorners();
    // Corners 0 and 1 are the two ends of the left edge, so their mean is the centre. The handle
    // is rounded to whole units, hence a tolerance of one unit, which is 2 pixels here.
    EXPECT_NEAR((handleCorners[0].y + handleCorners[1].y) / 2.0f, (pageCorners[0].y + pageCorners[1].y) / 2.0f, 1.0f * Scale);
    // The equipment window grows with the page and keeps its gap beside it.
    const auto& equipment = engine::ui::RectOf(*Page().Parent()->FindChild("Equipment"));
    EXPECT_FLOAT_EQ(equipment.GetObject().LocalScale().x, TouchScale);
    const auto equipmentCorners = equipment.WorldCorners();
    // From the equipment's right edge to the page's left one. The gap of 4 units grows with the
    // page: 4 * 4/3 * 2 is about 10.7 pixels.
    EXPECT_NEAR(pageCorners[0].x - equipmentCorners[3].x, 4.0f * TouchScale * Scale, 0.01f);
    EXPECT_NEAR(equipmentCorners[1].y, pageCorners[1].y, 0.01f);
    EXPECT_FALSE(SavePng(*renderer, "drawer_open_touch_x2").empty());
    // Closes the page without going through the drawer, which has to notice it by itself in the
    // next frame.
    Page().SetActive(false);
    Step();
    EXPECT_FALSE(SavePng(*renderer, "drawer_closed_touch_x2").empty());
}

TEST_F(BagPageWorld, TheStatsTabShowsOnlyInAMatchAndATileSpendsAPointOnItsSkill) {
    game::UITabController& tabs = *screens.hud.tabs;
    game::UIStatsPanel& stats = *screens.hud.stats;
    auto& playerStats = *local->Get<game::PlayerStats>();
    // What the hub's binding does for the local player in a match.
    stats.Initialize(&playerStats);
    tabs.SetMatchState();
    hub->OpenInventory();
    Step();
    EXPECT_TRUE(tabs.statsButtonImage->GetObject().IsActiveSelf());
    // Opening the bag in a match starts on the backpack, even though the Stats tab is now on
    // offer.
    EXPECT_EQ(tabs.CurrentPanel(), tabs.backpackPanel.Get());
    // With no points to spend the label is empty rather than +0, and the tiles show no plus.
    EXPECT_EQ(stats.textPoints->text, "");
    EXPECT_FALSE(stats.attackPanel->plusIcon->IsActiveSelf());

    playerStats.critSkill.Set(3);  // crit 0.1 + 0.03
    playerStats.availableSkillPoints.Set(1);
    tabs.ShowStats();
    Step();
    EXPECT_EQ(tabs.CurrentPanel(), &stats.GetObject());
    EXPECT_FALSE(tabs.backpackPanel->IsActiveSelf());
    EXPECT_EQ(stats.textPoints->text, "+1");
    EXPECT_EQ(stats.textCrit->text, "13%");
    EXPECT_EQ(stats.textLevel->text, "1");
    // One spare point could go to any of the skills, so all five tiles must offer it.
    for (game::UISkillPanel* tile : {stats.attackPanel.Get(), stats.defensePanel.Get(), stats.speedPanel.Get(),
                                     stats.critPanel.Get(), stats.techPanel.Get()}) {
        EXPECT_TRUE(tile->plusIcon->IsActiveSelf());
    }
    engine::ui::PointerEventData pointer;
    // The hover handler is called directly, as no real pointer moves here.
    stats.defensePanel->OnPointerEnter(pointer);
    EXPECT_EQ(stats.defensePanel->background->sprite, stats.defensePanel->hoverSprite);
    EXPECT_FALSE(SavePng(*renderer, "stats_tab_x2").empty());

    // In the lobby the tab and its button go; the backpack shows again.
    local->Get<game::LobbyPlayer>()->currentMatchId.Set(-1);
    // The Stats panel is open at this moment, so the change has to close it as well as hide its
    // button.
    tabs.SetLobbyState();
    EXPECT_FALSE(tabs.statsButtonImage->GetObject().IsActiveSelf());
    EXPECT_EQ(tabs.CurrentPanel(), tabs.backpackPanel.Get());
    EXPECT_FALSE(stats.GetObject().IsActiveSelf());
    // Back in a match the backpack stays open; the Stats panel shown earlier is not restored.
    tabs.SetMatchState();
    EXPECT_EQ(tabs.CurrentPanel(), tabs.backpackPanel.Get());
}

/// A drag source that only records being dropped on a valid target.
class DraggedSlot final : public engine::Component, public game::IDraggableUIItem {
public:
    // No item is needed, since the drop test looks at the counter alone.
    [[nodiscard]] const game::ItemSO* GetItem() const override { return nullptr; }
    [[nodiscard]] int GetQuantity() const override { return 1; }
    void NotifyDroppedOnValidTarget() override { ++validDrops; }
    int validDrops = 0;
};

TEST(StatsTab, ADropOnAValidAreaTellsTheDraggedSlotAndTabTogglesColourTheirLabels) {
    engine::World world;
    game::UIManager* hub = nullptr;
    // The drop area learns what is being dragged from this hub's CurrentDraggedItem, so a World
    // with a hub is needed.
    world.Build("Hub", [&hub](engine::Object& object) { hub = &object.Add<game::UIManager>(); });
    auto& area = world.CreateObject("Area").Add<game::UIValidDropArea>();
    engine::ui::PointerEventData drop;
    area.OnDrop(drop);  // nothing dragged: nothing to tell
    auto& dragged = world.CreateObject("Slot").Add<DraggedSlot>();
    hub->CurrentDraggedItem = dragged;
    area.OnDrop(drop);
    // Exactly one: the earlier drop with nothing dragged was not counted.
    EXPECT_EQ(dragged.validDrops, 1);

    game::UITabToggle* tab = nullptr;
    engine::ui::Toggle* toggle = nullptr;
    world.Build("Tab", [&](engine::Object& object) {
        toggle = &object.Add<engine::ui::Toggle>();
        tab = &object.Add<game::UITabToggle>();
        tab->label = world.CreateObject("Label", &object).Add<engine::ui::Text>();
    });
    // The toggle starts switched on, and after this frame the label has the matching colour.
    // Switching it off below recolours the label at once, without a step.
    world.Step(0.02);
    EXPECT_EQ(tab->label->color, tab->onColor);
    toggle->SetIsOn(false);
    EXPECT_EQ(tab->label->color, tab->offColor);
}

TEST(StatsTab, ToggleTargetsCountAFadedGroupAsHidden) {
    engine::World world;
    engine::Object& panel = world.CreateObject("Panel");
    auto& group = panel.Add<engine::ui::CanvasGroup>();
    // The panel object itself is active; the group's alpha of 0.4 alone makes it count as hidden.
    // Toggling therefore shows it, at full alpha and taking clicks again.
    group.alpha = 0.4f;
    auto& toggle = world.CreateObject("Toggle").Add<game::UIToggleTarget>();
    toggle.target = panel;
    EXPECT_FALSE(toggle.IsVisible());
    toggle.Toggle();
    EXPECT_FLOAT_EQ(group.alpha, 1.0f);
    EXPECT_TRUE(group.blocksRaycasts);
    EXPECT_TRUE(toggle.IsVisible());
    engine::Object& plain = world.CreateObject("Plain");
    // Without a CanvasGroup the object's active flag decides: Plain is active and so visible, and
    // toggling deactivates it.
    toggle.target = plain;
    toggle.Toggle();
    EXPECT_FALSE(plain.IsActiveSelf());
}

}  // namespace
