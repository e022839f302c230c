/*
 * Plays the tavern's music and fire sound and animates dust and embers around its fireplace. Boot
 * creates one persistent component per World with a display; Awake reads the preferences and
 * builds the sounds, and Update then drives everything from the local player's position and match
 * state. The music switch and track live in a World service, so the static accessors also work
 * before the component exists. Fire sound and particles wait until FindTavern has located the
 * fireplace sprite, from which the room's origin is derived.
 */
#include "game/audio/TavernAmbience.hpp"

#include "engine/assets/Assets.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/math/Random.hpp"
#include "engine/prefs/Preferences.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Texture.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"

#include "game/audio/AudioOutput.hpp"
#include "game/audio/GameAudio.hpp"
#include "game/audio/GameSettings.hpp"
#include "game/audio/TavernSongs.hpp"
#include "game/data/GameAssets.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/ui/UIManager.hpp"
#include "game/ui/UIMessage.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>

namespace game {

namespace {

constexpr int Rate = 22050;
// Six seconds at 22050 Hz. It must hold at least FireLoopSamples plus SeamSamples, because
// CloseFireSeam reads that far before cutting the buffer.
constexpr std::size_t FireBufferSamples = 132300;
constexpr std::size_t SeamSamples = 2205;
constexpr float SilentVolume = 0.001f;
constexpr float FadeInPerSecond = 0.25f;
constexpr float FadeOutPerSecond = 0.6f;
// Above SilentVolume, so an outgoing track is swapped while it is still nominally playing but
// already too quiet for the cut to stand out.
constexpr float TrackChangeVolume = 0.01f;
constexpr float FireFadePerSecond = 0.8f;
constexpr float FireHearDistance = 9.0f;
constexpr float SearchSeconds = 1.0f;
constexpr std::string_view TavernMusicAsset = "Music/tavern_music";

/// The per-World half of the music switch: it outlives the component's frame work and is read by
/// the match music.
struct TavernMusicState {
    engine::Handle<TavernAmbience> instance;
    bool musicOn = true;
    int track = 0;
};

struct LocalListener {
    engine::Vec3 position;
    bool isInMatch = false;
};

// Empty while no client is active or the local player has not been spawned. A player without a
// LobbyPlayer counts as outside a match.
std::optional<LocalListener> LocalPlayer(engine::World& world) {
    auto* network = world.FindService<net::NetworkContext>();
    if (!network || !network->IsClientActive()) return std::nullopt;
    const net::NetworkIdentity* local = network->Client().LocalPlayer();
    if (!local) return std::nullopt;
    const LobbyPlayer* record = local->GetObject().Get<LobbyPlayer>();
    return LocalListener{local->GetObject().Position(), record && record->IsInMatch()};
}

bool IsChatTyping(const engine::World& world) {
    const UIManager* hub = UIManager::Instance(world);
    // The callback may be unset, so it is tested before it is called; without one, nobody counts
    // as typing.
    return hub && hub->isChatTyping && hub->isChatTyping();
}

int WrapTrack(int index) {
    const int count = static_cast<int>(TavernAmbience::TrackNames.size());
    // The remainder of a negative number is negative in C++, hence the added count: with three
    // tracks, -1 gives -1 + 3 = 2, the last one.
    return ((index % count) + count) % count;
}

double Noise(engine::Random& random) { return 2.0 * random.Value01Exclusive() - 1.0; }

// Two low-pass steps in series turn white noise into a dull rumble, whose loudness swells between
// 0.5 and 1.0 about every 2.9 seconds. It assigns the samples, so it must run before the crackles
// are added.
void AddFireBed(std::vector<float>& buffer, engine::Random& random) {
    double s1 = 0.0;
    double s2 = 0.0;
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        s1 += (Noise(random) - s1) * 0.02;
        s2 += (s1 - s2) * 0.05;
        const double swell = 0.75 + 0.25 * std::sin(2.0 * std::numbers::pi * 0.35 * static_cast<double>(i) / Rate);
        buffer[i] = static_cast<float>(1.6 * s2 * swell);
    }
}

// Adds one short burst of noise at a random place. Four in five last 40 to 159 samples (about 2 to
// 7 ms); the rest may reach 499. The number and order of the random draws shape every later
// crackle, so changing them changes the whole loop.
void AddCrackle(std::vector<float>& buffer, engine::Random& random) {
    const int start = random.RangeInclusive(0, static_cast<int>(FireBufferSamples) - 1);
    const double u1 = random.Value01Exclusive();
    const double u2 = random.Value01Exclusive();
    const double u3 = random.Value01Exclusive();
    const int length = u3 < 0.2 ? random.RangeInclusive(40, 499) : random.RangeInclusive(40, 159);
    const double level = u1 * (u2 < 0.15 ? 0.55 : 0.25) + 0.12;
    // A quarter of the length as the decay constant brings the burst down to about e^-4, or 2 %,
    // by its end, so it stops without a click.
    const double fall = static_cast<double>(length) / 4.0;
    double h = 0.0;
    double previous = 0.0;
    for (int k = 0; k < length; ++k) {
        const double r = Noise(random);
        // Feeding in the difference between successive noise values is a high-pass filter, which
        // makes the crackle sharp against the low bed.
        h = (h + r - previous) * 0.6;
        previous = r;
        // A burst that runs past the end wraps to the start of the uncut buffer instead of writing
        // out of bounds.
        buffer[static_cast<std::size_t>(start + k) % FireBufferSamples] +=
            static_cast<float>(std::exp(-k / fall) * h * level);
    }
}

/// Cross-fades the first 0.1 s with the 0.1 s after the kept length, so the end flows into the start.
void CloseFireSeam(std::vector<float>& buffer) {
    const std::size_t kept = TavernAmbience::FireLoopSamples;
    for (std::size_t j = 0; j < SeamSamples; ++j) {
        const float weight = static_cast<float>(j) / static_cast<float>(SeamSamples);
        // At j = 0 the weight is 0, so the loop starts with buffer[kept], the very sample that
        // followed the last kept one. By the end of the seam the original start has taken over.
        buffer[j] = weight * buffer[j] + (1.0f - weight) * buffer[kept + j];
    }
    buffer.resize(kept);
}

engine::SpritePtr MakePixel() {
    // One white texel at PixelsPerUnit covers exactly one cell of the grid Snap rounds to, and
    // white lets the renderer's colour show unchanged.
    return engine::SpriteFromTexture(engine::Texture::Filled(1, 1, engine::Color32{255, 255, 255, 255}), "pixel",
                                     static_cast<float>(TavernAmbience::PixelsPerUnit));
}

float Distance(engine::Vec2 a, engine::Vec2 b) { return (a - b).Length(); }

}  // namespace

