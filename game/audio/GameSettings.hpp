#pragma once

#include <filesystem>
#include <string_view>

namespace engine {
class Preferences;
class World;
}  // namespace engine

namespace game {

/// The user's audio and comfort settings, read by every part of the client and kept in the
/// World's preference store. One per World (a service); Load reads the store once per World.
class GameSettings {
public:
    static constexpr std::string_view KeyMaster = "quorvane_vol_master";
    static constexpr std::string_view KeyMusic = "quorvane_vol_music";
    static constexpr std::string_view KeySfx = "quorvane_vol_sfx";
    static constexpr std::string_view KeyShake = "quorvane_screen_shake";
    static constexpr std::string_view KeyFps = "quorvane_show_fps";
    /// The preference file inside the user's data folder.
    static constexpr std::string_view PreferencesFileName = "prefs.json";

    explicit GameSettings(engine::Preferences& store);

    /// The World's settings, made on first use over the World's preference store.
    [[nodiscard]] static GameSettings& Of(engine::World& world);
    /// The World's preference store; made on first use from the user's data folder.
    [[nodiscard]] static engine::Preferences& Store(engine::World& world);

    /// Reads the five settings, once: later calls do nothing.
    void Load();
    /// Writes the five settings and flushes the store to disk; a failed write is only logged.
    void Save();
    /// 0 gives Master, 1 Music, any other index Sfx.
    [[nodiscard]] float GetVolume(int index) const;
    /// Rounds to tenths (halves to even), clamps to 0..1, stores in the field the index selects, saves.
    void SetVolume(int index, float value);

    float Master = 1.0f;
    float Music = 1.0f;
    float Sfx = 1.0f;
    bool ScreenShake = true;
    bool ShowFps = false;
    bool loaded = false;

private:
    [[nodiscard]] float& VolumeField(int index);

    engine::Preferences& store;
};

}  // namespace game
