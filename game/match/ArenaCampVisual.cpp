/*
 * Draws a camp and plays its sound on machines with an active client, reading the camp's
 * synchronised values without changing them. LateUpdate builds the pieces on its first useful
 * frame, then follows the camp's position, sorts the standing pieces by height and hands over to
 * the shelter or shrine update. Art, the ring and the fire sound are kept once per World in
 * Shared, while fades and spark timers belong to each camp. The pieces hang under a separate root
 * object, which OnDestroy has to remove.
 */
#include "game/match/ArenaCampVisual.hpp"

#include "engine/assets/Assets.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/Color.hpp"
#include "engine/math/Random.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/SortingGroup.hpp"
#include "engine/render/SortingLayer.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Texture.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"

#include "game/audio/AudioOutput.hpp"
#include "game/audio/GameSettings.hpp"
#include "game/audio/TavernAmbience.hpp"
#include "game/combat/CombatFX.hpp"
#include "game/combat/Health.hpp"
#include "game/data/GameAssets.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/ArenaCamp.hpp"
#include "game/player/Player.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace game {
namespace {

constexpr engine::Vec2 BottomCentre{0.5f, 0.0f};
constexpr engine::Color FireGlow{1.0f, 0.55f, 0.2f, 1.0f};
// The alpha of 0 keeps a new ring invisible until UpdateShelterVisual starts to fade it in.
constexpr engine::Color RingColor{1.0f, 0.75f, 0.4f, 0.0f};
constexpr engine::Color ShrineGlow{0.55f, 0.95f, 1.0f, 1.0f};
constexpr engine::Color32 FireSpark{255, 176, 58, 255};
constexpr engine::Color32 ShrineSpark{143, 240, 255, 255};
constexpr engine::Vec2 Up{0.0f, 1.0f};
constexpr float ShrineGlowScale = 0.5f;
constexpr float ShelterGlowScale = 0.9f;
constexpr float HintHeight = 2.25f;
/// The master and effects volumes of the settings.
constexpr int MasterVolumeIndex = 0;
constexpr int EffectsVolumeIndex = 2;
/// A far point for a World without a local player.
constexpr engine::Vec2 NoPlayer{9999.0f, 9999.0f};

// Steps towards the target without passing it: from 0 to 0.5 in steps of 0.2 it gives 0.2, 0.4,
// then exactly 0.5.
float MoveTowards(float current, float target, float maxStep) {
    if (std::abs(target - current) <= maxStep) return target;
    return current + (target > current ? maxStep : -maxStep);
}

// Switches the renderer off when it is practically invisible, so a faded-out sprite is not drawn.
// The alpha given replaces the one in the colour.
void SetAlpha(engine::SpriteRenderer& renderer, engine::Color color, float alpha) {
    renderer.color = color.WithAlpha(alpha);
    renderer.SetEnabled(alpha > 0.01f);
}

}  // namespace

// ---- Shared pieces ----

int ArenaCampVisual::FireFrame(float t, int matchId) {
    // Plays 8 frames a second and shifts the start by the match id, so fires of neighbouring
    // matches are out of step.
    const auto step = static_cast<int>(std::floor(8.0f * t + static_cast<float>(matchId)));
    // The remainder is taken twice because it can be negative in C++: match id -1 at time 0 gives
    // step -1, which becomes the last burning frame instead of a negative index.
    return ((step % BurningFrames) + BurningFrames) % BurningFrames;
}

ArenaCampVisual::Shared& ArenaCampVisual::SharedOf(engine::World& world) { return world.Service<Shared>(); }

