/*
 * Drives GameAudio through its static calls and reads the outcome from the sources of its pool. A
 * play request looks up a registered clip, works out volume, pitch and pan, and takes the next
 * source in turn, so the tests read Next before a call to know which source to inspect. Master and
 * Sfx from GameSettings scale the volume, which is why the fixture installs an empty preference
 * store before the player is first created. Separate tests cover a World without graphics and the
 * SoundHelper component.
 */
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioMixer.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/audio/SourcePool.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/prefs/Preferences.hpp"
#include "engine/render/Camera.hpp"

#include "game/audio/AudioOutput.hpp"
#include "game/audio/GameAudio.hpp"
#include "game/audio/GameSettings.hpp"
#include "game/audio/SoundHelper.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using game::GameAudio;
using game::SoundCache;

// One second of constant 0.1, long enough that a source is still playing when a test looks at it.
SoundCache::ClipPtr LongClip(const std::string& name) {
    return engine::audio::AudioClip::FromSamples(std::vector<float>(22050, 0.1f), 1, 22050, name);
}

// Each test gets its own World and starts with no preference file, so the volumes stay at their
// defaults unless the test changes them.
class GameAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        prefsFile = std::filesystem::temp_directory_path() / "qv-gameaudio-test" / "prefs.json";
        std::filesystem::remove_all(prefsFile.parent_path());
        // The store must be in place before the first GameAudio call, since that call also loads
        // the settings.
        world.SetService(std::make_unique<engine::Preferences>(prefsFile));
    }
    void TearDown() override { std::filesystem::remove_all(prefsFile.parent_path()); }

    // The bank holds a single clip, so there is no choice among variants and a test can compare
    // the source's clip with the returned pointer.
    SoundCache::ClipPtr Registered(const std::string& name) {
        auto clip = LongClip(name);
        GameAudio::Register(world, name, std::make_shared<const std::vector<SoundCache::ClipPtr>>(1, clip));
        return clip;
    }

    // Only usable in a World with graphics, because Get returns null in a headless one.
    engine::audio::AudioSource& Source(int index) { return GameAudio::Get(world)->Pool().At(index); }

    // PlayAt measures from this camera; the tag marks it as the main one. Without this call a test
    // has no listener position.
    void AddCamera(engine::Vec3 position) {
        engine::Object& object = world.CreateObject("Main Camera");
        object.SetTag("MainCamera");
        object.SetPosition(position);
        object.Add<engine::Camera>();
    }

    std::filesystem::path prefsFile;
    engine::World world;
};

TEST_F(GameAudioTest, BootMakesOnePersistentPlayerWithSixteenIdleSources) {
    GameAudio::Boot(world);
    GameAudio* audio = GameAudio::Instance(world);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->GetObject().Name(), "GameAudio");
    // Get after Boot must hand back the player that exists, not make a second one.
    EXPECT_EQ(GameAudio::Get(world), audio);
    ASSERT_EQ(audio->Pool().Size(), GameAudio::PoolSize);
    for (int i = 0; i < GameAudio::PoolSize; ++i) EXPECT_FALSE(audio->Pool().At(i).IsPlaying());
    EXPECT_TRUE(game::GameSettings::Of(world).loaded);
}

// No time passes between the plays, so all sixteen sources are still busy at the seventeenth. The
// pool goes round in order: play 17 has index 16, which wraps to source 0, and Next then points at
// 1.
TEST_F(GameAudioTest, TheSeventeenthPlayInAFrameCutsTheFirst) {
    GameAudio::Get(world);
    std::vector<SoundCache::ClipPtr> clips;
    // Each name has its own clip, so the clip found on a source tells which play landed there.
    for (int i = 0; i < 17; ++i) clips.push_back(Registered("s" + std::to_string(i)));
    for (int i = 0; i < 17; ++i) GameAudio::Play(world, "s" + std::to_string(i), 1.0f, 0.0f);
    EXPECT_EQ(Source(0).Clip(), clips[16]);
    EXPECT_TRUE(Source(0).IsPlaying());
    for (int i = 1; i < 16; ++i) EXPECT_EQ(Source(i).Clip(), clips[static_cast<std::size_t>(i)]);
    EXPECT_EQ(GameAudio::Get(world)->Next(), 1);
}