TavernAmbience::TavernAmbience() = default;
TavernAmbience::~TavernAmbience() = default;

void TavernAmbience::Boot(engine::World& world) {
    // A second call leaves the existing instance in place, so the music is not doubled.
    if (world.app.IsHeadless() || Instance(world)) return;
    engine::Object& object = world.CreateObject("TavernAmbience");
    world.SetPersistent(object);
    world.Service<TavernMusicState>().instance = object.Add<TavernAmbience>();
}

TavernAmbience* TavernAmbience::Instance(const engine::World& world) {
    const auto* state = world.FindService<TavernMusicState>();
    return state ? state->instance.Get() : nullptr;
}

bool TavernAmbience::MusicOn(const engine::World& world) {
    const auto* state = world.FindService<TavernMusicState>();
    // Before the service exists the music counts as on, matching the default used in Awake.
    return !state || state->musicOn;
}

int TavernAmbience::Track(const engine::World& world) {
    const auto* state = world.FindService<TavernMusicState>();
    return state ? state->track : 0;
}

// Stores the choice and leaves the sources alone; UpdateMusic notices the difference from
// loadedTrack and performs the change.
void TavernAmbience::SetTrack(engine::World& world, int index) {
    const int track = WrapTrack(index);
    world.Service<TavernMusicState>().track = track;
    engine::Preferences& store = GameSettings::Store(world);
    store.SetInt(TrackPref, track);
    store.Save();
}

// Indices other than 1 and 2 fall through to the music asset, whose clip may be null.
SoundCache::ClipPtr TavernAmbience::ClipFor(engine::World& world, int index) {
    if (index == 2) return TavernSongs::Forest();
    if (index == 1) return TavernSongs::Mystic();
    return SoundCache::LoadAsset(GameAssets::Of(world), TavernMusicAsset);
}