// Returns null both when the picture cannot be found and when it cannot be decoded; callers carry
// on without it.
std::shared_ptr<engine::Texture> ArenaCampVisual::Load(engine::World& world, std::string_view path) {
    const auto bytes = GameAssets::Of(world).LoadBytes(path, {".png"});
    if (!bytes) return nullptr;
    const std::span<const std::uint8_t> encoded(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    auto texture = engine::Texture::FromEncoded(encoded);
    return texture ? *texture : nullptr;
}

// Cuts a horizontal strip into full-height frames that share one texture. A remainder too narrow
// for a frame is left out: 100 pixels at a frame width of 32 give 3 frames and 4 unused columns. A
// texture narrower than one frame gives an empty list, not null, so users check for both.
std::shared_ptr<std::vector<engine::SpritePtr>> ArenaCampVisual::Strip(const std::shared_ptr<engine::Texture>& texture,
                                                                      int frameWidth) {
    if (!texture || frameWidth <= 0) return nullptr;
    auto frames = std::make_shared<std::vector<engine::SpritePtr>>();
    const int count = texture->Width() / frameWidth;
    for (int index = 0; index < count; ++index) {
        auto sprite = std::make_shared<engine::Sprite>();
        sprite->texture = texture;
        sprite->rect = {static_cast<float>(index * frameWidth), 0.0f, static_cast<float>(frameWidth),
                        static_cast<float>(texture->Height())};
        sprite->pivot = BottomCentre;
        frames->push_back(std::move(sprite));
    }
    return frames;
}

void ArenaCampVisual::LoadSprites(engine::World& world) {
    Shared& shared = SharedOf(world);
    // The tent sprite doubles as the mark that loading is done; while it is missing, the next camp
    // to be built tries again.
    if (shared.tentSprite) return;
    if (auto tent = Load(world, TentPath)) shared.tentSprite = engine::SpriteFromTexture(tent, "camp_tent", 32.0f, BottomCentre);
    shared.fireFrames = Strip(Load(world, FirePath), FireFrameWidth);
    shared.shrineFrames = Strip(Load(world, ShrinePath), ShrineFrameWidth);
}

// Draws a dashed circle one pixel wide, once per World, and keeps it for later shelters.
engine::SpritePtr ArenaCampVisual::RingSprite(engine::World& world) {
    Shared& shared = SharedOf(world);
    if (shared.ringSprite) return shared.ringSprite;
    constexpr int r = RingRadiusPixels;
    // Leaves an empty pixel on each side of the circle. A radius of 10 gives a side of 23 with its
    // centre at 11, so the circle runs from 1 to 21.
    constexpr int side = 2 * r + 3;
    std::vector<engine::Color32> pixels(static_cast<std::size_t>(side * side), engine::Color32{0, 0, 0, 0});
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float dx = static_cast<float>(x - (r + 1));
            const float dy = static_cast<float>(y - (r + 1));
            if (std::abs(std::sqrt(dx * dx + dy * dy) - static_cast<float>(r)) > 0.5f) continue;
            const float degrees = std::atan2(dy, dx) * 180.0f / std::numbers::pi_v<float> + 180.0f;
            // The angle runs from 0 to 360 and is cut into sectors of 6 degrees. Even sectors are
            // drawn and odd ones left clear, which gives 30 dashes.
            if (static_cast<int>(degrees / 6.0f) % 2 != 0) continue;
            // Rows of the texture run from the top; y counts from the bottom.
            pixels[static_cast<std::size_t>((side - 1 - y) * side + x)] = engine::Color32{255, 255, 255, 255};
        }
    }
    shared.ringSprite = engine::SpriteFromTexture(engine::Texture::FromPixels(side, side, std::move(pixels)),
                                                  "camp_ring", 32.0f, {0.5f, 0.5f});
    return shared.ringSprite;
}

// Both are defined here, where AudioSource is a complete type, because the owning pointer crackle
// needs that to delete it.
ArenaCampVisual::ArenaCampVisual() = default;
ArenaCampVisual::~ArenaCampVisual() = default;

// ---- Building ----

void ArenaCampVisual::InitVisual() {
    // Called every late frame but builds only once, as the flag is set before the work starts. The
    // kind is read only at this point, so a later change of kind would not rebuild the pieces.
    engine::World& world = GetWorld();
    if (visualReady || LootKit::Headless(world)) return;
    visualReady = true;
    LoadSprites(world);
    // The root has no parent, so it neither moves nor disappears with the camp by itself;
    // LateUpdate and OnDestroy see to that.
    engine::Object& root = world.CreateObject(RootName);
    root.SetPosition(GetObject().Position());
    visualRoot = root;
    if (Camp().IsShelter()) {
        BuildShelter();
    } else {
        BuildShrine();
    }
}

