/*
 * Runs the tavern's music, fire sound, dust and embers, first through static functions and then in
 * a stepped game fixture. ClientDef gives every world its own preference file and opens the lobby
 * screen on the client. TavernAmbienceTest works without a login; TavernWithPlayer adds a backend,
 * a running server and a local player, which match state and fire volume depend on. Tests change
 * preferences, input or server state, step the fixture in ticks of 0.02 s, and then read volumes,
 * positions and clips from the client's TavernAmbience.
 */
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/prefs/Preferences.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/ui/Canvas.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/audio/GameSettings.hpp"
#include "game/audio/SoundCache.hpp"
#include "game/audio/TavernAmbience.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/ui/UIManager.hpp"
#include "game/ui/UIMessage.hpp"

#include "tests/game/lobby/screens/ScreenSupport.hpp"
#include "tests/support/BackendFixture.hpp"
#include "tests/support/GameFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::input::KeyCode;
using game::TavernAmbience;

constexpr const char* Password = "correct horse";
constexpr int Scale = 2;
// How many dust specks the picture test moves to the fireplace; it must not exceed
// TavernAmbience::DustCount, as they are addressed by index.
constexpr int DustNearHearth = 8;

std::filesystem::path PrefsFolder() { return std::filesystem::temp_directory_path() / "qv-tavern-test"; }

/// The game's client World (null audio, the real lobby scene) with its own preference file, seeded
/// with `stored` integers before the start-up hooks read it.
testsupport::GameFixtureDef ClientDef(std::map<std::string, int> stored, std::string backendUrl = {},
                                      std::function<void(engine::World&)> more = {}) {
    // The setup function keeps its own copies of the stored values and the extra hook, because it
    // runs after this call has returned.
    return {.clientCount = 1,
            .backendUrl = std::move(backendUrl),
            .setup = [stored, more](engine::World& world, const game::GameOptions&) {
                // Static, so the number keeps rising across worlds and tests, and no two worlds
                // built in this process share a file.
                static int worldNumber = 0;
                const auto file = PrefsFolder() / (std::to_string(++worldNumber) + ".json");
                auto& prefs = world.SetService(std::make_unique<engine::Preferences>(file));
                for (const auto& [key, value] : stored) prefs.SetInt(key, value);
                // A headless world gets preferences but no screen, and the extra hook does not run
                // for it.
                if (world.app.IsHeadless()) return;
                // A failed assertion here only leaves this function: the extra hook is skipped and
                // the test itself carries on.
                ASSERT_NE(screentest::OpenScreen(world, Scale), nullptr);
                if (more) more(world);
            }};
}

class TavernAmbienceTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::remove_all(PrefsFolder()); }
    void TearDown() override {
        // The worlds go first, so that none still uses its preference file when the folder is
        // removed.
        fixture.reset();
        std::filesystem::remove_all(PrefsFolder());
    }

    // Has to come first in each test, since the helpers below dereference the fixture. The stored
    // values act as the player's saved settings.
    void Start(std::map<std::string, int> stored, std::function<void(engine::World&)> more = {}) {
        fixture = std::make_unique<testsupport::GameFixture>(ClientDef(std::move(stored), {}, std::move(more)));
    }
    engine::World& Client() { return fixture->Client(0); }
    TavernAmbience& Ambience() { return *TavernAmbience::Instance(Client()); }
    engine::audio::AudioSource& Music() { return Ambience().Music(); }
    // Turns seconds into whole ticks, rounding so that 0.4 / 0.02 gives 20 ticks despite
    // floating-point error.
    void Seconds(double seconds) { fixture->Step(static_cast<int>(std::lround(seconds / 0.02))); }
    // Holds M for a single step. Releasing it and beginning another input frame lets the next call
    // count as a new press instead of a held key.
    void PressM() {
        auto& input = Client().Service<engine::input::Input>();
        input.BeginFrame(0.02f);
        input.PressKey(KeyCode::M);
        fixture->Step();
        input.ReleaseKey(KeyCode::M);
        input.BeginFrame(0.02f);
    }

    std::unique_ptr<testsupport::GameFixture> fixture;
};

