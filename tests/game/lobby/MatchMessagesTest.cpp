/*
 * Checks what a client does when the server sends its player a match message: menus, camera,
 * fades, toasts, overlays, falling effects and end screens. Connect logs alice in and builds the
 * screens of a MatchScreensDef into her client World. A test then calls a Target or Rpc method on
 * the server's record, steps the game so that the message arrives, and reads the client's objects.
 * Screens can be left out, and a message must then still do the rest of its work.
 */
#include "engine/log/Log.hpp"

#include "game/audio/ArenaAmbience.hpp"
#include "game/audio/GameAudio.hpp"
#include "game/match/MeteorFx.hpp"
#include "game/match/UnicornFx.hpp"
#include "game/match/VolcanoFx.hpp"
#include "game/pets/PetCompanion.hpp"
#include "game/ui/PerfDebug.hpp"
#include "game/ui/UIMatchCountdown.hpp"
#include "game/visuals/BloodMoonOverlay.hpp"
#include "game/visuals/FogOverlay.hpp"

#include "tests/game/lobby/LobbyGame.hpp"
#include "tests/game/lobby/MatchScreens.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using engine::log::Level;
using game::LobbyPlayer;
using game::MatchEventFx;
using lobbytest::LobbyGame;
using lobbytest::MatchScreens;
using lobbytest::MatchScreensDef;

/// One logged-in player whose client has the screens of `def`; the server calls its record.
class MatchMessages : public ::testing::Test {
protected:
    // ASSERT_TRUE needs a function that returns void, so the built screens go into a member. Login
    // comes first, because the local player must exist to bind them in the two steps.
    void Connect(const MatchScreensDef& def = {}) {
        ASSERT_TRUE(game.ConnectAll());
        screens = MatchScreens::Build(Client(), def);
        game.Step(2);  // the local player binds the new HUD and camera
    }

    engine::World& Client() { return game.ClientWorld(0); }
    LobbyPlayer& Server() { return game.OnServer(0); }
    net::NetworkConnection* Owner() { return Server().ConnectionToClient(); }
    engine::Object& OwnObject() { return game.Own(0).GetObject(); }
    // Only the difference between two readings matters to the tests; -1 stands for a client
    // without audio.
    int SoundsPlayed() {
        const game::GameAudio* audio = game::GameAudio::Instance(Client());
        return audio ? audio->Next() : -1;
    }
    // Looks at root objects only and skips destroyed ones, so an effect that was replaced is not
    // counted beside its successor.
    int Named(const char* name) {
        int count = 0;
        for (engine::Object* object : Client().Roots())
            if (object->Name() == name && !object->IsDestroyed()) ++count;
        return count;
    }
    /// Meteors of the client between their message and their crater's end.
    int FallsUnderWay() {
        const game::MeteorFx* runner = game::MeteorFx::Runner(Client());
        return runner ? runner->FallsUnderWay() : 0;
    }
    int UnicornsUnderWay() {
        const game::UnicornFx* runner = game::UnicornFx::Runner(Client());
        return runner ? runner->FallsUnderWay() : 0;
    }

    // Declared before screens, whose pointers lead into this game's client World. Members are
    // destroyed in reverse order, so the World outlives the pointers.
    LobbyGame game{{"alice"}};
    MatchScreens screens;
};

// A null error means that no log message is looked for. fadesOut covers two results: whether the
// loading screen shows and where the fader's alpha ends.
struct PrepareCase {
    const char* name;
    MatchScreensDef def;
    const char* error;
    bool fadesOut;
};

TEST_F(MatchMessages, PrepareMatchStartFreezesTheLobbyAndFadesOutOnlyWithAFaderImage) {
    const PrepareCase cases[] = {
        {"all screens", {}, nullptr, true},
        {"no fader", {.fader = false}, "TargetPrepareMatchStart: ScreenFader.Instance ist NULL!", false},
        {"no image", {.faderImage = false}, "TargetPrepareMatchStart: ScreenFader.Instance.fadeImage ist NULL!", false},
    };
    for (const PrepareCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Each case gets a game of its own and leaves the fixture's alone, so neither a second set
        // of screens nor a fader still black from the case before can blur the result.
        LobbyGame local{{"alice"}};
        ASSERT_TRUE(local.ConnectAll());
        engine::World& client = local.ClientWorld(0);
        const MatchScreens shown = MatchScreens::Build(client, testCase.def);
        local.Step(2);
        // Camera target and ready button are first put into the state that the message has to
        // undo; otherwise the checks would pass without it.
        shown.camera->SetTarget(local.Own(0).GetObject());
        local.Lobby(0).SetReadyButtonInteractable(true);
        engine::log::CaptureSink log;
        LobbyPlayer& record = local.OnServer(0);
        record.TargetPrepareMatchStart(record.ConnectionToClient());
        local.Step(3);
        EXPECT_FALSE(local.Lobby(0).IsReadyInteractable());
        EXPECT_EQ(shown.camera->CurrentTarget(), nullptr);
        if (testCase.error) {
            EXPECT_TRUE(log.Contains(Level::Error, testCase.error));
        }
        EXPECT_EQ(shown.loading->IsShown(), testCase.fadesOut);
        // Sixty steps let a fade run to its end. Without a fader, or with one that has no image,
        // there is no alpha to read, so among these cases only the one with all screens reaches
        // the last check.
        local.Step(60);
        if (shown.fader && shown.fader->HasImage()) {
            EXPECT_FLOAT_EQ(shown.fader->Alpha(), testCase.fadesOut ? 1.0f : 0.0f);
        }
    }
}