// Makes a standing piece that is sorted against others by height. The group sits on the outer
// object, whose position is the foot of the picture, and the scale applies only to the inner one,
// so SortByHeight reads the true ground position. The new renderer is handed back through the last
// parameter.
engine::SortingGroup& ArenaCampVisual::NewSorted(const char* name, engine::Vec2 offset, const engine::SpritePtr& sprite,
                                                 engine::SpriteRenderer*& renderer) {
    engine::World& world = GetWorld();
    engine::Object& child = world.CreateObject(name, visualRoot.Get());
    child.SetLocalPosition({offset.x, offset.y, 0.0f});
    auto& group = child.Add<engine::SortingGroup>();
    group.SetSortingLayerName("World");
    engine::Object& picture = world.CreateObject("Sprite", &child);
    picture.SetLocalScale({Scale, Scale, 1.0f});
    renderer = &picture.Add<engine::SpriteRenderer>();
    renderer->SetSortingLayerName("World");
    renderer->sprite = sprite;
    return group;
}

// Makes a piece with a fixed order and no sorting group, so LateUpdate does not sort it by height
// as it does the standing ones.
engine::SpriteRenderer& ArenaCampVisual::NewFlat(const char* name, engine::Vec2 offset, const engine::SpritePtr& sprite,
                                                 int order) {
    engine::Object& child = GetWorld().CreateObject(name, visualRoot.Get());
    child.SetLocalPosition({offset.x, offset.y, 0.0f});
    auto& renderer = child.Add<engine::SpriteRenderer>();
    renderer.SetSortingLayerName("Default");
    renderer.sortingOrder = order;
    renderer.sprite = sprite;
    return renderer;
}

void ArenaCampVisual::BuildShrine() {
    engine::World& world = GetWorld();
    const Shared& shared = SharedOf(world);
    // Without art the piece is still built with an empty sprite, so the handles stay valid and the
    // rest of the shrine works.
    const engine::SpritePtr first = shared.shrineFrames && !shared.shrineFrames->empty() ? shared.shrineFrames->front() : nullptr;
    engine::SpriteRenderer* stone = nullptr;
    mainGroup = NewSorted("Shrine", {}, first, stone);
    main = stone;
    engine::SpriteRenderer& aura = NewFlat("Glow", {0.0f, 0.05f}, LootKit::Get(world, "chest_aura"), GlowOrder);
    aura.GetObject().SetLocalScale({ShrineGlowScale, ShrineGlowScale, 1.0f});
    glow = aura;
    engine::SpriteRenderer& clickHint = NewFlat("Hint", {}, LootKit::Get(world, "loot_hint"), HintOrder);
    // Moved off the layer that NewFlat sets, so the hint is not sorted among the flat pieces. It
    // stays off until UpdateShrineVisual fades it in.
    clickHint.SetSortingLayerName("Effects");
    clickHint.SetEnabled(false);
    hint = clickHint;
}

void ArenaCampVisual::BuildShelter() {
    engine::World& world = GetWorld();
    const Shared& shared = SharedOf(world);
    engine::SpriteRenderer* tent = nullptr;
    tentGroup = NewSorted("Tent", TentOffset, shared.tentSprite, tent);
    const engine::SpritePtr first = shared.fireFrames && !shared.fireFrames->empty() ? shared.fireFrames->front() : nullptr;
    engine::SpriteRenderer* fire = nullptr;
    mainGroup = NewSorted("Fire", ArenaCamp::FireOffset, first, fire);
    main = fire;
    engine::SpriteRenderer& aura = NewFlat("Glow", ArenaCamp::FireOffset, LootKit::Get(world, "chest_aura"), GlowOrder);
    aura.GetObject().SetLocalScale({ShelterGlowScale, ShelterGlowScale, 1.0f});
    glow = aura;
    engine::SpriteRenderer& circle = NewFlat("Ring", ArenaCamp::FireOffset, RingSprite(world), RingOrder);
    circle.color = RingColor;
    ring = circle;
    StartCrackle();
}

