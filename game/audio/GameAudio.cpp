/*
 * Plays named sounds for a World through a fixed pool of sources, and drives the local player's
 * footsteps each frame. Boot loads the settings, registers the built-in sounds and creates the one
 * GameAudio object, which is found again through a handle held in a World service. Play, PlayAt
 * and the footsteps all end in PlayInternal, which looks up a clip, takes the next source and
 * applies the volume settings. Play and PlayAt never create the object, so without one, as in a
 * headless World, they do nothing.
 */
#include "game/audio/GameAudio.hpp"

#include "engine/assets/Assets.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/audio/SourcePool.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/render/Camera.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"

#include "game/audio/AudioOutput.hpp"
#include "game/audio/BuiltinSounds.hpp"
#include "game/audio/GameSettings.hpp"
#include "game/data/GameAssets.hpp"
#include "game/lobby/LobbyPlayer.hpp"

#include <cmath>

namespace game {

namespace {

/// Where the World keeps its one player.
struct GameAudioInstance {
    engine::Handle<GameAudio> audio;
};

struct PickupSound {
    std::string_view name;
    float volume;
    float pitchVariance;
};

/// The client's local player as the footsteps see it; Health joins when the combat module has it.
std::optional<StepSubject> LocalPlayerSubject(engine::World& world) {
    auto* network = world.FindService<net::NetworkContext>();
    if (!network || !network->IsClientActive()) return std::nullopt;
    const net::NetworkIdentity* local = network->Client().LocalPlayer();
    if (!local) return std::nullopt;
    const engine::Object& object = local->GetObject();
    // Without a LobbyPlayer the subject still carries a position, so Footsteps keeps tracking
    // movement but plays nothing.
    const LobbyPlayer* record = object.Get<LobbyPlayer>();
    return StepSubject{object.Position(), record != nullptr, record && record->IsInMatch(), std::nullopt};
}

// Rarer items sound louder and vary less in pitch; Epic and Legendary always play at their exact
// pitch. Any other rarity falls back to the common sound.
PickupSound PickupSoundOf(ItemRarity rarity) {
    switch (rarity) {
        case ItemRarity::Rare:
            return {"pickup_rare", 0.6f, 0.03f};
        case ItemRarity::Epic:
            return {"pickup_epic", 0.7f, 0.0f};
        case ItemRarity::Legendary:
            return {"pickup_legendary", 0.8f, 0.0f};
        default:
            return {"pickup_common", 0.45f, 0.08f};
    }
}

}  // namespace

GameAudio::GameAudio() = default;
// Defined here, where SourcePool is a complete type, as deleting the pool requires.
GameAudio::~GameAudio() = default;

void GameAudio::Boot(engine::World& world) {
    // Comes before the headless test, so settings are loaded in every World.
    GameSettings::Of(world).Load();
    if (world.app.IsHeadless()) return;
    BuiltinSounds::Register(world);
    Get(world);
}

// Finds or creates the player. If the stored handle no longer yields an object, a new one is made
// and the handle replaced.
GameAudio* GameAudio::Get(engine::World& world) {
    if (world.app.IsHeadless()) return nullptr;
    if (GameAudio* existing = Instance(world)) return existing;
    engine::Object& object = world.CreateObject("GameAudio");
    // Marks the object as persistent so that it is not tied to one scene's lifetime.
    world.SetPersistent(object);
    GameAudio& audio = object.Add<GameAudio>();
    world.Service<GameAudioInstance>().audio = audio;
    return &audio;
}

GameAudio* GameAudio::Instance(const engine::World& world) {
    const auto* instance = world.FindService<GameAudioInstance>();
    return instance ? instance->audio.Get() : nullptr;
}

void GameAudio::Play(engine::World& world, std::string_view name, float volume, float pitchVariance) {
    if (GameAudio* audio = Instance(world)) audio->PlayInternal(name, volume, pitchVariance, 0.0f);
}

void GameAudio::PlayAt(engine::World& world, std::string_view name, engine::Vec3 position, float volume,
                       float pitchVariance) {
    GameAudio* audio = Instance(world);
    if (!audio) return;
    const engine::Camera* camera = engine::Camera::Main(world);
    // With no camera there is no listening point, so the sound plays centred at its given volume.
    if (!camera) {
        audio->PlayInternal(name, volume, pitchVariance, 0.0f);
        return;
    }
    const engine::Vec3 listener = camera->GetObject().Position();
    const float dx = position.x - listener.x;
    const float dy = position.y - listener.y;
    // Distance ignores z, so depth affects neither loudness nor panning.
    const float distance = std::sqrt(dx * dx + dy * dy);
    if (distance >= HearDistance) return;
    const float closeness = 1.0f - distance / HearDistance;
    const float pan = engine::math::Clamp(dx / PanDistance, -MaxPan, MaxPan);
    // Squaring makes the sound fade faster than linearly: at half of HearDistance a quarter of the
    // volume is left.
    audio->PlayInternal(name, volume * closeness * closeness, pitchVariance, pan);
}

void GameAudio::PlayPickup(engine::World& world, ItemRarity rarity) {
    const PickupSound sound = PickupSoundOf(rarity);
    Play(world, sound.name, sound.volume, sound.pitchVariance);
}

void GameAudio::Register(engine::World& world, std::string_view name, SoundCache::ClipArray clips) {
    world.Service<SoundCache>().Register(name, std::move(clips));
}

SoundCache::ClipPtr GameAudio::Clip(engine::World& world, std::string_view name) {
    return world.Service<SoundCache>().Clip(name, &GameAssets::Of(world), world.random);
}

float GameAudio::MasterVolume(engine::World& world) { return GameSettings::Of(world).Master; }

void GameAudio::Awake() {
    // The pool size must stay PoolSize, because PlayInternal wraps its index with the same
    // constant.
    pool = std::make_unique<engine::audio::SourcePool>(AudioOutput::Of(GetWorld()).Mixer(), PoolSize);
}

void GameAudio::Update() {
    engine::World& world = GetWorld();
    // A set stepProbe replaces the network lookup as the source of the subject.
    const std::optional<StepSubject> subject = stepProbe ? stepProbe(world) : LocalPlayerSubject(world);
    if (const auto step = footsteps.Advance(subject, world.GetTime().deltaTime)) {
        PlayInternal(step->name, step->volume, step->pitchVariance, 0.0f);
    }
}

void GameAudio::PlayInternal(std::string_view name, float volume, float pitchVariance, float pan) {
    engine::World& world = GetWorld();
    SoundCache::ClipPtr clip = Clip(world, name);
    // Tests the requested volume before the settings are applied, so a sound muted by Master or
    // Sfx still takes a source.
    if (volume <= SilentVolume || !clip) return;
    engine::audio::AudioSource& source = pool->At(next);
    // Sources are used in rotation without checking whether they are busy: when more than PoolSize
    // sounds overlap, the one started longest ago is cut off.
    next = (next + 1) % PoolSize;
    const GameSettings& settings = GameSettings::Of(world);
    // The source may still be playing its previous sound, so it is stopped before its clip
    // changes.
    source.Stop();
    source.SetClip(std::move(clip));
    source.SetVolume(engine::math::Clamp01(settings.Master * volume * settings.Sfx));
    // A variance of 0.08 gives a pitch factor between 0.92 and 1.08, so repeated sounds differ
    // slightly.
    source.SetPitch(1.0f + world.random.Range(-pitchVariance, pitchVariance));
    source.SetPan(pan);
    source.Play();
}

}  // namespace game
