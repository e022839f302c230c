#pragma once

#include "engine/core/Component.hpp"
#include "engine/math/Vector.hpp"

#include "game/audio/Footsteps.hpp"
#include "game/audio/SoundCache.hpp"
#include "game/model/ItemTypes.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace engine {
class World;
namespace audio {
class SourcePool;
}
}  // namespace engine

namespace game {

/// Plays every short sound of the client by name from sixteen pooled, non-spatial sources,
/// optionally heard from the main camera, and the local player's footsteps. One per client
/// World, on the object "GameAudio" that survives scene loads; a headless World has none and
/// every play request there returns at once.
class GameAudio final : public engine::Component {
public:
    static constexpr int PoolSize = 16;
    /// World units from the camera at and beyond which a positional sound is not played.
    static constexpr float HearDistance = 13.0f;
    static constexpr float StepInterval = Footsteps::StepInterval;
    /// Requests at or below this volume are dropped before they reach the pool.
    static constexpr float SilentVolume = 0.001f;
    static constexpr float MaxPan = 0.6f;
    static constexpr float PanDistance = 10.0f;

    /// Reads the local player each frame for the footsteps; empty without one.
    using StepProbe = std::function<std::optional<StepSubject>(engine::World&)>;

    /// Start-up hook: loads the settings (also on a headless World), then makes the player.
    static void Boot(engine::World& world);
    /// The World's player, made on the first call; null when headless.
    static GameAudio* Get(engine::World& world);
    /// The player if one was made, without making it.
    [[nodiscard]] static GameAudio* Instance(const engine::World& world);

    static void Play(engine::World& world, std::string_view name, float volume, float pitchVariance);
    static void PlayAt(engine::World& world, std::string_view name, engine::Vec3 position, float volume,
                       float pitchVariance);
    static void PlayPickup(engine::World& world, ItemRarity rarity);
    /// Works with or without the player; see SoundCache::Register.
    static void Register(engine::World& world, std::string_view name, SoundCache::ClipArray clips);
    [[nodiscard]] static SoundCache::ClipPtr Clip(engine::World& world, std::string_view name);
    [[nodiscard]] static float MasterVolume(engine::World& world);

    /// Replaces how the footsteps find the local player (by default the network client's).
    void SetStepProbe(StepProbe probe) { stepProbe = std::move(probe); }

    [[nodiscard]] engine::audio::SourcePool& Pool() { return *pool; }
    /// Index of the source that plays the next sound.
    [[nodiscard]] int Next() const { return next; }

    GameAudio();
    ~GameAudio() override;
    void Awake() override;
    void Update() override;

private:
    void PlayInternal(std::string_view name, float volume, float pitchVariance, float pan);

    std::unique_ptr<engine::audio::SourcePool> pool;
    int next = 0;
    Footsteps footsteps;
    StepProbe stepProbe;
};

}  // namespace game