// Makes the fire sound on first use and shares the clip, while each shelter has its own source.
// Without a clip crackle stays null and the shelter is silent.
void ArenaCampVisual::StartCrackle() {
    engine::World& world = GetWorld();
    Shared& shared = SharedOf(world);
    if (!shared.fireClip) shared.fireClip = TavernAmbience::MakeFireLoop();
    if (!shared.fireClip) return;
    crackle = std::make_unique<engine::audio::AudioSource>(AudioOutput::Of(world).Mixer());
    crackle->SetClip(shared.fireClip);
    crackle->SetLoop(true);
    // Starts silent; UpdateShelterVisual raises the volume gradually.
    crackle->SetVolume(0.0f);
    // A random start within the first 90% of the clip keeps several fires from crackling in
    // unison: a clip of 10 seconds begins somewhere in its first 9.
    crackle->SetTime(static_cast<double>(world.random.Range(0.0f, 0.9f)) * shared.fireClip->LengthSeconds());
    crackle->Play();
}

// ---- Each late frame ----

void ArenaCampVisual::LateUpdate() {
    engine::World& world = GetWorld();
    // Comes before InitVisual, so a server without a client builds no pieces at all.
    if (LootKit::Headless(world) || !net::NetworkContext::Of(world).Client().IsActive()) return;
    InitVisual();
    engine::Object* root = visualRoot.Get();
    if (!root) return;
    root->SetPosition(GetObject().Position());
    const auto t = static_cast<float>(world.GetTime().time);
    SortByHeight(mainGroup.Get());
    SortByHeight(tentGroup.Get());

    Player* local = Player::LocalPlayer(world);
    // Without a local player the far point fails the distance tests, so the ring and the hint fade
    // out without a special case.
    const engine::Vec2 localPos = local ? local->GetObject().Position().XY() : NoPlayer;
    const LobbyPlayer* record = local ? local->GetObject().Get<LobbyPlayer>() : nullptr;
    const bool sameMatch = record && record->currentMatchId.Get() == Camp().matchId.Get();
    if (Camp().IsShelter()) {
        UpdateShelterVisual(t, localPos, sameMatch);
    } else {
        UpdateShrineVisual(t, localPos, sameMatch, local ? &local->GetObject() : nullptr);
    }
}

void ArenaCampVisual::SortByHeight(engine::SortingGroup* group) const {
    if (!group) return;
    const float y = group->GetObject().Position().y;
    // A lower position gives a higher order and is drawn in front: y 2 gives -250 and y 1 gives
    // -150.
    group->sortingOrder = static_cast<std::int32_t>(std::nearbyint(-100.0f * (y + 0.5f)));
}

// The ring appears only for a player of the same match near a burning fire. Flames, sparks and
// sound do not depend on the match.
void ArenaCampVisual::UpdateShelterVisual(float t, engine::Vec2 localPos, bool sameMatch) {
    engine::World& world = GetWorld();
    const ArenaCamp& camp = Camp();
    const bool isBurning = camp.active.Get();
    const float dt = world.GetTime().deltaTime;
    const Shared& shared = SharedOf(world);
    // The strip must reach the burnt-out frame before it is indexed; with a shorter one the sprite
    // stays as it was built.
    if (engine::SpriteRenderer* fire = main.Get(); fire && shared.fireFrames && shared.fireFrames->size() > BurntOutFrame) {
        fire->sprite = (*shared.fireFrames)[static_cast<std::size_t>(isBurning ? FireFrame(t, camp.matchId.Get()) : BurntOutFrame)];
    }
    if (engine::SpriteRenderer* aura = glow.Get()) {
        aura->SetEnabled(isBurning);
        // Two sines of different speeds make an uneven flicker, with the alpha staying between
        // 0.19 and 0.45.
        aura->color = FireGlow.WithAlpha(0.32f + 0.08f * std::sin(7.3f * t) + 0.05f * std::sin(13.1f * t));
    }
    const bool isNear = engine::Vec2::Distance(localPos, camp.Center()) < RingShowDistance;
    // The fade is kept in ringAlpha across frames, so a player crossing the border reverses it
    // from its current strength without a jump.
    ringAlpha = MoveTowards(ringAlpha, sameMatch && isBurning && isNear ? RingAlpha : 0.0f, RingFadePerSecond * dt);
    if (engine::SpriteRenderer* circle = ring.Get()) SetAlpha(*circle, RingColor, ringAlpha);
    if (isBurning) {
        sparkTimer -= dt;
        if (sparkTimer <= 0.0f) {
            sparkTimer = world.random.Range(0.25f, 0.6f);
            const engine::Vec2 from{camp.Center().x + world.random.Range(-0.15f, 0.15f), camp.Center().y + 0.55f};
            CombatFX::Sparks(world, from, Up, 1, FireSpark.ToColor());
        }
    }
    if (engine::audio::AudioSource* source = crackle.get()) {
        const engine::Camera* camera = engine::Camera::Main(world);
        float target = 0.0f;
        if (isBurning && camera) {
            // Loudness depends on the camera's distance, not the player's. It is squared to fall
            // off faster: at half the hearing distance k is 0.5 and a quarter of the volume
            // remains.
            const float k = std::clamp(1.0f - engine::Vec2::Distance(camera->GetObject().Position().XY(), camp.Center()) / CrackleHearing, 0.0f, 1.0f);
            const GameSettings& settings = GameSettings::Of(world);
            target = k * k * CrackleVolume * settings.GetVolume(MasterVolumeIndex) * settings.GetVolume(EffectsVolumeIndex);
        }
        // Changes by at most 1 per second, so a fire going out fades instead of cutting off. The
        // source keeps running at volume 0.
        source->SetVolume(MoveTowards(source->Volume(), target, dt));
    }
}

