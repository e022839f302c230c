#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Assets;
class Random;
namespace audio {
class AudioClip;
}
}  // namespace engine

namespace game {

/// Every sound name the client has resolved or had registered, with its clip variants. One per
/// World (a service): it exists before the sound player and lives as long as the World.
class SoundCache {
public:
    using ClipPtr = std::shared_ptr<const engine::audio::AudioClip>;
    /// Variants of one name; a synthesiser's array is shared, never copied.
    using ClipArray = std::shared_ptr<const std::vector<ClipPtr>>;

    /// Folder of the sound assets.
    static constexpr std::string_view AssetFolder = "SFX/";
    /// Numbered variants "name_1" .. "name_8" are looked for after the plain name.
    static constexpr int MaxVariants = 8;

    /// Replaces any entry of the name; an absent or empty array is ignored.
    void Register(std::string_view name, ClipArray clips);
    /// The name's variants: the cached entry, else the assets "SFX/name" and "SFX/name_1" on
    /// (a gap ends the series), stored even when empty so that each name is loaded and warned
    /// about once. `assets` may be null (nothing loads).
    [[nodiscard]] const std::vector<ClipPtr>& Variants(std::string_view name, engine::Assets* assets);
    /// One variant chosen uniformly, or null when the name has none.
    [[nodiscard]] ClipPtr Clip(std::string_view name, engine::Assets* assets, engine::Random& random);
    [[nodiscard]] bool Holds(std::string_view name) const { return entries.contains(name); }

    /// A WAV or Ogg Vorbis sound asset by path without extension; null when missing or unreadable.
    [[nodiscard]] static ClipPtr LoadAsset(engine::Assets& assets, std::string_view path);

private:
    [[nodiscard]] static ClipArray Resolve(std::string_view name, engine::Assets* assets);

    std::map<std::string, ClipArray, std::less<>> entries;
};

}  // namespace game
