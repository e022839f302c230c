/*
 * Runs the sound and screen effects that follow the local player's match. Awake creates three
 * music sources, the heartbeat clip and a hidden vignette; Update then moves volumes, the beat
 * timer and live effects a step further each frame. PlayEnding and Celebrate are the outside
 * triggers: they only start something, and Update carries it on and ends it. The endingActive flag
 * links the two sides, since it silences the match tracks until the player is out of the match.
 * Music fades run on unscaled time, while the heartbeat, confetti and crowns use scaled time.
 */
#include "game/audio/MatchAtmosphere.hpp"

#include "engine/assets/Assets.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Texture.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"

#include "game/audio/AudioOutput.hpp"
#include "game/audio/EndingMusic.hpp"
#include "game/audio/GameAudio.hpp"
#include "game/audio/GameSettings.hpp"
#include "game/audio/TavernAmbience.hpp"
#include "game/combat/Health.hpp"
#include "game/data/GameAssets.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/WorldBorder.hpp"
#include "game/ui/SceneInstance.hpp"
#include "game/ui/UIZoneWarning.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

namespace game {

namespace {

constexpr int Rate = 22050;
constexpr float SilentVolume = 0.001f;
constexpr double EndingFadeAfter = 1.5;
constexpr float EndingFadeOutPerSecond = 0.5f;
constexpr float LowHealth = 0.3f;
constexpr float CriticalHealth = 0.15f;
constexpr float VignetteEasePerSecond = 0.9f;
constexpr float VignetteShownAbove = 0.005f;
constexpr int PixelsPerUnit = 32;

constexpr std::array<std::string_view, 8> CrownRows{
    "o....o....o", "oGo.oGo.oGo", "oGGoGGGoGGo", "oGGGGRGGGGo",
    "oGGGRRRGGGo", "oGGGGRGGGGo", "oYYYYYYYYYo", "ooooooooooo",
};

// Mixes one 0.16 s thump into the buffer, its pitch falling to 60% of f0, so 75 Hz ends near 45
// Hz. The phase is summed sample by sample because the frequency changes; computing it from t
// alone would bend the pitch wrongly. Samples past the end of the buffer are dropped.
void AddThump(std::vector<float>& buffer, std::size_t start, double f0, double amp) {
    constexpr std::size_t Length = 3528;
    double theta = 0.0;
    for (std::size_t k = 0; k < Length && start + k < buffer.size(); ++k) {
        const double t = static_cast<double>(k) / Rate;
        const double f = f0 - 0.4 * f0 * std::clamp(t / 0.16, 0.0, 1.0);
        theta += 2.0 * std::numbers::pi * f / Rate;
        // A 6 ms linear attack avoids a click at the start, and the exponential decay then fades
        // the tone.
        buffer[start + k] += static_cast<float>(std::exp(-t / 0.045) * std::min(1.0, t / 0.006) * std::sin(theta) * amp);
    }
}

float Frac(float value) { return value - std::floor(value); }

}  // namespace

const std::array<engine::Color32, 6> MatchAtmosphere::ConfettiColors{{
    {242, 196, 90, 255},
    {232, 84, 74, 255},
    {95, 216, 106, 255},
    {106, 184, 255, 255},
    {255, 122, 200, 255},
    {244, 240, 232, 255},
}};

MatchAtmosphere::MatchAtmosphere() = default;
MatchAtmosphere::~MatchAtmosphere() = default;

void MatchAtmosphere::Boot(engine::World& world) {
    // Instance finds the component that Awake registered, so a repeated Boot adds no second one.
    if (world.app.IsHeadless() || Instance(world)) return;
    engine::Object& object = world.CreateObject("MatchAtmosphere");
    world.SetPersistent(object);
    object.Add<MatchAtmosphere>();
}

MatchAtmosphere* MatchAtmosphere::Instance(const engine::World& world) {
    return SceneInstance<MatchAtmosphere>::Get(world);
}

void MatchAtmosphere::PlayEnding(engine::World& world, bool victory) {
    if (MatchAtmosphere* atmosphere = Instance(world)) atmosphere->StartEnding(victory);
}

void MatchAtmosphere::Celebrate(engine::World& world, engine::Object& winner) {
    if (MatchAtmosphere* atmosphere = Instance(world)) atmosphere->StartCelebration(winner);
}

SoundCache::ClipPtr MatchAtmosphere::MakeHeartbeat() {
    std::vector<float> buffer(HeartbeatSamples, 0.0f);
    AddThump(buffer, 0, 75.0, 0.9);
    // The second, lower thump starts at sample 4410, after the first has ended at 3528, so the two
    // do not overlap.
    AddThump(buffer, static_cast<std::size_t>(0.2 * Rate), 62.0, 0.65);
    for (float& sample : buffer) sample = std::clamp(sample, -1.0f, 1.0f);
    return engine::audio::AudioClip::FromSamples(std::move(buffer), 1, Rate, "heartbeat");
}

engine::SpritePtr MatchAtmosphere::MakeCrown() {
    const std::map<char, engine::Color32> palette{
        {'G', {242, 196, 90, 255}}, {'R', {232, 60, 75, 255}}, {'Y', {200, 138, 42, 255}}, {'o', {58, 34, 8, 255}}};
    const std::vector<std::string_view> rows(CrownRows.begin(), CrownRows.end());
    return engine::SpriteFromRows(rows, palette, "VictoryCrown", static_cast<float>(PixelsPerUnit), {0.5f, 0.0f});
}

// With Master at 0.5 and Music at 0.8 the level is 0.5 × 0.18 × 0.8 = 0.072. Update asks for it
// every frame, so changed settings reach the running music without a restart.
float MatchAtmosphere::MusicLevel(engine::World& world) {
    if (!TavernAmbience::MusicOn(world)) return 0.0f;
    const GameSettings& settings = GameSettings::Of(world);
    return settings.Master * MusicVolume * settings.Music;
}

engine::ui::Image* MatchAtmosphere::Vignette() const { return vignette.Get(); }

engine::Object* MatchAtmosphere::Celebrated() const {
    // Crowns are kept in starting order; one whose target is gone is passed over until
    // UpdateCrowns removes it.
    for (const CrownFx& fx : crowns) {
        if (engine::Object* target = fx.target.Get()) return target;
    }
    return nullptr;
}

void MatchAtmosphere::Awake() {
    engine::World& world = GetWorld();
    SceneInstance<MatchAtmosphere>::Set(*this);
    GameSettings::Of(world).Load();
    engine::audio::AudioMixer& mixer = AudioOutput::Of(world).Mixer();
    normalMusic = std::make_unique<engine::audio::AudioSource>(mixer);
    finalMusic = std::make_unique<engine::audio::AudioSource>(mixer);
    endingSource = std::make_unique<engine::audio::AudioSource>(mixer);
    normalMusic->SetLoop(true);
    finalMusic->SetLoop(true);
    for (engine::audio::AudioSource* source : {normalMusic.get(), finalMusic.get(), endingSource.get()}) {
        // Fade moves on from the current volume, so starting at zero makes the first track rise
        // from silence.
        source->SetVolume(0.0f);
    }
    heartbeat = MakeHeartbeat();
    BuildVignette();
}

void MatchAtmosphere::Update() {
    engine::World& world = GetWorld();
    const LobbyPlayer* local = GameInput::LocalLobbyPlayer(world);
    const bool isInMatch = local && local->IsInMatch();
    // A null player stands for "not in a match" in both calls, whether there is no player or one
    // still in the lobby.
    UpdateMusic(isInMatch ? local : nullptr, MusicLevel(world));
    UpdateLowHealth(isInMatch ? local : nullptr);
    UpdateCelebrations();
}

// Gives each track its own target, so the change to the final zone is a crossfade: one falls to
// zero while the other rises to 1.1 times the level.
void MatchAtmosphere::UpdateMusic(const LobbyPlayer* local, float level) {
    const bool isInMatch = local != nullptr;
    const bool isFinal = isInMatch && FinalPhaseBegun(local->currentMatchId.Get());
    const bool wantsTrack = isInMatch && !endingActive;
    // An ending clears the match track faster: from 0.18 to silence takes 0.12 s at 1.5 per
    // second, against 0.6 s at the normal speed.
    const float speed = endingActive ? EndingFadeSpeed : FadeSpeed;
    Fade(*normalMusic, NormalTrack, wantsTrack && !isFinal ? level : 0.0f, speed);
    Fade(*finalMusic, FinalTrack, wantsTrack && isFinal ? FinalMusicFactor * level : 0.0f, speed);
    if (isInMatch) {
        // Follows the current music level, so a volume change is heard during the ending too.
        if (endingSource->IsPlaying()) endingSource->SetVolume(EndingVolume * level);
        return;
    }
    // Leaving the match rearms StartEnding for the next one; the ending field keeps its value for
    // Playing.
    endingActive = false;
    // The tune carries on into the lobby until it has played for more than 1.5 s, then fades out
    // at 0.5 per second.
    if (endingSource->IsPlaying() && endingSource->Time() > EndingFadeAfter) {
        const float dt = GetWorld().GetTime().unscaledDeltaTime;
        endingSource->SetVolume(engine::math::MoveTowards(endingSource->Volume(), 0.0f, EndingFadeOutPerSecond * dt));
    }
    // During a match Fade only pauses a silent track so that it can resume; outside a match it is
    // stopped instead.
    for (engine::audio::AudioSource* track : {normalMusic.get(), finalMusic.get()}) {
        if (track->Volume() <= SilentVolume && track->Clip()) track->Stop();
    }
}

// Keeps the match's border in a handle, so the search over all borders runs only when the handle
// is empty or the match id changes. While no border with this id exists, the search repeats on
// each call and the answer is false.
bool MatchAtmosphere::FinalPhaseBegun(int matchId) {
    if (!border.Get() || borderMatchId != matchId) {
        border.Reset();
        for (WorldBorder* zone : GetWorld().FindAll<WorldBorder>()) {
            if (zone->MatchId() == matchId) {
                border = zone;
                break;
            }
        }
        borderMatchId = matchId;
    }
    const WorldBorder* zone = border.Get();
    // The last phase has index PhaseCount() - 1; a closed border counts as final whatever its
    // index, but neither counts before the border has started.
    return zone && zone->HasStarted() && (zone->IsClosed() || zone->PhaseIndex() >= WorldBorder::PhaseCount() - 1);
}

// Moves one track towards its target and starts or pauses it to match. The clip is loaded on the
// first call that wants sound; while the source has no clip, nothing else happens and the next
// audible target tries the load again.
void MatchAtmosphere::Fade(engine::audio::AudioSource& source, std::string_view clipPath, float target, float speed) {
    if (target > 0.0f && !source.Clip()) source.SetClip(SoundCache::LoadAsset(GameAssets::Of(GetWorld()), clipPath));
    if (!source.Clip()) return;
    const float dt = GetWorld().GetTime().unscaledDeltaTime;
    source.SetVolume(engine::math::MoveTowards(source.Volume(), target, speed * dt));
    if (source.Volume() > SilentVolume) {
        // UnPause comes first so that a paused track continues where it was; Play is needed only
        // when that did not start it.
        if (!source.IsPlaying()) source.UnPause();
        if (!source.IsPlaying()) source.Play();
    } else if (source.IsPlaying()) {
        source.Pause();
    }
}

void MatchAtmosphere::StartEnding(bool victory) {
    // The first ending of a match holds, except that a victory replaces a defeat. A second defeat,
    // or anything after a victory, is ignored, so repeated calls do not restart the tune.
    if (endingActive && (!victory || endingIsVictory)) return;
    endingActive = true;
    endingIsVictory = victory;
    ending = victory ? Ending::Victory : Ending::Defeat;
    endingSource->Stop();
    endingSource->SetClip(victory ? EndingMusic::Victory() : EndingMusic::Defeat());
    endingSource->SetVolume(EndingVolume * MusicLevel(GetWorld()));
    endingSource->PlayDelayed(EndingDelay);
}

// Plays the heartbeat and pulses the vignette below 30% health, faster and stronger below 15%. At
// 25 of 100 a beat comes every 0.85 s; at 10 of 100, every 0.55 s.
void MatchAtmosphere::UpdateLowHealth(const LobbyPlayer* local) {
    engine::World& world = GetWorld();
    const float dt = world.GetTime().deltaTime;
    const Health* health = local ? local->GetObject().Get<Health>() : nullptr;
    const float maxHealth = health ? health->maxHealth.Get() : 0.0f;
    // With no player, no Health, a dead player or a maximum of zero the ratio is 1, which turns
    // the effect off and avoids a division by zero.
    const float ratio = health && health->IsAlive() && maxHealth > 0.0f ? health->CurrentHealth() / maxHealth : 1.0f;
    const bool isLow = ratio < LowHealth;
    const bool isCritical = ratio < CriticalHealth;
    float target = 0.0f;
    if (isLow) {
        beatTimer -= dt;
        if (beatTimer <= 0.0f) {
            beatTimer = isCritical ? 0.55f : 0.85f;
            // The one-element array shares the clip built in Awake, so no samples are generated
            // per beat.
            GameAudio::Register(world, "heartbeat", std::make_shared<std::vector<SoundCache::ClipPtr>>(1, heartbeat));
            GameAudio::Play(world, "heartbeat", isCritical ? 0.75f : 0.55f, 0.0f);
            // Each beat makes the rim jump up, and the easing below brings it back before the next
            // one: critical falls from 0.75 to 0.3 in 0.5 s, within the 0.55 s between beats.
            vignetteAlpha = isCritical ? 0.75f : 0.5f;
        }
        target = isCritical ? 0.3f : 0.18f;
    } else {
        // A zero timer makes the first beat sound in the very frame health becomes low again.
        beatTimer = 0.0f;
    }
    vignetteAlpha = engine::math::MoveTowards(vignetteAlpha, target, VignetteEasePerSecond * dt);
    if (engine::ui::Image* image = vignette.Get()) {
        image->color = VignetteColor.WithAlpha(vignetteAlpha);
        // The object is switched off once the rim is practically invisible, and on again by the
        // next beat.
        image->GetObject().SetActive(vignetteAlpha > VignetteShownAbove);
    }
}

void MatchAtmosphere::BuildVignette() {
    engine::World& world = GetWorld();
    // Parented to this persistent object, so the canvas stays with it across scene loads.
    engine::Object& canvasObject = world.CreateObject("LowHealthCanvas", &GetObject());
    canvasObject.Add<engine::ui::Canvas>().sortingOrder = VignetteSortingOrder;
    engine::Object& rim = world.CreateObject("Vignette", &canvasObject);
    engine::ui::RectOf(rim).Stretch();
    auto& image = rim.Add<engine::ui::Image>();
    image.sprite = UIZoneWarning::CreateVignetteTexture();
    // The image stretches over the whole canvas and would otherwise catch pointer input meant for
    // the UI below.
    image.raycastTarget = false;
    image.color = VignetteColor;
    rim.SetActive(false);
    vignette = &image;
}

// Creates a sprite object under this component's object. The caller keeps a handle to the
// renderer, and the update methods destroy the object when the effect ends.
engine::SpriteRenderer& MatchAtmosphere::NewEffect(std::string_view name, engine::SpritePtr sprite, int order) {
    engine::Object& object = GetWorld().CreateObject(std::string(name), &GetObject());
    auto& renderer = object.Add<engine::SpriteRenderer>();
    renderer.sprite = std::move(sprite);
    renderer.SetSortingLayerName("Effects");
    renderer.sortingOrder = order;
    return renderer;
}

// Throws 70 pieces of confetti from above the winner and hangs a crown over them. Earlier
// celebrations are left running, so several can overlap. The two sprites are built on first use
// and shared afterwards.
void MatchAtmosphere::StartCelebration(engine::Object& winner) {
    engine::World& world = GetWorld();
    if (!pixel) {
        pixel = engine::SpriteFromTexture(engine::Texture::Filled(1, 1, {255, 255, 255, 255}), "pixel",
                                          static_cast<float>(PixelsPerUnit));
    }
    if (!crown) crown = MakeCrown();
    engine::Random& random = world.random;
    const engine::Vec3 p = winner.Position();
    for (int i = 0; i < ConfettiCount; ++i) {
        engine::SpriteRenderer& renderer = NewEffect("Confetto", pixel, 40);
        const engine::Color32 colour =
            ConfettiColors[static_cast<std::size_t>(random.RangeExclusive(0, static_cast<int>(ConfettiColors.size())))];
        renderer.color = engine::Color{colour.r / 255.0f, colour.g / 255.0f, colour.b / 255.0f, 1.0f};
        const float scaleX = random.Value01Exclusive() < 0.5f ? 2.0f : 1.0f;
        const float scaleY = random.Value01Exclusive() < 0.5f ? 2.0f : 1.0f;
        renderer.GetObject().SetLocalScale({scaleX, scaleY, 1.0f});
        // Angles of 20 to 160 degrees have a positive sine, so each piece first flies upward, to
        // the left or right.
        const float angle = random.Range(20.0f, 160.0f) * std::numbers::pi_v<float> / 180.0f;
        const float speed = random.Range(3.0f, 7.0f);
        Confetto piece;
        piece.sr = &renderer;
        piece.pos = {p.x, p.y + 1.2f};
        piece.vel = engine::Vec2{std::cos(angle), std::sin(angle)} * speed;
        piece.life = random.Range(1.6f, 2.6f);
        // A random phase, so the pieces do not sway and flicker in step.
        piece.spin = random.Range(0.0f, 10.0f);
        renderer.GetObject().SetPosition(LootKit::Snap(engine::Vec3{piece.pos.x, piece.pos.y, 0.0f}));
        confetti.push_back(piece);
    }
    CrownFx fx;
    fx.target = &winner;
    fx.sr = &NewEffect("VictoryCrown", crown, 41);
    crowns.push_back(fx);
    GameAudio::PlayAt(world, "level_up", p, 0.7f, 0.0f);
}

void MatchAtmosphere::UpdateCelebrations() {
    const float dt = GetWorld().GetTime().deltaTime;
    UpdateConfetti(dt);
    UpdateCrowns(dt);
}

void MatchAtmosphere::UpdateConfetti(float dt) {
    // Runs backwards so that erasing an entry does not shift those still to be visited.
    for (std::size_t i = confetti.size(); i-- > 0;) {
        Confetto& piece = confetti[i];
        piece.age += dt;
        engine::SpriteRenderer* renderer = piece.sr.Get();
        if (piece.age >= piece.life || !renderer) {
            if (renderer) GetWorld().Destroy(renderer->GetObject());
            confetti.erase(confetti.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        piece.vel.y -= 9.0f * dt;
        // Drag scales with the frame time: at 60 frames per second a piece keeps 97% of its speed
        // per frame.
        const float drag = 1.0f - 1.8f * dt;
        piece.vel.y *= drag;
        piece.vel.x = piece.vel.x * drag + 2.0f * std::sin(8.0f * piece.age + piece.spin) * dt;
        piece.pos += piece.vel * dt;
        // Only the drawn position is snapped; piece.pos stays exact, or small steps could be lost
        // to the snapping.
        renderer->GetObject().SetPosition(LootKit::Snap(engine::Vec3{piece.pos.x, piece.pos.y, 0.0f}));
        const float remaining = piece.life - piece.age;
        // Fades over the last 0.4 s: with 0.1 s left the alpha is 0.25.
        renderer->color.a = remaining < 0.4f ? remaining / 0.4f : 1.0f;
        // Flickers six times a second, hidden for about 15% of each cycle.
        renderer->SetEnabled(Frac(6.0f * piece.age + piece.spin) > 0.15f);
    }
}

void MatchAtmosphere::UpdateCrowns(float dt) {
    for (std::size_t i = crowns.size(); i-- > 0;) {
        CrownFx& fx = crowns[i];
        fx.age += dt;
        engine::SpriteRenderer* renderer = fx.sr.Get();
        const engine::Object* target = fx.target.Get();
        // A crown also ends early when its winner's object is gone, since it has nothing left to
        // follow.
        if (fx.age >= CrownSeconds || !target || !renderer) {
            if (renderer) GetWorld().Destroy(renderer->GetObject());
            crowns.erase(crowns.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // Rounded to whole pixels, from -2 to 2, so the crown bobs in pixel steps.
        const float bob = engine::math::Round(2.0f * std::sin(3.0f * fx.age));
        // The crown starts 0.6 units too high and settles within 0.3 s.
        const float drop = std::max(0.0f, 0.6f - 2.0f * fx.age);
        const engine::Vec3 at = target->Position();
        renderer->GetObject().SetPosition(
            LootKit::Snap(engine::Vec3{at.x, at.y + 1.55f + bob / PixelsPerUnit + drop, at.z}));
        float alpha = std::min(1.0f, 4.0f * fx.age);
        // Fade-in takes 0.25 s. The fade-out starts from 1 at 5.5 s, passes 0.5 at 5.75 s and
        // reaches 0 as the crown expires.
        if (fx.age > 5.5f) alpha = (CrownSeconds - fx.age) * 2.0f;
        renderer->color.a = alpha;
    }
}

}  // namespace game