void ArenaCampVisual::UpdateShrineVisual(float t, engine::Vec2 localPos, bool sameMatch, engine::Object* localPlayer) {
    engine::World& world = GetWorld();
    const ArenaCamp& camp = Camp();
    const bool isReady = camp.active.Get();
    const float dt = world.GetTime().deltaTime;
    const Shared& shared = SharedOf(world);
    // Frame 0 is the unused stone and frame 1 the spent one, so a strip with fewer than two frames
    // is left alone.
    if (engine::SpriteRenderer* stone = main.Get(); stone && shared.shrineFrames && shared.shrineFrames->size() >= 2) {
        stone->sprite = (*shared.shrineFrames)[isReady ? 0 : 1];
    }
    if (engine::SpriteRenderer* aura = glow.Get()) {
        aura->SetEnabled(isReady);
        // A slow pulse between 0.18 and 0.38.
        aura->color = ShrineGlow.WithAlpha(0.28f + 0.1f * std::sin(2.2f * t));
    }
    const engine::Vec2 at = GetObject().Position().XY();
    if (isReady) {
        sparkTimer -= dt;
        if (sparkTimer <= 0.0f) {
            sparkTimer = world.random.Range(0.4f, 0.9f);
            const engine::Vec2 from{at.x + world.random.Range(-0.3f, 0.3f), at.y + world.random.Range(0.6f, 1.4f)};
            CombatFX::Sparks(world, from, Up, 1, ShrineSpark.ToColor());
        }
    }
    const Health* life = localPlayer ? localPlayer->Get<Health>() : nullptr;
    // A local player without a Health component counts as alive, so its absence does not hide the
    // hint.
    const bool isAlive = !life || life->IsAlive();
    // The hint invites a click with the pointer, so it is kept away in touch mode. When a
    // condition fails it fades out rather than vanishing.
    const bool isShown = sameMatch && isReady && localPlayer && isAlive && !GameInput::TouchMode(world) &&
                         engine::Vec2::Distance(localPos, at) <= HintRange;
    hintAlpha = MoveTowards(hintAlpha, isShown ? HintAlpha : 0.0f, HintFadePerSecond * dt);
    engine::SpriteRenderer* clickHint = hint.Get();
    if (!clickHint) return;
    SetAlpha(*clickHint, engine::Color::White, hintAlpha);
    // Rounded before the division by 32, so the hint bobs in steps of 1/32 of a unit instead of
    // gliding.
    const float bob = std::nearbyint(1.5f * std::sin(4.0f * t));
    clickHint->GetObject().SetPosition(LootKit::Snap(engine::Vec3{at.x, at.y + HintHeight + bob / 32.0f, 0.0f}));
}

void ArenaCampVisual::OnDestroy() {
    // The root may be missing if the camp goes before its first drawn frame.
    if (engine::Object* root = visualRoot.Get()) GetWorld().Destroy(*root);
}

// Needs an ArenaCamp on the same object, as there is no null check. This holds because ArenaCamp
// adds the visual to its own object in Awake.
ArenaCamp& ArenaCampVisual::Camp() const { return *GetObject().Get<ArenaCamp>(); }

}  // namespace game