TEST(TavernAmbienceRules, TrackIndicesWrapAndStoredTracksClamp) {
    struct Case {
        int index;
        int track;
    };
    engine::World world;
    world.SetService(std::make_unique<engine::Preferences>(PrefsFolder() / "set.json"));
    // With three tracks, 3 wraps to 0 and 4 to 1. Negative indices wrap upward, so -1 becomes 2,
    // where a bare C++ remainder would stay negative.
    for (const Case item : {Case{3, 0}, Case{-1, 2}, Case{4, 1}, Case{-6, 0}, Case{2, 2}}) {
        TavernAmbience::SetTrack(world, item.index);
        EXPECT_EQ(TavernAmbience::Track(world), item.track) << item.index;
        // The fallback of -9 is no valid track, so a missing entry cannot pass for a stored one.
        EXPECT_EQ(game::GameSettings::Store(world).GetInt(TavernAmbience::TrackPref, -9), item.track) << item.index;
    }
    // A second object on the same file shows that the last choice, 2, reached the disk.
    engine::Preferences reread(PrefsFolder() / "set.json");
    EXPECT_EQ(reread.GetInt(TavernAmbience::TrackPref, -9), 2);

    // Stored values clamp where SetTrack would wrap: 7 becomes 2 rather than 1, and -4 becomes 0
    // rather than 2.
    for (const Case stored : {Case{7, 2}, Case{-4, 0}, Case{1, 1}}) {
        engine::World client;
        auto& prefs = client.SetService(std::make_unique<engine::Preferences>(PrefsFolder() / "stored.json"));
        // The values go in before Boot, as they would for a returning player.
        prefs.SetInt(TavernAmbience::TrackPref, stored.index);
        prefs.SetInt(TavernAmbience::MusicPref, 0);
        TavernAmbience::Boot(client);
        ASSERT_NE(TavernAmbience::Instance(client), nullptr);
        EXPECT_EQ(TavernAmbience::Track(client), stored.track) << stored.index;
        EXPECT_FALSE(TavernAmbience::MusicOn(client));
    }
    // These tests have no fixture class, so the folder is cleared by hand.
    std::filesystem::remove_all(PrefsFolder());
}

TEST(TavernAmbienceRules, FireGrowsWithClosenessSquaredAndPansTowardTheHearth) {
    struct Case {
        float distance;
        float master;
        float sfx;
        float level;
    };
    // The level is 0.45 * (1 - distance / 9) squared, times both volumes. At 4.5 that is 0.45 *
    // 0.25 = 0.1125, and volumes of 0.5 and 0.8 scale it by 0.4. From 9 outward it stays at zero,
    // so 12 does not grow loud again through the square.
    for (const Case item : {Case{9.0f, 1, 1, 0.0f}, Case{12.0f, 1, 1, 0.0f}, Case{4.5f, 1, 1, 0.1125f},
                            Case{4.5f, 0.5f, 0.8f, 0.1125f * 0.4f}, Case{0.0f, 1, 1, 0.45f}}) {
        EXPECT_NEAR(TavernAmbience::FireLevel(item.distance, item.master, item.sfx), item.level, 1e-6f)
            << item.distance;
    }
    struct PanCase {
        float listenerX;
        float pan;
    };
    // The pan is the hearth's x minus the listener's, divided by 6 and limited to 0.7 either way:
    // a listener at 3 gives -0.5, and one at -9 would give 1.5 but stops at 0.7.
    for (const PanCase item : {PanCase{-4.2f, 0.7f}, PanCase{4.2f, -0.7f}, PanCase{-9.0f, 0.7f}, PanCase{3.0f, -0.5f},
                               PanCase{0.0f, 0.0f}}) {
        EXPECT_NEAR(TavernAmbience::FirePan(0.0f, item.listenerX), item.pan, 1e-6f) << item.listenerX;
    }
    // Positions snap to a grid of 1/32, with halves going to the even step: 1/64 is half a step
    // and becomes 0, 3/64 is one and a half and becomes 2.
    EXPECT_EQ(TavernAmbience::Snap({1.0f / 64.0f, 3.0f / 64.0f}), (engine::Vec3{0.0f, 2.0f / 32.0f, 0.0f}));
}