TEST_F(MatchMessages, TransitionIntoTheMatchSwitchesMenusPutsTheCameraOnThePlayerAndFadesIn) {
    Connect();
    // Starts from full black, where the prepare message leaves the fader, so that alpha 0 at the
    // end proves the fade in.
    screens.fader->SetAlpha(1.0f);
    Server().TargetMatchTransition(Owner(), {40.0f, 0.0f, 0.0f}, true);
    ASSERT_TRUE(game.StepUntil([&] { return screens.matchMenu->IsActiveSelf(); }, 20));
    EXPECT_FALSE(screens.logoutButton->IsActiveSelf());
    EXPECT_FALSE(screens.lobbyMenu->IsActiveSelf());
    game.Step(2);
    EXPECT_EQ(screens.camera->CurrentTarget(), &OwnObject());
    game.Step(60);
    EXPECT_FLOAT_EQ(screens.fader->Alpha(), 0.0f);
}

TEST_F(MatchMessages, ASpectatingCameraIsLeftOnItsTargetAndTheScreenStillFadesIn) {
    Connect();
    // A spectating camera has no target here, and the way into a match must leave it so. The way
    // to the lobby, in the next test, ends spectating and puts the camera back on the player.
    screens.camera->StartSpectating();
    screens.fader->SetAlpha(1.0f);
    Server().TargetMatchTransition(Owner(), {}, true);
    game.Step(60);
    EXPECT_TRUE(screens.camera->IsSpectating());
    EXPECT_EQ(screens.camera->CurrentTarget(), nullptr);
    EXPECT_FLOAT_EQ(screens.fader->Alpha(), 0.0f);
}

TEST_F(MatchMessages, TransitionToTheLobbyHidesTheEndScreenAndStopsSpectating) {
    Connect();
    screens.gameOver->ShowEndScreen({});
    screens.camera->StartSpectating();
    Server().TargetMatchTransition(Owner(), {}, false);
    game.Step(5);
    EXPECT_FALSE(screens.gameOver->IsShowing());
    EXPECT_FALSE(screens.camera->IsSpectating());
    EXPECT_EQ(screens.camera->CurrentTarget(), &OwnObject());
    EXPECT_TRUE(screens.lobbyMenu->IsActiveSelf());
    EXPECT_FALSE(screens.matchMenu->IsActiveSelf());
}

TEST_F(MatchMessages, TransitionWithoutAnyScreenStillRunsToItsEnd) {
    // The loading screen and atmosphere keep their default of true. Unlike the prepare message,
    // this one must accept a missing fader without logging an error about it.
    Connect({.fader = false, .camera = false, .hud = false, .gameOver = false});
    engine::log::CaptureSink log;
    Server().TargetMatchTransition(Owner(), {}, true);
    game.Step(5);
    EXPECT_FALSE(log.Contains(Level::Error, "ScreenFader"));
}

TEST_F(MatchMessages, CountdownAliveCountKillFeedAndAnnouncement) {
    Connect();
    // This leftover pet kind must be gone after the countdown message, which sets it back to
    // NoPet.
    game::PetCompanion::SetLastLocalPetKind(Client(), 4);
    Server().TargetMatchCountdown(Owner(), 123.25);
    Server().TargetUpdateAlivePlayerCount(Owner(), 3, 5);
    Server().TargetKillFeed(Owner(), "Bob was slain");
    game.Step(3);
    EXPECT_DOUBLE_EQ(game::UIMatchCountdown::GoTime(Client()), 123.25);
    EXPECT_EQ(game::PetCompanion::LastLocalPetKind(Client()), game::PetCompanion::NoPet);
    EXPECT_EQ(screens.aliveText->text, "3 / 5");
    EXPECT_EQ(game.Toast(0).Text(), "Bob was slain");
    EXPECT_EQ(game.Toast(0).Type(), game::UIMessage::MessageType::Info);

    const int soundsBefore = SoundsPlayed();
    // Sent only after the kill feed was checked, because both write to the same toast and the
    // later text replaces the earlier one.
    Server().TargetEventAnnounce(Owner(), "Blood moon rises!");
    game.Step(3);
    EXPECT_EQ(game.Toast(0).Text(), "Blood moon rises!");
    EXPECT_EQ(game::PerfDebug::LastAnnounce(Client()).message, "Blood moon rises!");
    EXPECT_EQ(SoundsPlayed(), soundsBefore + 1);
}

