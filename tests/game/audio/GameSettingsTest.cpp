/*
 * Checks how GameSettings moves volumes and flags between its fields and the preference store.
 * Tests write a file, open a World on it and load, or change the settings and read the file back
 * through a second Preferences object. Since several Worlds can be opened on the same file one
 * after another, a restart of the game can be played through within one test.
 */
#include "engine/core/World.hpp"
#include "engine/prefs/Preferences.hpp"

#include "game/audio/GameSettings.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

using game::GameSettings;

// The folder carries the running test's name, so tests running side by side do not touch each
// other's file.
class GameSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("qv-settings-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        file = folder / "prefs.json";
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    /// A World whose preference store is the test's file.
    std::unique_ptr<engine::World> NewWorld() {
        auto world = std::make_unique<engine::World>();
        world->SetService(std::make_unique<engine::Preferences>(file));
        return world;
    }

    std::filesystem::path folder;
    std::filesystem::path file;
};

TEST_F(GameSettingsTest, StartsWithTheDefaultsAndKeepsThemWhenNothingIsStored) {
    auto world = NewWorld();
    GameSettings& settings = GameSettings::Of(*world);
    settings.Load();
    EXPECT_TRUE(settings.loaded);
    EXPECT_EQ(settings.Master, 1.0f);
    EXPECT_EQ(settings.Music, 1.0f);
    EXPECT_EQ(settings.Sfx, 1.0f);
    EXPECT_TRUE(settings.ScreenShake);
    EXPECT_FALSE(settings.ShowFps);
}

TEST_F(GameSettingsTest, LoadsClampedVolumesAndFlagsThatAreOnOnlyAtExactlyOne) {
    {
        // The inner scope ends this store before the World opens the same file, and Save puts the
        // values on disk first.
        engine::Preferences store(file);
        store.SetFloat("quorvane_vol_master", 1.7f);
        store.SetFloat("quorvane_vol_music", -0.2f);
        store.SetFloat("quorvane_vol_sfx", 0.4f);
        // Screen shake is on by default, so the 2 must actively turn it off: any stored value
        // other than 1 means off.
        store.SetInt("quorvane_screen_shake", 2);
        store.SetInt("quorvane_show_fps", 1);
        ASSERT_TRUE(store.Save());
    }
    auto world = NewWorld();
    GameSettings& settings = GameSettings::Of(*world);
    settings.Load();
    EXPECT_EQ(settings.Master, 1.0f);
    EXPECT_EQ(settings.Music, 0.0f);
    EXPECT_FLOAT_EQ(settings.Sfx, 0.4f);
    EXPECT_FALSE(settings.ScreenShake);
    EXPECT_TRUE(settings.ShowFps);
}

TEST_F(GameSettingsTest, OnlyTheFirstLoadReads) {
    auto world = NewWorld();
    GameSettings& settings = GameSettings::Of(*world);
    settings.Load();
    // The store now differs from the field, yet the second Load must leave Master at 1. Otherwise
    // a repeated call could overwrite volumes changed during play.
    GameSettings::Store(*world).SetFloat("quorvane_vol_master", 0.3f);
    settings.Load();
    EXPECT_EQ(settings.Master, 1.0f);
}

// Values are rounded to tenths with halves going to the even digit: 0.25 is 2.5 tenths and becomes
// 0.2, while 0.75 is 7.5 tenths and becomes 0.8. The result is kept within 0 to 1.
TEST_F(GameSettingsTest, SetVolumeRoundsClampsPicksTheFieldAndSaves) {
    struct Case {
        int index;
        float value;
        float master;
        float music;
        float sfx;
    };
    const Case cases[] = {
        {0, 1.04f, 1.0f, 1.0f, 1.0f},                                 // rounds to 1
        {0, 0.25f, 0.2f, 1.0f, 1.0f},                                 // half to even
        {0, 0.75f, 0.8f, 1.0f, 1.0f},                                 // half to even
        {1, 0.33f, 1.0f, 0.3f, 1.0f}, {2, -0.05f, 1.0f, 1.0f, 0.0f},  // clamped
        {7, 0.3f, 1.0f, 1.0f, 0.3f},                                  // any other index sets Sfx
        {2, 1.6f, 1.0f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        // Each row needs a fresh file and World, because it expects the two volumes it does not
        // set to be at their default of 1.
        std::filesystem::remove_all(folder);
        auto world = NewWorld();
        GameSettings& settings = GameSettings::Of(*world);
        settings.SetVolume(c.index, c.value);
        EXPECT_FLOAT_EQ(settings.Master, c.master) << c.index << " " << c.value;
        EXPECT_FLOAT_EQ(settings.Music, c.music) << c.index << " " << c.value;
        EXPECT_FLOAT_EQ(settings.Sfx, c.sfx) << c.index << " " << c.value;
        // A separate store reads the file, so values that were only changed in memory would not
        // pass. The fallback of -1 is no valid volume and exposes a missing key, and all three
        // keys must be written even though one volume changed.
        engine::Preferences onDisk(file);
        EXPECT_FLOAT_EQ(onDisk.GetFloat("quorvane_vol_master", -1.0f), c.master);
        EXPECT_FLOAT_EQ(onDisk.GetFloat("quorvane_vol_music", -1.0f), c.music);
        EXPECT_FLOAT_EQ(onDisk.GetFloat("quorvane_vol_sfx", -1.0f), c.sfx);
    }
}

TEST_F(GameSettingsTest, GetVolumeReadsMasterMusicAndSfxForEveryOtherIndex) {
    auto world = NewWorld();
    GameSettings& settings = GameSettings::Of(*world);
    settings.Master = 0.1f;
    settings.Music = 0.2f;
    settings.Sfx = 0.3f;
    EXPECT_EQ(settings.GetVolume(0), 0.1f);
    EXPECT_EQ(settings.GetVolume(1), 0.2f);
    EXPECT_EQ(settings.GetVolume(2), 0.3f);
    EXPECT_EQ(settings.GetVolume(5), 0.3f);
    // A negative index falls through to Sfx just like one that is too large.
    EXPECT_EQ(settings.GetVolume(-1), 0.3f);
}

TEST_F(GameSettingsTest, SaveStoresTheFlagsAsOneOrZeroAndALaterWorldLoadsThem) {
    {
        auto world = NewWorld();
        GameSettings& settings = GameSettings::Of(*world);
        // Both flags are set opposite to their defaults, so the later Load cannot pass by simply
        // leaving them alone.
        settings.ScreenShake = false;
        settings.ShowFps = true;
        settings.Save();
    }
    engine::Preferences onDisk(file);
    // The fallback of -1 tells a stored 0 apart from a key that was never written.
    EXPECT_EQ(onDisk.GetInt("quorvane_screen_shake", -1), 0);
    EXPECT_EQ(onDisk.GetInt("quorvane_show_fps", -1), 1);
    auto world = NewWorld();
    GameSettings& settings = GameSettings::Of(*world);
    settings.Load();
    EXPECT_FALSE(settings.ScreenShake);
    EXPECT_TRUE(settings.ShowFps);
}

}  // namespace