TEST(TavernAmbienceRules, FireLoopFlowsFromItsEndIntoItsStartAndIsTheSameEveryCall) {
    const game::SoundCache::ClipPtr loop = TavernAmbience::MakeFireLoop();
    const game::SoundCache::ClipPtr again = TavernAmbience::MakeFireLoop();
    ASSERT_NE(loop, nullptr);
    // Each call builds a new clip, so the equal samples below come from repeatable generation and
    // not from a shared object.
    EXPECT_NE(loop, again);
    EXPECT_EQ(loop->Name(), "fire_crackle");
    EXPECT_EQ(loop->Frames(), TavernAmbience::FireLoopSamples);
    EXPECT_TRUE(std::ranges::equal(loop->Samples(), again->Samples()));
    const auto samples = loop->Samples();
    std::vector<float> jumps;
    for (std::size_t i = 1; i < samples.size(); ++i) jumps.push_back(std::fabs(samples[i] - samples[i - 1]));
    std::ranges::sort(jumps);
    // The 99th percentile stands in for the largest jump, which a single sharp crackle could raise
    // until the seam check meant little.
    const float typicalJump = jumps[jumps.size() * 99 / 100];
    EXPECT_LE(std::fabs(samples.front() - samples.back()), typicalJump);
    EXPECT_GT(*std::ranges::max_element(samples), 0.1f);

    for (int seed = 1; seed <= 3; ++seed) {
        const game::SoundCache::ClipPtr step = TavernAmbience::MakeWoodStep(seed);
        EXPECT_EQ(step->Name(), "step_wood_" + std::to_string(seed));
        EXPECT_EQ(step->Frames(), 2450u);
    }
}

TEST_F(TavernAmbienceTest, HeadlessServerHasNoAmbienceAndNoEventSoundsWhileTheClientHasBoth) {
    Start({});
    EXPECT_EQ(TavernAmbience::Instance(fixture->Server()), nullptr);
    EXPECT_EQ(fixture->Server().FindRoot("TavernAmbience"), nullptr);
    EXPECT_FALSE(fixture->Server().Service<game::SoundCache>().Holds("event_alert"));
    EXPECT_FALSE(fixture->Server().Service<game::SoundCache>().Holds("step_wood"));

    ASSERT_NE(TavernAmbience::Instance(Client()), nullptr);
    EXPECT_NE(Client().FindRoot("TavernAmbience"), nullptr);
    EXPECT_TRUE(Client().Service<game::SoundCache>().Holds("event_alert"));
    // No assets are passed, so the three variants can only come from clips registered at start-up.
    EXPECT_EQ(Client().Service<game::SoundCache>().Variants("step_wood", nullptr).size(), 3u);
}

TEST_F(TavernAmbienceTest, BeforeLoginTheMusicFadesInAndTheParticlesShowButTheFireIsSilent) {
    Start({{std::string(TavernAmbience::TrackPref), 1}});
    Seconds(0.4);
    EXPECT_EQ(Ambience().LoadedTrack(), 1);
    ASSERT_NE(Music().Clip(), nullptr);
    EXPECT_EQ(Music().Clip()->Name(), "tavern_mystic");
    // 0.4 s at 0.25 per second gives 0.1; the tolerance is just over the 0.005 gained in one tick.
    EXPECT_NEAR(Music().Volume(), 0.1f, 0.006f);  // 0.25 per second
    EXPECT_TRUE(Music().IsPlaying());
    Seconds(0.6);
    EXPECT_FLOAT_EQ(Music().Volume(), 0.15f);  // a song plays at three quarters of 0.2

    ASSERT_NE(Ambience().Fireplace(), nullptr);
    // The origin lies (3.6, 1.15) from the fireplace, the same offset that the rebuilt fireplace
    // shows further down.
    EXPECT_EQ(Ambience().RoomOrigin(), (engine::Vec2{0.0f, 5.1f}));
    ASSERT_NE(Ambience().Particles(), nullptr);
    EXPECT_TRUE(Ambience().Particles()->IsActiveSelf());
    EXPECT_EQ(Ambience().Particles()->ChildCount(),
              std::size_t{TavernAmbience::DustCount + TavernAmbience::EmberCount});
    EXPECT_EQ(Ambience().Fire().Volume(), 0.0f);
    EXPECT_FALSE(Ambience().Fire().IsPlaying());
}

