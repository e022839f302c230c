/*
 * Runs MatchAtmosphere inside a real client and server pair and watches music, heartbeat,
 * vignette, confetti and crowns. The tests change match, zone and health on the server, wait until
 * the client has received the change, and then step time in fixed frames and compare levels with
 * known fade rates. Endings and celebrations are started directly on the client World. Order
 * matters throughout: a timing measured before the change has arrived would count network delay as
 * part of the fade. Two tests need no network and inspect the generated heartbeat and crown alone.
 */
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/UiRenderer.hpp"

#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/audio/GameSettings.hpp"
#include "game/audio/MatchAtmosphere.hpp"
#include "game/audio/TavernAmbience.hpp"
#include "game/combat/Health.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/WorldBorder.hpp"

#include "tests/game/lobby/LobbyGame.hpp"
#include "tests/game/lobby/screens/ScreenSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>

namespace {

using game::MatchAtmosphere;

// Seconds converts a duration to frames with this value, so it has to equal the time that one
// game.Step advances.
constexpr float Frame = 0.02f;

// The windows are sample ranges at 22050 Hz: 4410 is 0.2 s, where the second thump starts, and
// 3600 to 4400 is the gap just before it.
TEST(MatchAtmosphereParts, HeartbeatHasTwoFallingThumpsInHalfASecond) {
    const game::SoundCache::ClipPtr beat = MatchAtmosphere::MakeHeartbeat();
    ASSERT_NE(beat, nullptr);
    EXPECT_EQ(beat->Name(), "heartbeat");
    EXPECT_EQ(beat->Frames(), MatchAtmosphere::HeartbeatSamples);
    EXPECT_EQ(beat->SampleRate(), 22050);
    const auto samples = beat->Samples();
    // Covers from up to but not including to, and uses absolute values because a thump swings both
    // ways.
    const auto peak = [&samples](std::size_t from, std::size_t to) {
        float most = 0.0f;
        for (std::size_t i = from; i < to; ++i) most = std::max(most, std::fabs(samples[i]));
        return most;
    };
    EXPECT_EQ(samples[0], 0.0f);                  // the attack starts from silence
    EXPECT_GT(peak(0, 1000), 0.5f);               // first thump, amp 0.9
    EXPECT_LT(peak(3600, 4400), 0.02f);           // quiet between the thumps
    EXPECT_GT(peak(4410, 5400), 0.35f);           // second thump at 0.2 s, amp 0.65
    EXPECT_LT(peak(4410, 5400), peak(0, 1000));
    EXPECT_LT(peak(9000, 9922), 0.05f);
}

TEST(MatchAtmosphereParts, CrownIsDrawnFromItsRowsWithItsPivotAtTheBottom) {
    const engine::SpritePtr crown = MatchAtmosphere::MakeCrown();
    ASSERT_NE(crown, nullptr);
    EXPECT_EQ(crown->rect.width, 11.0f);
    EXPECT_EQ(crown->rect.height, 8.0f);
    // The pivot is the middle of the lower edge, so the crown's position is the point it rests on.
    EXPECT_EQ(crown->pivot, (engine::Vec2{0.5f, 0.0f}));
    struct Case {
        int x;
        int y;  // texture rows from the top
        engine::Color32 colour;
    };
    const Case cases[] = {
        {0, 0, {58, 34, 8, 255}},    {1, 0, {0, 0, 0, 0}},        {1, 1, {242, 196, 90, 255}},
        {5, 4, {232, 60, 75, 255}},  {3, 6, {200, 138, 42, 255}}, {10, 7, {58, 34, 8, 255}},
    };
    for (const Case& item : cases) {
        const engine::Color32 pixel = crown->texture->Pixel(item.x, item.y);
        EXPECT_EQ(pixel.a, item.colour.a) << item.x << "," << item.y;
        // A transparent pixel has no visible colour, so only its alpha is compared.
        if (item.colour.a > 0) {
            EXPECT_EQ(pixel.r, item.colour.r) << item.x << "," << item.y;
            EXPECT_EQ(pixel.g, item.colour.g) << item.x << "," << item.y;
            EXPECT_EQ(pixel.b, item.colour.b) << item.x << "," << item.y;
        }
    }
}

/// One logged-in player whose client World boots the atmosphere; the server puts the player into
/// match 0 and drives its zone and health.
class MatchAtmosphereTest : public ::testing::Test {
protected:
    // Full volume settings make the expected levels below the plain track levels, with no further
    // factor.
    void SetUp() override {
        ASSERT_TRUE(game.ConnectAll());
        game::GameSettings& settings = game::GameSettings::Of(Client());
        settings.Master = 1.0f;
        settings.Music = 1.0f;
        settings.Sfx = 1.0f;
        ASSERT_NE(MatchAtmosphere::Instance(Client()), nullptr);
    }