TEST_F(MatchMessages, WithoutAToastTheKillFeedDoesNothingAndTheAnnouncementStillSounds) {
    Connect({.hud = false});
    Client().Destroy(game.Toast(0));
    game.Step();
    ASSERT_EQ(game::UIMessage::Instance(Client()), nullptr);
    engine::log::CaptureSink log;
    Server().TargetKillFeed(Owner(), "Bob was slain");
    Server().TargetUpdateAlivePlayerCount(Owner(), 1, 2);
    // No step has run since the first two messages were sent, so the difference of one covers all
    // three: the kill feed and the alive count add no sound.
    const int soundsBefore = SoundsPlayed();
    Server().TargetEventAnnounce(Owner(), "Fog!");
    game.Step(3);
    EXPECT_EQ(SoundsPlayed(), soundsBefore + 1);
    EXPECT_EQ(game::PerfDebug::LastAnnounce(Client()).message, "Fog!");
    EXPECT_FALSE(log.Contains(Level::Error, ""));
}

// fx is a raw number so that values which start no overlay, such as 255, can be sent as well. Each
// flag says whether that overlay's end time has to change.
struct EventCase {
    std::uint8_t fx;
    bool bloom;
    bool fog;
    bool bloodMoon;
};

TEST_F(MatchMessages, MatchEventsStartTheirOverlayForTheGivenSecondsAndOthersNothing) {
    Connect();
    const EventCase cases[] = {
        {0, false, false, false}, {1, true, false, false}, {2, false, true, false},
        {3, false, false, true},  {4, false, false, false}, {255, false, false, false},
    };
    for (const EventCase& testCase : cases) {
        SCOPED_TRACE(static_cast<int>(testCase.fx));
        const double bloomBefore = game::ArenaAmbience::BloomUntil(Client());
        // An overlay may not exist before its first event, so a missing one counts as end time 0.
        // The cases share one client, and the bloom of case 1 is still running in case 2; the
        // check is therefore whether an end time changed, not whether an overlay is on.
        const auto* fogBefore = game::FogOverlay::Instance(Client());
        const double fogUntilBefore = fogBefore ? fogBefore->ShownUntil() : 0.0;
        const auto* moonBefore = game::BloodMoonOverlay::Instance(Client());
        const double moonUntilBefore = moonBefore ? moonBefore->ShownUntil() : 0.0;
        Server().TargetMatchEvent(Owner(), static_cast<MatchEventFx>(testCase.fx), 20.0f);
        game.Step(3);
        const double now = Client().GetTime().time;
        EXPECT_EQ(game::ArenaAmbience::BloomUntil(Client()) != bloomBefore, testCase.bloom);
        const auto* fog = game::FogOverlay::Instance(Client());
        EXPECT_EQ((fog ? fog->ShownUntil() : 0.0) != fogUntilBefore, testCase.fog);
        const auto* moon = game::BloodMoonOverlay::Instance(Client());
        EXPECT_EQ((moon ? moon->ShownUntil() : 0.0) != moonUntilBefore, testCase.bloodMoon);
        if (testCase.fog) {
            // The end time was set when the message arrived, slightly before now is read, hence
            // the tolerance.
            EXPECT_NEAR(fog->ShownUntil(), now + 20.0, 0.1);
            EXPECT_TRUE(fog->IsShowing());
        }
    }
}

// Positions and delays pair up by index and the shorter list decides: three positions with one
// delay give one drop, and so does one position with three delays. The unicorns flag chooses which
// of the two runners gets the wave.
struct MeteorCase {
    const char* name;
    std::vector<engine::Vec2> positions;
    std::vector<float> delays;
    bool unicorns;
    int meteors;
    int unicornCount;
};

