#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/Sprite.hpp"

#include "game/audio/SoundCache.hpp"

#include <array>
#include <memory>
#include <string_view>

namespace engine {
class World;
class SpriteRenderer;
namespace audio {
class AudioSource;
}
}  // namespace engine

namespace game {

/// The lobby's atmosphere and the owner of the player's music switch. Outside a match it plays one
/// of three lobby tracks, switched on and off with M and both choices kept in the preferences; near
/// the tavern's fireplace it plays a crackle that swells and pans as the player comes closer, and
/// shows dust motes and rising embers in the room. It also registers the wooden footsteps. One per
/// client World, on the object "TavernAmbience" that survives scene loads; a headless World has none.
class TavernAmbience final : public engine::Component {
public:
    struct Room {
        float xMin;
        float yMin;
        float width;
        float height;
    };

    static constexpr int PixelsPerUnit = 32;
    static constexpr engine::Vec2 FireLocal{-3.6f, -1.15f};
    static constexpr Room RoomLocal{-5.2f, -9.4f, 10.4f, 8.6f};
    static constexpr int DustCount = 24;
    static constexpr int EmberCount = 18;
    static constexpr std::string_view MusicPref = "quorvane_music_on";
    static constexpr std::string_view TrackPref = "quorvane_tavern_track";
    static constexpr float MusicVolume = 0.2f;
    static constexpr float FireVolume = 0.45f;
    static constexpr std::array<std::string_view, 3> TrackNames{"Tavern Tune", "The Hooded Stranger", "Mossy Mug Jig"};
    static constexpr std::size_t FireLoopSamples = 130095;
    /// Listeners closer than this to the room's centre see the particles.
    static constexpr float ParticleDistance = 14.0f;

    /// Start-up hook: makes the component once; nothing when headless.
    static void Boot(engine::World& world);
    [[nodiscard]] static TavernAmbience* Instance(const engine::World& world);
    /// The World's music switch (on until the component has read the preferences).
    [[nodiscard]] static bool MusicOn(const engine::World& world);
    [[nodiscard]] static int Track(const engine::World& world);
    /// Wraps any integer into 0..2, stores it and saves the preferences.
    static void SetTrack(engine::World& world, int index);
    /// 2 the jig, 1 the stranger, anything else the asset "Music/tavern_music" (null when missing).
    [[nodiscard]] static SoundCache::ClipPtr ClipFor(engine::World& world, int index);
    /// A new 5.9 s looping crackle "fire_crackle" on every call.
    [[nodiscard]] static SoundCache::ClipPtr MakeFireLoop();
    [[nodiscard]] static SoundCache::ClipPtr MakeWoodStep(int seed);
    /// The fire's target level: closeness² × FireVolume × master × sfx, closeness falling to 0 at 9 units.
    [[nodiscard]] static float FireLevel(float distance, float master, float sfx);
    /// The fire's pan toward the fireplace: ±0.7 at 4.2 units to the side.
    [[nodiscard]] static float FirePan(float fireplaceX, float listenerX);
    /// To the nearest 1/32 unit, halves to even.
    [[nodiscard]] static engine::Vec3 Snap(engine::Vec2 point);

    TavernAmbience();
    ~TavernAmbience() override;
    void Awake() override;
    void Update() override;

    [[nodiscard]] engine::audio::AudioSource& Music() { return *music; }
    [[nodiscard]] engine::audio::AudioSource& Fire() { return *fire; }
    [[nodiscard]] engine::Object* Fireplace() const;
    [[nodiscard]] engine::Object* Particles() const { return root.Get(); }
    [[nodiscard]] engine::Vec2 RoomOrigin() const { return roomOrigin; }
    [[nodiscard]] int LoadedTrack() const { return loadedTrack; }
    [[nodiscard]] engine::Vec2 DustPosition(int index) const { return dustPos[static_cast<std::size_t>(index)]; }
    void SetDustPosition(int index, engine::Vec2 position) { dustPos[static_cast<std::size_t>(index)] = position; }
    [[nodiscard]] int LiveEmbers() const;
    /// Seconds to the next ember; setting it lets a caller time the next start.
    [[nodiscard]] float EmberTimer() const { return emberTimer; }
    void SetEmberTimer(float seconds) { emberTimer = seconds; }

private:
    void HandleMusicKey();
    void UpdateMusic(bool outsideMatch);
    void FindTavern();
    void UpdateFireSound(bool audible, engine::Vec2 listener);
    void UpdateDust();
    void UpdateEmbers();
    void BuildParticles();
    engine::SpriteRenderer& NewPixel(std::string_view name, int order);
    engine::Vec2 RandomInRoom();
    [[nodiscard]] engine::Vec2 FirePosition() const;

    engine::Handle<engine::SpriteRenderer> fireplace;
    engine::Vec2 roomOrigin;
    float searchTimer = 0.0f;
    engine::Handle<engine::Object> root;
    engine::SpritePtr pixel;
    std::array<engine::Handle<engine::SpriteRenderer>, DustCount> dust;
    std::array<engine::Vec2, DustCount> dustPos{};
    std::array<engine::Vec2, DustCount> dustVel{};
    std::array<float, DustCount> dustPhase{};
    std::array<engine::Handle<engine::SpriteRenderer>, EmberCount> embers;
    std::array<engine::Vec2, EmberCount> emberPos{};
    std::array<engine::Vec2, EmberCount> emberVel{};
    std::array<float, EmberCount> emberAge{};
    std::array<float, EmberCount> emberLife{};
    float emberTimer = 0.0f;
    std::unique_ptr<engine::audio::AudioSource> music;
    std::unique_ptr<engine::audio::AudioSource> fire;
    int loadedTrack = -1;
};

}  // namespace game