    engine::World& Client() { return game.ClientWorld(0); }
    MatchAtmosphere& Atmosphere() { return *MatchAtmosphere::Instance(Client()); }
    // The server's copy of the player. Changes go in here and are read back from the client's
    // copy, game.Own(0).
    game::LobbyPlayer& Server() { return game.OnServer(0); }
    void Seconds(double seconds) { game.Step(static_cast<int>(std::lround(seconds / Frame))); }

    // Returns only after the client knows the match, so time stepped afterwards is time spent in
    // it. A match id of -1 stands for the lobby.
    void EnterMatch(int matchId = 0) {
        Server().currentMatchId = matchId;
        ASSERT_TRUE(game.StepUntil([&] { return game.Own(0).currentMatchId.Get() == matchId; }));
    }
    /// The server's zone of `matchId`, its go `secondsAgo` before now.
    void StartZone(int matchId, double secondsAgo) {
        std::vector<game::WorldBorder*> zones = game.ServerWorld().FindAll<game::WorldBorder>();
        ASSERT_FALSE(zones.empty());
        ASSERT_FALSE(Client().FindAll<game::WorldBorder>().empty());
        game::WorldBorder& zone = *zones.front();
        zone.matchId = matchId;
        // The go time is on the server's clock, so that clock must already have run longer than
        // secondsAgo for the go to lie after its start.
        zone.goNetTime = net::NetworkContext::Of(game.ServerWorld()).Server().Time() - secondsAgo;
        ASSERT_TRUE(game.StepUntil([&] {
            for (const game::WorldBorder* seen : Client().FindAll<game::WorldBorder>()) {
                if (seen->MatchId() == matchId && seen->HasStarted()) return true;
            }
            return false;
        }));
    }
    // Waits for both values, because the thresholds depend on current health as a share of the
    // maximum.
    void SetHealth(float current, float maximum = 100.0f) {
        game::Health& own = *Server().GetObject().Get<game::Health>();
        own.maxHealth = maximum;
        own.currentHealth = current;
        ASSERT_TRUE(game.StepUntil([&] {
            const game::Health* seen = game.Own(0).GetObject().Get<game::Health>();
            return seen && seen->CurrentHealth() == current && seen->maxHealth.Get() == maximum;
        }));
    }
    // Exactly one game step sees the key go down. The key is a toggle, so a press seen in two
    // steps would switch the music off and on again.
    void PressM() {
        auto& input = Client().Service<engine::input::Input>();
        input.BeginFrame(Frame);
        input.PressKey(engine::input::KeyCode::M);
        game.Step();
        input.ReleaseKey(engine::input::KeyCode::M);
        input.BeginFrame(Frame);
    }