TEST_F(TavernAmbienceTest, ATrackChangeFadesTheOldTrackOutBeforeTheNewOneFadesIn) {
    Start({{std::string(TavernAmbience::TrackPref), 1}});
    Seconds(1.0);
    ASSERT_FLOAT_EQ(Music().Volume(), 0.15f);
    TavernAmbience::SetTrack(Client(), 2);
    // One tick after the change the old clip is still loaded and has only lost 0.6 * 0.02 = 0.012
    // of its volume.
    fixture->Step();
    EXPECT_EQ(Ambience().LoadedTrack(), 1);
    EXPECT_NEAR(Music().Volume(), 0.15f - 0.012f, 1e-4f);  // 0.6 per second
    // Twelve such ticks take 0.15 down to 0.006, the first value under the 0.01 at which the clip
    // is exchanged.
    ASSERT_TRUE(fixture->StepUntil([this] { return Ambience().LoadedTrack() == 2; }, 30));
    EXPECT_LE(Music().Volume(), 0.01f + 0.005f);  // faded below 0.01, then one frame up
    EXPECT_EQ(Music().Clip()->Name(), "tavern_forest");
    const float switched = Music().Volume();
    Seconds(0.2);
    EXPECT_NEAR(Music().Volume(), switched + 0.05f, 1e-3f);
    EXPECT_TRUE(Music().IsPlaying());
}

TEST_F(TavernAmbienceTest, MTogglesTheMusicWithAToastAndIsIgnoredWhileTyping) {
    Start({{std::string(TavernAmbience::TrackPref), 2}});
    Seconds(1.0);
    PressM();
    EXPECT_FALSE(TavernAmbience::MusicOn(Client()));
    const game::UIMessage* toast = game::UIMessage::Instance(Client());
    ASSERT_NE(toast, nullptr);
    EXPECT_TRUE(toast->IsShown());
    EXPECT_EQ(toast->Text(), "Music off (M)");
    EXPECT_EQ(toast->Type(), game::UIMessage::MessageType::Info);
    // The switch is also written to the preferences, so it outlasts the session.
    EXPECT_EQ(game::GameSettings::Store(Client()).GetInt(TavernAmbience::MusicPref, -1), 0);
    Seconds(1.0);
    EXPECT_EQ(Music().Volume(), 0.0f);
    EXPECT_FALSE(Music().IsPlaying());
    // Pausing keeps the position, which the last lines compare with.
    const double pausedAt = Music().Time();

    bool isTyping = true;
    // The flag is captured by reference, so changing it later also changes what the UI manager
    // reports.
    game::UIManager::Instance(Client())->isChatTyping = [&isTyping] { return isTyping; };
    PressM();
    EXPECT_FALSE(TavernAmbience::MusicOn(Client()));
    isTyping = false;
    PressM();
    EXPECT_TRUE(TavernAmbience::MusicOn(Client()));
    EXPECT_EQ(toast->Text(), "Music on (M)");
    Seconds(0.2);
    EXPECT_TRUE(Music().IsPlaying());
    // After 0.2 s a resumed track is a little past the pause, while one restarted from zero would
    // still be behind it.
    EXPECT_GE(Music().Time(), pausedAt);
    EXPECT_LT(Music().Time(), pausedAt + 0.3);  // resumed where it stopped
}

TEST_F(TavernAmbienceTest, DustLeavingRightReentersLeftAndEmbersStartOnePerTick) {
    Start({});
    fixture->Step();
    TavernAmbience& ambience = Ambience();
    ASSERT_NE(ambience.Particles(), nullptr);
    EXPECT_EQ(ambience.LiveEmbers(), 1);  // the first tick came with the fireplace
    for (int tick = 2; tick <= TavernAmbience::EmberCount; ++tick) {
        // A timer at zero makes the next ember due in this step, without waiting out the usual
        // interval.
        ambience.SetEmberTimer(0.0f);
        fixture->Step();
        EXPECT_EQ(ambience.LiveEmbers(), tick);
    }
    // With every ember already alive a further tick starts none, yet the timer is still set again,
    // to at least 0.15 less the tick of 0.02.
    ambience.SetEmberTimer(0.0f);
    fixture->Step();
    EXPECT_EQ(ambience.LiveEmbers(), TavernAmbience::EmberCount);
    EXPECT_GE(ambience.EmberTimer(), 0.15f - 0.02f);

    const engine::Vec2 min =
        ambience.RoomOrigin() + engine::Vec2{TavernAmbience::RoomLocal.xMin, TavernAmbience::RoomLocal.yMin};
    const float maxX = min.x + TavernAmbience::RoomLocal.width;
    // Just 0.01 past the right edge is enough; the speck returns exactly on the left edge, not at
    // the overshoot.
    ambience.SetDustPosition(3, {maxX + 0.01f, min.y + 2.0f});
    fixture->Step();
    EXPECT_EQ(ambience.DustPosition(3).x, min.x);
}