SoundCache::ClipPtr TavernAmbience::MakeFireLoop() {
    std::vector<float> buffer(FireBufferSamples, 0.0f);
    // The fixed seed gives the same loop on every start.
    engine::Random random(1234);
    AddFireBed(buffer, random);
    for (int crackle = 0; crackle < 84; ++crackle) AddCrackle(buffer, random);
    CloseFireSeam(buffer);
    // Clamped last, because crackles that land on each other or on the bed can sum past full
    // scale.
    for (float& sample : buffer) sample = std::clamp(sample, -1.0f, 1.0f);
    return engine::audio::AudioClip::FromSamples(std::move(buffer), 1, Rate, "fire_crackle");
}

// A knock made of a falling sine plus a much shorter burst of filtered noise, about 0.11 s long.
// The seed sets both pitch and noise: seed 1 starts at 162 Hz and sinks to 55 % of that, about 89
// Hz, within 50 ms.
SoundCache::ClipPtr TavernAmbience::MakeWoodStep(int seed) {
    std::vector<float> buffer(2450, 0.0f);
    engine::Random random(7919 * static_cast<std::uint64_t>(seed));
    const double f0 = 150.0 + 12.0 * seed;
    double theta = 0.0;
    double lp = 0.0;
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        const double t = static_cast<double>(i) / Rate;
        // The angle is summed step by step because the frequency changes; computing it from t
        // alone would distort the glide.
        theta += 2.0 * std::numbers::pi * (f0 - 0.45 * f0 * std::clamp(t / 0.05, 0.0, 1.0)) / Rate;
        lp += (Noise(random) - lp) * 0.35;
        const double sample = 0.75 * std::exp(-t / 0.028) * std::sin(theta) + 0.45 * std::exp(-t / 0.006) * lp;
        buffer[i] = static_cast<float>(std::clamp(sample, -1.0, 1.0));
    }
    return engine::audio::AudioClip::FromSamples(std::move(buffer), 1, Rate, "step_wood_" + std::to_string(seed));
}

float TavernAmbience::FireLevel(float distance, float master, float sfx) {
    // Squared below for a steeper falloff: at 4.5 units closeness is 0.5 and the fire plays at a
    // quarter of its level, and from 9 units on it is silent.
    const float closeness = engine::math::Clamp01(1.0f - distance / FireHearDistance);
    return closeness * closeness * FireVolume * master * sfx;
}

float TavernAmbience::FirePan(float fireplaceX, float listenerX) {
    // Positive when the fire lies to the right of the listener. The limit of 0.7 is reached at 4.2
    // units, so neither side ever goes fully silent through panning.
    return engine::math::Clamp((fireplaceX - listenerX) / 6.0f, -0.7f, 0.7f);
}

// Rounds to the nearest multiple of 1 / PixelsPerUnit. Used for drawn positions only; the
// simulated ones stay unrounded.
engine::Vec3 TavernAmbience::Snap(engine::Vec2 point) {
    const auto snap = [](float value) {
        return std::nearbyint(value * PixelsPerUnit) / static_cast<float>(PixelsPerUnit);
    };
    return {snap(point.x), snap(point.y), 0.0f};
}

void TavernAmbience::Awake() {
    engine::World& world = GetWorld();
    GameSettings::Of(world).Load();
    TavernMusicState& state = world.Service<TavernMusicState>();
    const engine::Preferences& store = GameSettings::Store(world);
    state.musicOn = store.GetInt(MusicPref, 1) == 1;
    // A stored index outside the list is pulled to the nearest valid one, whereas SetTrack wraps
    // around.
    state.track = std::clamp(store.GetInt(TrackPref, 0), 0, static_cast<int>(TrackNames.size()) - 1);
    auto steps = std::make_shared<std::vector<SoundCache::ClipPtr>>();
    // The three seeds become variants of one name, so footsteps can differ from each other.
    for (int seed = 1; seed <= 3; ++seed) steps->push_back(MakeWoodStep(seed));
    GameAudio::Register(world, "step_wood", std::move(steps));
    engine::audio::AudioMixer& mixer = AudioOutput::Of(world).Mixer();
    music = std::make_unique<engine::audio::AudioSource>(mixer);
    fire = std::make_unique<engine::audio::AudioSource>(mixer);
    for (engine::audio::AudioSource* source : {music.get(), fire.get()}) {
        source->SetLoop(true);
        // Both sources start silent and are raised by the fades in Update. The fire gets its clip
        // here once; the music clip is chosen in UpdateMusic.
        source->SetVolume(0.0f);
    }
    fire->SetClip(MakeFireLoop());
    pixel = MakePixel();
}