    lobbytest::LobbyGame game{{"alice"}};
};

TEST_F(MatchAtmosphereTest, TracksFollowTheZoneAndTheEndingAtTheirLevels) {
    game.Fixture().Step(130, 1.0);  // the clocks run two minutes on, so a go can lie that far back
    EXPECT_EQ(Atmosphere().NormalMusic().Volume(), 0.0f);  // the lobby keeps them silent
    EnterMatch();
    Seconds(0.3);
    // The tolerance is little more than one frame of fading, 0.3 × 0.02 = 0.006.
    EXPECT_NEAR(Atmosphere().NormalMusic().Volume(), 0.09f, 0.007f);  // 0.3 per second
    // A full rise to 0.18 takes 0.6 s, and 0.8 s have passed by now.
    Seconds(0.5);
    ASSERT_NE(Atmosphere().NormalMusic().Clip(), nullptr);
    EXPECT_FLOAT_EQ(Atmosphere().NormalMusic().Volume(), 0.18f);
    EXPECT_TRUE(Atmosphere().NormalMusic().IsPlaying());
    EXPECT_EQ(Atmosphere().FinalMusic().Volume(), 0.0f);

    // Go 100 s ago: the first two phases (60 + 50 s) are not over yet, the third has not begun.
    StartZone(0, 100.0);
    Seconds(0.8);
    EXPECT_FLOAT_EQ(Atmosphere().NormalMusic().Volume(), 0.18f);
    // Go 115 s ago: the last phase has begun.
    StartZone(0, 115.0);
    Seconds(0.3);
    // Both tracks move at 0.3 per second, one down from 0.18 and one up from 0, so they cross near
    // 0.09 after 0.3 s. The tolerance allows for about three frames.
    EXPECT_NEAR(Atmosphere().NormalMusic().Volume(), 0.09f, 0.02f);
    EXPECT_NEAR(Atmosphere().FinalMusic().Volume(), 0.09f, 0.02f);
    Seconds(0.4);
    EXPECT_EQ(Atmosphere().NormalMusic().Volume(), 0.0f);  // the cross-fade takes 0.6 s
    EXPECT_FALSE(Atmosphere().NormalMusic().IsPlaying());
    ASSERT_NE(Atmosphere().FinalMusic().Clip(), nullptr);
    EXPECT_FLOAT_EQ(Atmosphere().FinalMusic().Volume(), 0.198f);

    MatchAtmosphere::PlayEnding(Client(), true);
    // The ending has its full level at once, while the match track beneath it still has to fade.
    EXPECT_FLOAT_EQ(Atmosphere().EndingSource().Volume(), 0.288f);
    Seconds(0.2);
    EXPECT_LT(Atmosphere().FinalMusic().Volume(), 0.198f - 0.25f * 0.2f);  // 1.5 per second
    Seconds(0.4);
    EXPECT_EQ(Atmosphere().FinalMusic().Volume(), 0.0f);
    EXPECT_TRUE(Atmosphere().EndingSource().IsPlaying());
    EXPECT_FLOAT_EQ(Atmosphere().EndingSource().Volume(), 0.288f);

    // Music off: the ending follows the switch to 0 and back.
    PressM();
    ASSERT_FALSE(game::TavernAmbience::MusicOn(Client()));
    // One more frame lets the ending's volume take up the switch.
    game.Step();
    EXPECT_EQ(Atmosphere().EndingSource().Volume(), 0.0f);
    PressM();
    game.Step();
    EXPECT_FLOAT_EQ(Atmosphere().EndingSource().Volume(), 0.288f);

    // Back in the lobby: the ending clears, the tune fades at 0.5 per second after 1.5 s of play.
    Server().currentMatchId = -1;
    ASSERT_TRUE(game.StepUntil([&] { return !game.Own(0).IsInMatch(); }));
    EXPECT_FALSE(Atmosphere().IsEndingActive());
    // Leaving the match ends the ending state but not the tune, which keeps playing and fades only
    // once 1.5 s of it have been heard. Just past 1.6 s it has lost about 0.05, and the lower
    // bound allows for twice that.
    ASSERT_TRUE(game.StepUntil([&] { return Atmosphere().EndingSource().Time() > 1.6; }, 200));
    EXPECT_LT(Atmosphere().EndingSource().Volume(), 0.288f);
    EXPECT_GT(Atmosphere().EndingSource().Volume(), 0.288f - 0.5f * 0.2f);
}

TEST_F(MatchAtmosphereTest, MusicSwitchedOffSilencesTheTrackAndOnBringsItBack) {
    EnterMatch();
    Seconds(1.0);
    ASSERT_FLOAT_EQ(Atmosphere().NormalMusic().Volume(), 0.18f);
    PressM();
    Seconds(1.0);
    EXPECT_EQ(Atmosphere().NormalMusic().Volume(), 0.0f);
    EXPECT_FALSE(Atmosphere().NormalMusic().IsPlaying());
    // An ending begun while the music is off stays silent but is remembered, and is heard once the
    // music is switched on again.
    MatchAtmosphere::PlayEnding(Client(), false);
    EXPECT_EQ(Atmosphere().EndingSource().Volume(), 0.0f);
    PressM();
    Seconds(1.0);
    EXPECT_FLOAT_EQ(Atmosphere().EndingSource().Volume(), 0.288f);
    EXPECT_EQ(Atmosphere().NormalMusic().Volume(), 0.0f);  // the ending keeps the track away
}

// A tune waits before it sounds, so its play position stays at 0 for that time. The position
// therefore shows whether the second call restarted the ending or was ignored.
TEST_F(MatchAtmosphereTest, OnlyAVictoryReplacesADefeatAndItStartsAfterTheDelay) {
    struct Case {
        const char* name;
        bool first;
        bool second;
        const char* tune;
    };
    const Case cases[] = {
        {"defeat then victory", false, true, "victory"},
        {"victory then defeat", true, false, "victory"},
        {"two defeats", false, false, "defeat"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EnterMatch();
        MatchAtmosphere::PlayEnding(Client(), item.first);
        Seconds(0.6);
        const double playedBefore = Atmosphere().EndingSource().Time();
        // More than 0.15 s played after 0.6 s means the wait is shorter than 0.45 s.
        EXPECT_GT(playedBefore, 0.15);
        MatchAtmosphere::PlayEnding(Client(), item.second);
        game.Step();
        ASSERT_NE(Atmosphere().EndingSource().Clip(), nullptr);
        EXPECT_NE(Atmosphere().EndingSource().Clip()->Name().find(item.tune), std::string::npos)
            << Atmosphere().EndingSource().Clip()->Name();
        // The one combination that replaces the tune. In the others the play position must run on,
        // which also rules out a restart of the same tune.
        const bool replaced = item.second && !item.first;
        if (replaced) {
            EXPECT_EQ(Atmosphere().EndingSource().Time(), 0.0);  // waiting for its delay
            // With the step above this makes 0.38 s, still within the wait; 0.1 s later the tune
            // must have begun, so the wait lies between 0.38 and 0.48 s.
            Seconds(0.36);
            EXPECT_EQ(Atmosphere().EndingSource().Time(), 0.0);
            Seconds(0.1);
            EXPECT_GT(Atmosphere().EndingSource().Time(), 0.0);
        } else {
            EXPECT_GT(Atmosphere().EndingSource().Time(), playedBefore);
        }
        // Going back to the lobby clears the ending; without it the next row would start with a
        // tune already chosen.
        Server().currentMatchId = -1;
        ASSERT_TRUE(game.StepUntil([&] { return !Atmosphere().IsEndingActive(); }));
    }
}

// The limits are strict: exactly 30 % does nothing. A beat sets the vignette to the flash level,
// from where it sinks at 0.9 per second towards the rest level until the timer runs out and the
// next beat comes.
TEST_F(MatchAtmosphereTest, LowHealthBeatsAndFlashesTheVignette) {
    EnterMatch();
    struct Case {
        const char* name;
        float health;
        float interval;  // 0: no heartbeat
        float flash;
        float rest;
    };
    const Case cases[] = {
        {"exactly 30 %", 30.0f, 0.0f, 0.0f, 0.0f},
        {"just below 30 %", 29.9f, 0.85f, 0.5f, 0.18f},
        {"below 15 %", 14.0f, 0.55f, 0.75f, 0.3f},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        SetHealth(100.0f);
        // Full health lets the vignette fade out completely, so the values of the previous row
        // cannot leak into this one.
        ASSERT_TRUE(game.StepUntil([&] { return Atmosphere().VignetteAlpha() == 0.0f; }));
        SetHealth(item.health);  // the frame that saw it already beat
        if (item.interval == 0.0f) {
            Seconds(0.5);
            EXPECT_EQ(Atmosphere().VignetteAlpha(), 0.0f);
            // At alpha 0 the object is switched off, not just drawn transparent.
            EXPECT_FALSE(Atmosphere().Vignette()->GetObject().IsActiveSelf());
            continue;
        }
        // The timer counts down from the interval, so the difference is the time since the last
        // beat, including any frames spent waiting for the network.
        const float sinceBeat = item.interval - Atmosphere().BeatTimer();
        EXPECT_GE(sinceBeat, 0.0f);
        // The frame that beats already fades once, hence the extra frame. Right after a beat below
        // 30 % the alpha is 0.5 - 0.9 × 0.02 = 0.482.
        EXPECT_NEAR(Atmosphere().VignetteAlpha(), item.flash - 0.9f * (sinceBeat + Frame), 1e-4f);
        EXPECT_TRUE(Atmosphere().Vignette()->GetObject().IsActiveSelf());
        EXPECT_FLOAT_EQ(Atmosphere().Vignette()->color.r, 0.55f);
        // The next beat comes when the timer runs out and sets it to the interval again.
        const float untilNext = Atmosphere().BeatTimer();
        int frames = 1;
        // The timer falls from frame to frame, so a rise marks the beat. The limit of 200 frames
        // ends the search after 4 s if none comes.
        for (float last = untilNext; frames < 200; ++frames) {
            game.Step();
            if (Atmosphere().BeatTimer() > last) break;
            last = Atmosphere().BeatTimer();
        }
        EXPECT_NEAR(static_cast<float>(frames) * Frame, untilNext, Frame + 1e-4f);
        EXPECT_FLOAT_EQ(Atmosphere().BeatTimer(), item.interval);
        EXPECT_NEAR(Atmosphere().VignetteAlpha(), item.flash - 0.9f * Frame, 1e-4f);
        // Let it sink to rest: the beat keeps flashing it, so it stays between rest and flash.
        Seconds(3.0);
        // The sink from 0.5 to 0.18 takes 0.36 s of a 0.85 s interval, and from 0.75 to 0.3 it
        // takes 0.5 s of 0.55 s, so rest is reached before the next flash in both rows.
        EXPECT_GE(Atmosphere().VignetteAlpha(), item.rest - 1e-4f);
        EXPECT_LE(Atmosphere().VignetteAlpha(), item.flash);
    }
    // Dying stops the beat; the vignette eases out at 0.9 per second.
    SetHealth(0.0f);
    const float alpha = Atmosphere().VignetteAlpha();
    Seconds(0.1);
    // 0.1 s at 0.9 per second takes off 0.09. The extra frame and the tolerance cover the frame in
    // which the death arrived, and the alpha cannot go below 0.
    EXPECT_NEAR(Atmosphere().VignetteAlpha(), std::max(0.0f, alpha - 0.09f - 0.9f * Frame), 0.02f);
    // A timer at 0 means that the next time health is low the first beat comes without a wait.
    EXPECT_EQ(Atmosphere().BeatTimer(), 0.0f);
}

TEST_F(MatchAtmosphereTest, ACelebrationThrowsConfettiAndBobsACrownThatFollowsTheWinner) {
    engine::Object& winner = game.Own(0).GetObject();
    const engine::Vec3 at = winner.Position();
    MatchAtmosphere::Celebrate(Client(), winner);
    ASSERT_EQ(Atmosphere().Confetti().size(), std::size_t{MatchAtmosphere::ConfettiCount});
    ASSERT_EQ(Atmosphere().Crowns().size(), 1u);
    EXPECT_EQ(Atmosphere().Celebrated(), &winner);
    for (const MatchAtmosphere::Confetto& piece : Atmosphere().Confetti()) {
        EXPECT_GE(piece.life, 1.6f);
        EXPECT_LE(piece.life, 2.6f);
        // The slowest piece at the flattest angle has 3 × sin 20° = 1.03 upwards, so all pieces
        // start by rising.
        EXPECT_GT(piece.vel.y, 3.0f * std::sin(20.0f * 3.14159265f / 180.0f) - 1e-4f);
        EXPECT_LE(piece.vel.Length(), 7.0f + 1e-4f);
        const engine::SpriteRenderer* renderer = piece.sr.Get();
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->SortingLayerName(), "Effects");
        EXPECT_EQ(renderer->sortingOrder, 40);
    }
    const engine::SpriteRenderer& crown = *Atmosphere().Crowns()[0].sr.Get();
    // One above the confetti's 40, so the crown is drawn in front of it.
    EXPECT_EQ(crown.sortingOrder, 41);

    struct Case {
        float age;
        float lift;  // above the winner, in units
        float alpha;
    };
    // bob = round(2 sin 3t) pixels, drop = max(0, 0.6 - 2t), alpha min(1, 4t), (6 - t) × 2 after 5.5 s.
    const Case cases[] = {
        {0.1f, 1.55f + 1.0f / 32 + 0.4f, 0.4f},
        {1.0f, 1.55f + 0.0f / 32, 1.0f},
        {2.0f, 1.55f - 1.0f / 32, 1.0f},
        {5.8f, 1.55f - 2.0f / 32, 0.4f},
    };
    float age = 0.0f;
    for (const Case& item : cases) {
        // Ages are absolute, so only the difference from the last row is stepped: 5 frames, then
        // 45, 50 and 190. Rounding keeps float error from losing a frame.
        const int frames = static_cast<int>(std::lround((item.age - age) / Frame));
        game.Step(frames);
        age += static_cast<float>(frames) * Frame;
        ASSERT_EQ(Atmosphere().Crowns().size(), 1u) << item.age;
        const engine::SpriteRenderer& shown = *Atmosphere().Crowns()[0].sr.Get();
        // Positions snap to pixels of 1/32 unit, so the result may be off by one pixel. At age 0.1
        // the bob is round(2 sin 0.3) = 1 pixel and the remaining drop is 0.6 - 0.2 = 0.4.
        EXPECT_NEAR(shown.GetObject().Position().y, game::LootKit::Snap(at.y + item.lift), 1.0f / 32 + 1e-4f)
            << item.age;
        EXPECT_NEAR(shown.color.a, item.alpha, 1e-3f) << item.age;
        // 2.6 s is the longest life a piece can have, so by the later rows all of them must have
        // been removed.
        if (item.age > 2.6f) {
            EXPECT_TRUE(Atmosphere().Confetti().empty());
        }
    }
    // Eleven frames bring the age from 5.8 to 6.02 s, just past the crown's end at 6 s.
    game.Step(11);
    EXPECT_TRUE(Atmosphere().Crowns().empty());

    // Two at once both play out; a winner that vanishes takes its crown, not the confetti.
    engine::Object& other = Client().CreateObject("Winner");
    MatchAtmosphere::Celebrate(Client(), winner);
    MatchAtmosphere::Celebrate(Client(), other);
    EXPECT_EQ(Atmosphere().Confetti().size(), std::size_t{2 * MatchAtmosphere::ConfettiCount});
    EXPECT_EQ(Atmosphere().Crowns().size(), 2u);
    // The crown follows its winner and must notice that the object is gone instead of using it.
    // Celebrated then has to name the winner who is left.
    Client().Destroy(other);
    game.Step(2);
    EXPECT_EQ(Atmosphere().Crowns().size(), 1u);
    EXPECT_EQ(Atmosphere().Celebrated(), &winner);
    // Only two frames have passed and the shortest life is 1.6 s, so the pieces of both
    // celebrations are still in the air.
    EXPECT_GT(Atmosphere().Confetti().size(), std::size_t{MatchAtmosphere::ConfettiCount});
}

TEST_F(MatchAtmosphereTest, RendersTheLowHealthVignetteAndACelebration) {
    engine::Renderer* renderer = screentest::OpenScreen(Client(), 2);
    ASSERT_NE(renderer, nullptr);
    engine::ui::UiRenderer::Attach(Client());  // the canvases woke before the screen opened
    EnterMatch();
    // 10 of 100 is below 15 %, the stronger of the two vignette levels.
    SetHealth(10.0f);
    engine::Object& winner = game.Own(0).GetObject();
    engine::Camera* camera = engine::Camera::Main(Client());
    // A camera of its own is made only if the client has none. Its green background is what the
    // red rim is compared with below.
    if (!camera) {
        engine::Object& eye = Client().CreateObject("Main Camera");
        eye.SetTag("MainCamera");
        camera = &eye.Add<engine::Camera>();
        camera->backgroundColor = engine::Color32{62, 92, 52, 255}.ToColor();
    }
    const engine::Vec3 at = winner.Position();
    camera->GetObject().SetPosition({at.x, at.y + 1.0f, -10.0f});
    camera->orthographicSize = 3.0f;
    MatchAtmosphere::Celebrate(Client(), winner);
    // After half a second the crown has finished its drop and is fully opaque, and no confetti has
    // run out yet, so the picture shows everything at once.
    Seconds(0.5);
    renderer->RenderFrame();
    // A pixel close to the corner, where the vignette's rim lies. The rest of the picture is only
    // saved for viewing and not compared.
    const engine::Color32 corner = renderer->ReadPixel(2, 2);
    EXPECT_GT(corner.r, corner.g);  // the red rim of low health over the green ground
    const std::string path = screentest::SaveScreen(*renderer, "match_mood_low_health_celebration_x2");
    ASSERT_FALSE(path.empty());
    std::cout << "mood: " << path << "\n";
}

}  // namespace
