/*
 * Turns a sound name into clips and remembers the answer. Clip picks from Variants, which consults
 * the map first and falls back to Resolve; Resolve gathers the plain and numbered assets through
 * LoadAsset. Clips handed to Register sit in the same map, so a registered name is served without
 * touching the assets.
 */
#include "game/audio/SoundCache.hpp"

#include "engine/assets/Assets.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/log/Log.hpp"
#include "engine/math/Random.hpp"

#include <fmt/format.h>

#include <cstring>
#include <span>

namespace game {

namespace {

bool StartsWith(std::span<const std::byte> bytes, const char* magic) {
    // The size test comes first so that a file shorter than the magic is rejected before memcmp
    // reads its bytes.
    const std::size_t length = std::strlen(magic);
    return bytes.size() >= length && std::memcmp(bytes.data(), magic, length) == 0;
}

}  // namespace

void SoundCache::Register(std::string_view name, ClipArray clips) {
    if (!clips || clips->empty()) return;
    entries.insert_or_assign(std::string(name), std::move(clips));
}

const std::vector<SoundCache::ClipPtr>& SoundCache::Variants(std::string_view name, engine::Assets* assets) {
    auto found = entries.find(name);
    // The returned reference points into the stored array, so a caller should not keep it across a
    // Register of the same name, which may release that array.
    if (found == entries.end()) found = entries.emplace(std::string(name), Resolve(name, assets)).first;
    return *found->second;
}

SoundCache::ClipPtr SoundCache::Clip(std::string_view name, engine::Assets* assets, engine::Random& random) {
    const std::vector<ClipPtr>& variants = Variants(name, assets);
    if (variants.empty()) return nullptr;
    return variants[static_cast<std::size_t>(random.RangeExclusive(0, static_cast<int>(variants.size())))];
}

SoundCache::ClipPtr SoundCache::LoadAsset(engine::Assets& assets, std::string_view path) {
    const std::string clipName(path);
    return assets.Load<engine::audio::AudioClip>(
        path,
        [&clipName](std::span<const std::byte> bytes) -> ClipPtr {
            // The leading bytes decide the decoder, not the extension, so a misnamed file still
            // loads.
            if (StartsWith(bytes, "OggS")) return engine::audio::AudioClip::FromOggMemory(bytes, clipName);
            if (StartsWith(bytes, "RIFF")) return engine::audio::AudioClip::FromWavMemory(bytes, clipName);
            engine::log::Warn("GameAudio", "sound asset is neither WAV nor Ogg path={}", clipName);
            return nullptr;
        },
        {".wav", ".ogg"});
}

SoundCache::ClipArray SoundCache::Resolve(std::string_view name, engine::Assets* assets) {
    auto clips = std::make_shared<std::vector<ClipPtr>>();
    if (assets) {
        const std::string path = std::string(AssetFolder) + std::string(name);
        if (ClipPtr plain = LoadAsset(*assets, path)) clips->push_back(std::move(plain));
        for (int i = 1; i <= MaxVariants; ++i) {
            ClipPtr variant = LoadAsset(*assets, fmt::format("{}_{}", path, i));
            // With "hit", "hit_1" and "hit_3" present, the search stops at the absent "hit_2" and
            // yields two clips. A missing plain asset does not stop the numbered ones.
            if (!variant) break;
            clips->push_back(std::move(variant));
        }
    }
    if (clips->empty()) engine::log::Warn("GameAudio", "[GameAudio] Sound fehlt: Resources/SFX/{}", name);
    return clips;
}

}  // namespace game