void TavernAmbience::Update() {
    engine::World& world = GetWorld();
    const std::optional<LocalListener> local = LocalPlayer(world);
    const bool isInMatch = local && local->isInMatch;
    // Handled before UpdateMusic so that a key press already affects this frame's fade target.
    HandleMusicKey();
    UpdateMusic(!isInMatch);
    // The scene tree is searched at most once per SearchSeconds, and again whenever the fireplace
    // handle comes up empty.
    if (!Fireplace()) {
        searchTimer -= world.GetTime().deltaTime;
        if (searchTimer <= 0.0f) {
            searchTimer = SearchSeconds;
            FindTavern();
        }
    }
    engine::Vec2 listener;
    if (local) {
        listener = local->position.XY();
    } else if (const engine::Camera* camera = engine::Camera::Main(world)) {
        listener = camera->GetObject().Position().XY();
    }
    bool isShown = false;
    bool isAudible = false;
    if (!isInMatch && Fireplace()) {
        const engine::Vec2 centre = roomOrigin + engine::Vec2{RoomLocal.xMin + RoomLocal.width / 2.0f,
                                                              RoomLocal.yMin + RoomLocal.height / 2.0f};
        isShown = Distance(listener, centre) < ParticleDistance;
        isAudible = isShown && local.has_value();
    }
    // Called even when inaudible, since this call is what fades the fire out and stops it.
    UpdateFireSound(isAudible, listener);
    if (engine::Object* particles = root.Get()) {
        particles->SetActive(isShown);
        // Hidden particles are not advanced, so dust and embers resume where they were.
        if (isShown) {
            UpdateDust();
            UpdateEmbers();
        }
    }
}

engine::Object* TavernAmbience::Fireplace() const {
    const engine::SpriteRenderer* renderer = fireplace.Get();
    return renderer ? &renderer->GetObject() : nullptr;
}

// An ember lives while its age is below its lifetime; a fresh slot has both at zero and so does
// not count.
int TavernAmbience::LiveEmbers() const {
    int live = 0;
    for (std::size_t i = 0; i < embers.size(); ++i) {
        if (emberAge[i] < emberLife[i]) ++live;
    }
    return live;
}

void TavernAmbience::HandleMusicKey() {
    engine::World& world = GetWorld();
    const auto* input = world.FindService<engine::input::Input>();
    // M is ignored during chat typing, where it is just a letter.
    if (!input || !input->GetKeyDown(engine::input::KeyCode::M) || IsChatTyping(world)) return;
    TavernMusicState& state = world.Service<TavernMusicState>();
    state.musicOn = !state.musicOn;
    GameSettings::Store(world).SetInt(MusicPref, state.musicOn ? 1 : 0);
    if (UIMessage* toast = UIMessage::Instance(world)) {
        toast->ShowMessage(state.musicOn ? "Music on (M)" : "Music off (M)", UIMessage::MessageType::Info);
    }
}

// Moves the music one frame towards its target volume, changing tracks on the way when needed.
// Being in a match or switching the music off only sets the target to zero, so the sound fades
// rather than cuts.
void TavernAmbience::UpdateMusic(bool outsideMatch) {
    engine::World& world = GetWorld();
    const GameSettings& settings = GameSettings::Of(world);
    const int track = Track(world);
    const float level = outsideMatch && MusicOn(world) ? settings.Master * MusicVolume * settings.Music : 0.0f;
    // The synthesised tracks play at three quarters of the level of the asset track.
    const float target = track == 0 ? level : 0.75f * level;
    // Unscaled time keeps the fade at the same speed when game time is slowed or halted.
    const float dt = world.GetTime().unscaledDeltaTime;
    // A change waits until music should be heard, so a track picked while it is off is not built
    // until then.
    if (target > 0.0f && track != loadedTrack) {
        // The old track fades first, one step per frame: from 0.5 at 0.6 per second this takes
        // about 0.8 s.
        if (music->Clip() && music->Volume() > TrackChangeVolume) {
            music->SetVolume(engine::math::MoveTowards(music->Volume(), 0.0f, FadeOutPerSecond * dt));
            return;
        }
        music->Stop();
        music->SetClip(ClipFor(world, track));
        // Recorded even when the clip is null, so a failed load is not repeated every frame.
        loadedTrack = track;
    }
    if (!music->Clip()) return;
    music->SetVolume(engine::math::MoveTowards(music->Volume(), target, FadeInPerSecond * dt));
    if (music->Volume() > SilentVolume) {
        // A paused track resumes where it stopped; Play follows only if that did not start it, as
        // with a newly set clip.
        if (!music->IsPlaying()) music->UnPause();
        if (!music->IsPlaying()) music->Play();
    } else if (music->IsPlaying()) {
        music->Pause();
    }
}