TEST_F(GameAudioTest, VolumeIsTheCallersTimesMasterTimesSfxClamped) {
    GameAudio::Get(world);
    Registered("hit");
    game::GameSettings& settings = game::GameSettings::Of(world);
    settings.Master = 0.5f;
    settings.Sfx = 0.5f;
    // The clamp belongs after the multiplication. Cutting the caller's 2.0 to 1 first would give
    // 0.25 here, the same as the next play, instead of 0.5.
    GameAudio::Play(world, "hit", 2.0f, 0.0f);
    GameAudio::Play(world, "hit", 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(Source(0).Volume(), 0.5f);  // 0.5 × 2 × 0.5
    EXPECT_FLOAT_EQ(Source(1).Volume(), 0.25f);
    // Settings are read at the moment of each play, so the change counts for the next request: 3 ×
    // 1 × 1 is cut to 1.
    settings.Master = 1.0f;
    settings.Sfx = 1.0f;
    GameAudio::Play(world, "hit", 3.0f, 0.0f);
    EXPECT_FLOAT_EQ(Source(2).Volume(), 1.0f);
    EXPECT_FLOAT_EQ(Source(2).Pitch(), 1.0f);
    EXPECT_FLOAT_EQ(Source(2).Pan(), 0.0f);
}

TEST_F(GameAudioTest, SilentRequestsAndUnknownNamesLeaveThePoolAlone) {
    GameAudio::Get(world);
    Registered("hit");
    // A volume of 0.001 counts as silent. Neither request may take a source, as that could cut off
    // a sound still playing.
    GameAudio::Play(world, "hit", 0.001f, 0.0f);
    GameAudio::Play(world, "not_a_sound", 1.0f, 0.0f);
    EXPECT_EQ(GameAudio::Get(world)->Next(), 0);
    EXPECT_FALSE(Source(0).IsPlaying());
}

TEST_F(GameAudioTest, PitchSpreadsWithinTheVariance) {
    GameAudio::Get(world);
    Registered("swing");
    // Both start outside the allowed range, so the first pitch replaces them.
    float low = 2.0f;
    float high = 0.0f;
    // If the pitches are spread evenly, the chance that 64 of them all miss one outer quarter is
    // about one in a hundred million, so the two inner bounds are practically stable.
    for (int i = 0; i < 64; ++i) {
        // Play moves Next on, so the index has to be read beforehand.
        const int index = GameAudio::Get(world)->Next();
        GameAudio::Play(world, "swing", 1.0f, 0.1f);
        low = std::min(low, Source(index).Pitch());
        high = std::max(high, Source(index).Pitch());
    }
    EXPECT_GE(low, 0.9f);
    EXPECT_LE(high, 1.1f);
    EXPECT_LT(low, 0.95f);
    EXPECT_GT(high, 1.05f);
}

// Volume is (1 - distance / 13)² and pan is the x offset / 10, limited to ±0.6. At 3 units to the
// left that gives (10 / 13)² = 0.5917 and -0.3; at 6.5 to the right the pan would be 0.65 and is
// cut. Height counts towards the distance but not the pan.
TEST_F(GameAudioTest, PlayAtFadesWithTheSquareOfTheDistanceAndPansWithTheOffset) {
    GameAudio::Get(world);
    Registered("hit");
    AddCamera({10.0f, 5.0f, -10.0f});
    struct Case {
        engine::Vec3 position;
        float volume;
        float pan;
    };
    const Case cases[] = {
        {{16.5f, 5.0f, 0.0f}, 0.25f, 0.6f},      // 6.5 to the right: a quarter, pan clamped
        {{7.0f, 5.0f, 3.0f}, 0.591716f, -0.3f},  // 3 to the left; depth ignored
        {{10.0f, 9.0f, 0.0f}, 0.479290f, 0.0f},  // 4 above
    };
    for (const Case& c : cases) {
        const int index = GameAudio::Get(world)->Next();
        GameAudio::PlayAt(world, "hit", c.position, 1.0f, 0.0f);
        EXPECT_NEAR(Source(index).Volume(), c.volume, 1e-5f);
        EXPECT_NEAR(Source(index).Pan(), c.pan, 1e-6f);
    }
    // At 13 units the volume reaches 0, so from there on a request is dropped and takes no source.
    const int before = GameAudio::Get(world)->Next();
    GameAudio::PlayAt(world, "hit", {23.0f, 5.0f, 0.0f}, 1.0f, 0.0f);  // exactly 13 away
    GameAudio::PlayAt(world, "hit", {10.0f, -20.0f, 0.0f}, 1.0f, 0.0f);
    EXPECT_EQ(GameAudio::Get(world)->Next(), before);
}

TEST_F(GameAudioTest, PlayAtWithoutACameraPlaysLikePlay) {
    GameAudio::Get(world);
    Registered("hit");
    // With no listener there is no distance to fade by: even 100 units away, volume and pan stay
    // those of a plain Play.
    GameAudio::PlayAt(world, "hit", {100.0f, 0.0f, 0.0f}, 0.7f, 0.0f);
    EXPECT_FLOAT_EQ(Source(0).Volume(), 0.7f);
    EXPECT_FLOAT_EQ(Source(0).Pan(), 0.0f);
}

TEST_F(GameAudioTest, PickupSoundsFollowTheRarity) {
    GameAudio::Get(world);
    struct Case {
        game::ItemRarity rarity;
        const char* name;
        float volume;
    };
    const Case cases[] = {
        {game::ItemRarity::Common, "pickup_common", 0.45f},      {game::ItemRarity::Uncommon, "pickup_common", 0.45f},
        {game::ItemRarity::Rare, "pickup_rare", 0.6f},           {game::ItemRarity::Epic, "pickup_epic", 0.7f},
        {game::ItemRarity::Legendary, "pickup_legendary", 0.8f},
    };
    for (const Case& c : cases) {
        // Common and Uncommon share a name, so the second row registers it again, and the new clip
        // must replace the old one.
        const auto clip = Registered(c.name);
        const int index = GameAudio::Get(world)->Next();
        GameAudio::PlayPickup(world, c.rarity);
        EXPECT_EQ(Source(index).Clip(), clip) << c.name;
        EXPECT_FLOAT_EQ(Source(index).Volume(), c.volume) << c.name;
    }
    // Only the two highest rarities are held to an exact pitch; the others are not checked for it.
    for (const game::ItemRarity exact : {game::ItemRarity::Epic, game::ItemRarity::Legendary}) {
        const int index = GameAudio::Get(world)->Next();
        GameAudio::PlayPickup(world, exact);
        EXPECT_FLOAT_EQ(Source(index).Pitch(), 1.0f);
    }
}

TEST_F(GameAudioTest, FootstepsPlayThroughTheProbe) {
    GameAudio* audio = GameAudio::Get(world);
    const auto wood = Registered("step_wood");
    engine::Vec3 position{0.0f, 0.0f, 0.0f};
    // The probe captures the position by reference, so each World step sees where the walker is at
    // that moment.
    audio->SetStepProbe([&position](engine::World&) {
        return std::optional<game::StepSubject>(game::StepSubject{position, true, false, std::nullopt});
    });
    // The walk starts at the origin with the step timer at 0, so the first move steps at once.
    // Twelve frames are 0.24 s, less than the 0.3 s between steps, so only source 0 is used.
    for (int frame = 0; frame < 12; ++frame) {
        position.x += 0.05f;
        world.Step(0.02);
    }
    EXPECT_EQ(Source(0).Clip(), wood);
    EXPECT_FLOAT_EQ(Source(0).Volume(), 0.3f);
}

// Stands outside the fixture and uses its own folder, which it clears itself. The play calls must
// return quietly although there is no player, while Boot still loads the settings.
TEST(GameAudioHeadless, NothingIsMadeOrPlayedButTheSettingsLoad) {
    const auto prefsFile = std::filesystem::temp_directory_path() / "qv-gameaudio-headless" / "prefs.json";
    std::filesystem::remove_all(prefsFile.parent_path());
    engine::World world;
    world.app.isBatchMode = true;
    world.app.isNoGraphics = true;
    world.SetService(std::make_unique<engine::Preferences>(prefsFile));
    GameAudio::Boot(world);
    GameAudio::Play(world, "hit", 1.0f, 0.0f);
    GameAudio::PlayAt(world, "hit", {}, 1.0f, 0.0f);
    GameAudio::PlayPickup(world, game::ItemRarity::Epic);
    EXPECT_EQ(GameAudio::Get(world), nullptr);
    EXPECT_EQ(world.Find("GameAudio"), nullptr);
    EXPECT_TRUE(game::GameSettings::Of(world).loaded);
    std::filesystem::remove_all(prefsFile.parent_path());
}

}  // namespace

namespace {

TEST(SoundHelper, PlaysOneOfItsClipsAndNothingWithAnEmptyList) {
    engine::World world;
    auto& helper = world.CreateObject("Helper").Add<game::SoundHelper>();
    const auto& mixer = game::AudioOutput::Of(world).Mixer();
    // An empty list must be caught before a clip is picked from it.
    helper.PlayerClip();
    EXPECT_EQ(mixer.ActiveVoices(), 0);
    helper.clips = {LongClip("a"), LongClip("b")};
    helper.PlayerClip();
    // Which of the two clips is picked is left open, so only the number of voices is checked.
    EXPECT_EQ(mixer.ActiveVoices(), 1);
}

}  // namespace