TEST_F(TavernAmbienceTest, ADestroyedFireplaceIsSearchedForAgainAndRebuildsTheParticles) {
    Start({});
    Seconds(1.2);
    ASSERT_NE(Ambience().Fireplace(), nullptr);
    engine::Object* oldParticles = Ambience().Particles();
    // The fireplace goes with its parent area, and one step later the ambience must have let go of
    // it.
    Client().Destroy(*Client().FindRoot("LOBBYarea"));
    fixture->Step();
    EXPECT_EQ(Ambience().Fireplace(), nullptr);

    engine::Object& area = Client().CreateObject("LOBBYarea");
    engine::Object& hearth = Client().CreateObject("tavern_fireplace", &area);
    hearth.SetPosition({10.0f, 0.0f, 0.0f});
    hearth.Add<engine::SpriteRenderer>();
    // The search has to find the fireplace even while it is inactive.
    hearth.SetActive(false);
    ASSERT_TRUE(fixture->StepUntil([this] { return Ambience().Fireplace() != nullptr; }, 60));
    // Hearth (10, 0) plus the offset (3.6, 1.15) gives this origin, so it was worked out anew for
    // the new fireplace.
    EXPECT_EQ(Ambience().RoomOrigin(), (engine::Vec2{13.6f, 1.15f}));
    EXPECT_NE(Ambience().Particles(), oldParticles);
}

TEST_F(TavernAmbienceTest, RendersTheFireplaceWithDustAndEmbers) {
    Start({});
    Seconds(1.0);
    engine::Camera* camera = engine::Camera::Main(Client());
    ASSERT_NE(camera, nullptr);
    const engine::Vec2 hearth = Ambience().Fireplace()->Position().XY();
    camera->GetObject().SetPosition({hearth.x, hearth.y + 0.2f, -10.0f});
    camera->orthographicSize = 1.25f;
    // Canvases are hidden so that the lobby's interface does not cover the fireplace in the
    // picture.
    for (engine::Object* root : Client().Roots()) {
        if (root->Get<engine::ui::Canvas>()) root->SetActive(false);
    }
    for (int i = 0; i < DustNearHearth; ++i) {
        // Spreads the specks from 1.6 left of the hearth to 1.55 right of it, at four repeating
        // heights, so they fall inside the narrow view.
        Ambience().SetDustPosition(
            i, hearth + engine::Vec2{-1.6f + 0.45f * static_cast<float>(i), -0.5f + 0.1f * static_cast<float>(i % 4)});
    }
    Seconds(0.5);
    int embers = 0;
    for (engine::Object* child : Ambience().Particles()->Children()) {
        if (child->Name() == "Ember" && child->IsActiveSelf()) ++embers;
    }
    EXPECT_GT(embers, 0);
    // The picture is not compared with anything; the test asks only that it was saved and prints
    // the path for a person to look at.
    const std::string path = screentest::SaveScreen(*Client().FindService<engine::Renderer>(), "tavern_fireplace_x2");
    ASSERT_FALSE(path.empty());
    std::cout << "tavern: " << path << "\n";
}

/// The lobby with a logged-in local player.
class TavernWithPlayer : public ::testing::Test {
protected:
    // The order matters: the user must exist before the login, and the login supplies the token
    // and session that the client starts with. The final wait is needed because the player object
    // appears only some steps after connecting. If an assertion fails here, the test body is
    // skipped but TearDown still runs.
    void SetUp() override {
        std::filesystem::remove_all(PrefsFolder());
        // Set before the fixture is built, and removed in TearDown so that later tests in this
        // process do not inherit it.
        setenv("QUORVANE_SERVER_KEY", backend.ServerKey().c_str(), 1);
        fixture = std::make_unique<testsupport::GameFixture>(ClientDef({}, backend.BaseUrl()));
        ASSERT_TRUE(fixture->StartServer());
        ASSERT_GT(backend.CreateUser("alice", Password), 0);
        const auto login = testsupport::LoginToBackend(backend.BaseUrl(), "alice", Password);
        ASSERT_TRUE(login);
        ASSERT_TRUE(fixture->StartClient(0, login->token, login->sessionId));
        ASSERT_TRUE(fixture->StepUntil([this] { return Local() != nullptr; }));
    }
    void TearDown() override {
        fixture.reset();
        unsetenv("QUORVANE_SERVER_KEY");
        std::filesystem::remove_all(PrefsFolder());
    }