void TavernAmbience::FindTavern() {
    for (engine::Object* area : GetWorld().Roots()) {
        if (area->Name() != "LOBBYarea") continue;
        for (engine::SpriteRenderer* renderer : area->GetAllInChildren<engine::SpriteRenderer>(true)) {
            if (renderer->GetObject().Name() != "tavern_fireplace") continue;
            fireplace = renderer;
            // FireLocal is the fireplace's place within the room, so subtracting it gives the
            // room's origin in the world. Particle positions depend on it, hence the rebuild right
            // after.
            roomOrigin = renderer->GetObject().Position().XY() - FireLocal;
            BuildParticles();
            return;
        }
    }
}

void TavernAmbience::UpdateFireSound(bool audible, engine::Vec2 listener) {
    float target = 0.0f;
    // Without an audible fire, the pan returns to the centre at once while the volume still fades.
    float pan = 0.0f;
    if (audible) {
        const GameSettings& settings = GameSettings::Of(GetWorld());
        const engine::Vec2 position = FirePosition();
        target = FireLevel(Distance(position, listener), settings.Master, settings.Sfx);
        pan = FirePan(position.x, listener.x);
    }
    fire->SetVolume(
        engine::math::MoveTowards(fire->Volume(), target, FireFadePerSecond * GetWorld().GetTime().deltaTime));
    fire->SetPan(pan);
    if (fire->Volume() > SilentVolume && !fire->IsPlaying()) {
        fire->Play();
    } else if (fire->Volume() <= SilentVolume && fire->IsPlaying()) {
        // Stopped rather than paused: unlike the music, the crackle has no place worth keeping.
        fire->Stop();
    }
}

void TavernAmbience::UpdateDust() {
    const engine::Time& time = GetWorld().GetTime();
    const auto t = static_cast<float>(time.time);
    const float dt = time.deltaTime;
    const engine::Vec2 min = roomOrigin + engine::Vec2{RoomLocal.xMin, RoomLocal.yMin};
    const engine::Vec2 max = min + engine::Vec2{RoomLocal.width, RoomLocal.height};
    // A mote leaving one edge re-enters at the opposite one, which keeps the number in the room
    // constant.
    const auto wrap = [](float value, float low, float high) {
        if (value < low) return high;
        if (value > high) return low;
        return value;
    };
    const engine::Vec2 fireAt = FirePosition();
    for (std::size_t i = 0; i < dust.size(); ++i) {
        const float phase = dustPhase[i];
        const engine::Vec2 drift{std::sin(0.7f * t + phase), std::cos(0.5f * t + 1.3f * phase)};
        engine::Vec2& position = dustPos[i];
        // A slow sway, out of step between motes through their phase, on top of each mote's own
        // steady velocity.
        position += (drift * 0.04f + dustVel[i]) * dt;
        position = {wrap(position.x, min.x, max.x), wrap(position.y, min.y, max.y)};
        engine::SpriteRenderer* mote = dust[i].Get();
        if (!mote) continue;
        const float glow = engine::math::Clamp01(1.0f - Distance(position, fireAt) / 5.0f);
        // Alpha runs from 0.12 to 0.55: up to 0.18 from twinkling and up to 0.25 from nearness to
        // the fire. The glow ends 5 units away and also shifts the colour from pale cream to
        // orange.
        const float alpha = 0.12f + 0.18f * (0.5f + 0.5f * std::sin(1.3f * t + 2.0f * phase)) + 0.25f * glow;
        mote->color = {1.0f, 0.93f - 0.21f * glow, 0.78f - 0.38f * glow, alpha};
        // Only the drawn position is snapped. Snapping dustPos itself would round away steps far
        // smaller than a pixel, and slow motes would stand still.
        mote->GetObject().SetPosition(Snap(position));
    }
}

