/*
 * Holds five user settings in memory and copies them to and from the World's preference store. Of
 * and Store each create their service on first request. The settings keep only a reference to the
 * store, so the store must outlive them, and a change through SetVolume is saved at once.
 */
#include "game/audio/GameSettings.hpp"

#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/prefs/Preferences.hpp"

#include <memory>

namespace game {

GameSettings::GameSettings(engine::Preferences& store) : store(store) {}

GameSettings& GameSettings::Of(engine::World& world) {
    if (GameSettings* existing = world.FindService<GameSettings>()) return *existing;
    return world.SetService(std::make_unique<GameSettings>(Store(world)));
}

engine::Preferences& GameSettings::Store(engine::World& world) {
    if (engine::Preferences* existing = world.FindService<engine::Preferences>()) return *existing;
    return world.SetService(
        std::make_unique<engine::Preferences>(engine::Preferences::DefaultDataFolder() / PreferencesFileName));
}

void GameSettings::Load() {
    if (loaded) return;
    // Set before reading, so later calls cannot overwrite values changed in memory.
    loaded = true;
    Master = engine::math::Clamp01(store.GetFloat(KeyMaster, 1.0f));
    Music = engine::math::Clamp01(store.GetFloat(KeyMusic, 1.0f));
    Sfx = engine::math::Clamp01(store.GetFloat(KeySfx, 1.0f));
    // A stored number other than 1 reads as off.
    ScreenShake = store.GetInt(KeyShake, 1) == 1;
    ShowFps = store.GetInt(KeyFps, 0) == 1;
}

void GameSettings::Save() {
    store.SetFloat(KeyMaster, Master);
    store.SetFloat(KeyMusic, Music);
    store.SetFloat(KeySfx, Sfx);
    store.SetInt(KeyShake, ScreenShake ? 1 : 0);
    store.SetInt(KeyFps, ShowFps ? 1 : 0);
    if (!store.Save()) engine::log::Warn("GameSettings", "settings not saved path={}", store.File().string());
}

float GameSettings::GetVolume(int index) const {
    if (index == 0) return Master;
    if (index == 1) return Music;
    return Sfx;
}

void GameSettings::SetVolume(int index, float value) {
    // Rounding comes before the clamp: 0.47 becomes 4.7, then 5, then 0.5, while 1.26 gives 1.3
    // and is cut to 1.
    const float rounded = engine::math::Round(value * 10.0f) / 10.0f;
    VolumeField(index) = engine::math::Clamp01(rounded);
    Save();
}

float& GameSettings::VolumeField(int index) {
    if (index == 0) return Master;
    if (index == 1) return Music;
    return Sfx;
}

}  // namespace game