TEST_F(MatchMessages, MeteorWavesDropOnePerPositionThatHasADelay) {
    Connect();
    const MeteorCase cases[] = {
        {"empty", {}, {}, false, 0, 0},
        {"meteors", {{1, 1}, {2, 2}, {3, 3}}, {1.0f, 1.5f, 2.0f}, false, 3, 0},
        {"unicorns", {{1, 1}, {2, 2}}, {1.0f, 1.0f}, true, 0, 2},
        {"fewer delays", {{1, 1}, {2, 2}, {3, 3}}, {1.0f}, false, 1, 0},
        {"fewer positions", {{1, 1}}, {1.0f, 1.0f, 1.0f}, true, 0, 1},
    };
    for (const MeteorCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Server().TargetMeteors(Owner(), testCase.positions, testCase.delays, testCase.unicorns);
        game.Step(3);
        EXPECT_EQ(FallsUnderWay(), testCase.meteors);
        EXPECT_EQ(UnicornsUnderWay(), testCase.unicornCount);
        // The cases share both runners, so a drop left over here would be added to the next case's
        // count.
        game.Step(450);  // every drop has landed and gone
        EXPECT_EQ(FallsUnderWay() + UnicornsUnderWay(), 0);
    }
}

TEST_F(MatchMessages, TheVolcanoReplacesItsEffectAndCarriesTheChestsItThrows) {
    Connect();
    // Sent while no volcano runs, this chest is dropped and not kept for later: the volcano that
    // follows ends up with one chest, the one sent after it.
    Server().TargetVolcanoChest(Owner(), {0, 0}, {1, 1});
    game.Step(3);
    EXPECT_EQ(game::VolcanoFx::Running(Client()), nullptr);
    Server().TargetVolcano(Owner(), {5, 6});
    game.Step(3);
    // This volcano has to replace the one at (5, 6), and the chest sent right behind it must hang
    // on the new one. A single VolcanoFx root may remain.
    Server().TargetVolcano(Owner(), {7, 8});
    Server().TargetVolcanoChest(Owner(), {7, 8}, {9, 9});
    game.Step(3);
    const game::VolcanoFx* volcano = game::VolcanoFx::Running(Client());
    ASSERT_NE(volcano, nullptr);
    EXPECT_EQ(volcano->Center().x, 7.0f);
    EXPECT_EQ(volcano->MatchId(), -1);
    const auto& thrown = volcano->GetObject().Children();
    EXPECT_EQ(std::count_if(thrown.begin(), thrown.end(),
                            [](const engine::Object* child) { return child->Name() == game::VolcanoFx::TreasureName; }),
              1);
    EXPECT_EQ(Named("VolcanoFx"), 1);
}

// A lost match ends like a defeat: TargetMatchEnded with won false also plays the Defeat ending,
// and only won true plays Victory.
struct ResultCase {
    const char* name;
    bool defeat;
    bool won;
    game::MatchAtmosphere::Ending ending;
};

TEST_F(MatchMessages, ResultsPlayTheirEndingAndShowTheEndScreen) {
    Connect();
    const ResultCase cases[] = {
        {"defeat", true, false, game::MatchAtmosphere::Ending::Defeat},
        {"match lost", false, false, game::MatchAtmosphere::Ending::Defeat},
        {"match won", false, true, game::MatchAtmosphere::Ending::Victory},
    };
    for (const ResultCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Hidden first, so that a screen left open by the previous case cannot satisfy the check.
        screens.gameOver->ForceHide();
        const game::MatchResult result{.won = testCase.won, .goldReward = 30, .placement = 2, .killedBy = "Bob"};
        if (testCase.defeat) {
            Server().TargetShowDefeat(Owner(), result);
        } else {
            Server().TargetMatchEnded(Owner(), result);
        }
        game.Step(3);
        EXPECT_EQ(screens.atmosphere->Playing(), testCase.ending);
        EXPECT_TRUE(screens.gameOver->IsShowing());
        EXPECT_EQ(screens.gameOver->Result().placement, 2);
        EXPECT_EQ(screens.gameOver->Result().killedBy, "Bob");
    }
    // Takes no connection, unlike the messages above. The client has to celebrate the object of
    // the record it was called on, here the player's own.
    Server().RpcCelebrateVictory();
    game.Step(3);
    EXPECT_EQ(screens.atmosphere->Celebrated(), &OwnObject());
}

TEST_F(MatchMessages, ResultsWithoutEndScreenOrAtmosphereAreHarmless) {
    Connect({.gameOver = false, .atmosphere = false});
    engine::log::CaptureSink log;
    Server().TargetShowDefeat(Owner(), {});
    game::MatchResult won;
    won.won = true;
    Server().TargetMatchEnded(Owner(), won);
    Server().RpcCelebrateVictory();
    game.Step(3);
    EXPECT_FALSE(log.Contains(Level::Error, ""));
}

}  // namespace