// Embers come from a fixed pool. Each time the timer runs out, the first expired slot is
// relaunched above the fire; if none is free, that launch is skipped and the timer starts anew.
void TavernAmbience::UpdateEmbers() {
    engine::World& world = GetWorld();
    const float dt = world.GetTime().deltaTime;
    const engine::Vec2 f = FirePosition();
    emberTimer -= dt;
    if (emberTimer <= 0.0f) {
        emberTimer = world.random.Range(0.15f, 0.45f);
        for (std::size_t i = 0; i < embers.size(); ++i) {
            if (emberAge[i] < emberLife[i]) continue;
            emberPos[i] = {f.x + world.random.Range(-0.35f, 0.35f), f.y + world.random.Range(0.35f, 0.6f)};
            emberVel[i] = {world.random.Range(-0.15f, 0.15f), world.random.Range(0.55f, 0.95f)};
            emberAge[i] = 0.0f;
            emberLife[i] = world.random.Range(0.7f, 1.5f);
            if (engine::SpriteRenderer* ember = embers[i].Get()) ember->GetObject().SetActive(true);
            break;
        }
    }
    for (std::size_t i = 0; i < embers.size(); ++i) {
        engine::SpriteRenderer* ember = embers[i].Get();
        if (!ember || !ember->GetObject().IsActiveSelf()) continue;
        emberAge[i] += dt;
        const float k = emberAge[i] / std::max(emberLife[i], 0.01f);
        if (k >= 1.0f) {
            ember->GetObject().SetActive(false);
            continue;
        }
        // The slot index shifts the phase, so embers launched close together do not sway in step.
        emberVel[i].x += 0.6f * std::sin(6.0f * (emberAge[i] + static_cast<float>(i))) * dt;
        emberPos[i] += emberVel[i] * dt;
        const float e = engine::math::Clamp01(k);
        // Opaque for the first 70 % of its life, then a linear fade: at k = 0.85 alpha is 0.5.
        const float alpha = k <= 0.7f ? 1.0f : 1.0f - (k - 0.7f) / 0.3f;
        ember->color = {1.0f - 0.05f * e, 0.86f - 0.56f * e, 0.35f - 0.23f * e, alpha};
        ember->GetObject().SetPosition(Snap(emberPos[i]));
    }
}

// Needs roomOrigin from FindTavern and the pixel sprite from Awake. An earlier particle root is
// destroyed first, so finding the tavern again does not leave two sets.
void TavernAmbience::BuildParticles() {
    engine::World& world = GetWorld();
    if (engine::Object* old = root.Get()) world.Destroy(*old);
    root = world.CreateObject("TavernFX", &GetObject());
    for (std::size_t i = 0; i < dust.size(); ++i) {
        engine::SpriteRenderer& mote = NewPixel("Dust", 2);
        // Every fifth mote is two pixels wide, for a little variety in size.
        const float size = i % 5 == 0 ? 2.0f : 1.0f;
        mote.GetObject().SetLocalScale({size, size, 1.0f});
        dust[i] = mote;
        dustPos[i] = RandomInRoom();
        dustVel[i] = {world.random.Range(-0.06f, 0.06f), world.random.Range(-0.03f, 0.05f)};
        dustPhase[i] = world.random.Range(0.0f, 20.0f);
        mote.GetObject().SetPosition(Snap(dustPos[i]));
    }
    for (std::size_t i = 0; i < embers.size(); ++i) {
        engine::SpriteRenderer& ember = NewPixel("Ember", 3);
        // Inactive with age and lifetime both zero, which marks the slot as free for UpdateEmbers.
        ember.GetObject().SetActive(false);
        embers[i] = ember;
        emberAge[i] = 0.0f;
        emberLife[i] = 0.0f;
    }
}

engine::SpriteRenderer& TavernAmbience::NewPixel(std::string_view name, int order) {
    engine::Object& object = GetWorld().CreateObject(std::string(name), root.Get());
    auto& renderer = object.Add<engine::SpriteRenderer>();
    renderer.sprite = pixel;
    renderer.SetSortingLayerName("Effects");
    // Dust ends up at 14 and embers at 15, so embers draw over dust.
    renderer.sortingOrder = order + 12;
    return renderer;
}

engine::Vec2 TavernAmbience::RandomInRoom() {
    engine::Random& random = GetWorld().random;
    // Drawn in separate statements so that x always takes the first random number; the order of
    // evaluation within one call's arguments is not fixed.
    const float x = random.Range(RoomLocal.xMin, RoomLocal.xMin + RoomLocal.width);
    const float y = random.Range(RoomLocal.yMin, RoomLocal.yMin + RoomLocal.height);
    return roomOrigin + engine::Vec2{x, y};
}

// Falls back to a default vector without a fireplace, so callers check Fireplace first where the
// position matters.
engine::Vec2 TavernAmbience::FirePosition() const {
    const engine::Object* place = Fireplace();
    return place ? place->Position().XY() : engine::Vec2{};
}

}  // namespace game