    engine::World& Client() { return fixture->Client(0); }
    TavernAmbience& Ambience() { return *TavernAmbience::Instance(Client()); }
    // Null until the client has its player, so callers rely on the wait in SetUp.
    const net::NetworkIdentity* Local() { return fixture->ClientManager(0).Client().LocalPlayer(); }
    // Finds the server's own object for the same player by its network id. Tests write to this one
    // and then wait for the change to reach the client.
    game::LobbyPlayer& OnServer() {
        const std::uint32_t id = Local()->NetId();
        return *fixture->ServerManager().Server().FindIdentity(id)->GetObject().Get<game::LobbyPlayer>();
    }
    void Seconds(double seconds) { fixture->Step(static_cast<int>(std::lround(seconds / 0.02))); }

    // Declared before the fixture, so it is destroyed after it and outlives the worlds that talk
    // to it.
    test::BackendFixture backend;
    std::unique_ptr<testsupport::GameFixture> fixture;
};

TEST_F(TavernWithPlayer, AMatchFadesTheMusicOutAndPausesItAndTheLobbyResumesIt) {
    Seconds(1.5);
    engine::audio::AudioSource& music = Ambience().Music();
    ASSERT_NE(music.Clip(), nullptr);
    EXPECT_EQ(Ambience().LoadedTrack(), 0);
    // Track 0 plays at the full 0.2, unlike the songs at 0.15, and reaches it after 0.8 s.
    ASSERT_FLOAT_EQ(music.Volume(), 0.2f);

    // An id of 0 already counts as a match; -1 means none.
    OnServer().currentMatchId = 0;
    ASSERT_TRUE(fixture->StepUntil([this] { return Local()->GetObject().Get<game::LobbyPlayer>()->IsInMatch(); }));
    // Fading 0.2 at 0.6 per second takes a third of a second, so one second is ample.
    Seconds(1.0);
    EXPECT_EQ(music.Volume(), 0.0f);
    EXPECT_FALSE(music.IsPlaying());
    EXPECT_EQ(Ambience().Fire().Volume(), 0.0f);
    EXPECT_FALSE(Ambience().Particles()->IsActiveSelf());
    const double pausedAt = music.Time();
    // More than a second has been played, so a track restarted from zero could not pass the resume
    // check below.
    EXPECT_GT(pausedAt, 1.0);

    OnServer().currentMatchId = -1;
    ASSERT_TRUE(fixture->StepUntil([this] { return !Local()->GetObject().Get<game::LobbyPlayer>()->IsInMatch(); }));
    Seconds(0.2);
    EXPECT_TRUE(music.IsPlaying());
    EXPECT_GE(music.Time(), pausedAt);
    EXPECT_LT(music.Time(), pausedAt + 0.3);
}

TEST_F(TavernWithPlayer, TheFireIsHeardFromTheLocalPlayerAndPansTowardTheHearth) {
    game::GameSettings::Of(Client()).Sfx = 0.5f;
    Seconds(2.0);
    const engine::Vec2 hearth = Ambience().Fireplace()->Position().XY();
    const engine::Vec2 listener = Local()->GetObject().Position().XY();
    // Uses the same function as the ambience, whose numbers are tested above; this test is about
    // feeding it the right distance and volumes.
    const float expected = TavernAmbience::FireLevel((hearth - listener).Length(), 1.0f, 0.5f);
    // Without this, a player out of earshot would let a silent fire pass.
    ASSERT_GT(expected, 0.0f);
    EXPECT_NEAR(Ambience().Fire().Volume(), expected, 1e-4f);
    EXPECT_NEAR(Ambience().Fire().Pan(), TavernAmbience::FirePan(hearth.x, listener.x), 1e-5f);
    EXPECT_TRUE(Ambience().Fire().IsPlaying());
}

}  // namespace
