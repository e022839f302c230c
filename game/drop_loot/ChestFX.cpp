/*
 * Decorates a chest on machines that draw. Awake builds the child renderers and subscribes to the
 * chest's opened event; from then on LateUpdate reads the chest's current bounds and drives aura,
 * idle sparkles, hint, punch and particles. Sparks, dust and idle sparkles share one pool, in
 * which an enabled renderer means a particle in use. Opening hides the beam and starts the burst
 * through the event, while aura, sparkles and hint poll the opened state themselves.
 */
#include "game/drop_loot/ChestFX.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/drop_loot/NetworkChest.hpp"
#include "game/input/GameInput.hpp"
#include "game/player/Player.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace game {
namespace {

constexpr float Pi = std::numbers::pi_v<float>;
// Stands in for the sprite's height when loot_beam yields no sprite, so the beam still gets a
// position.
constexpr float DefaultBeamHeight = 2.25f;
constexpr float HintAlphaNear = 0.85f;
// In alpha per second: fading from 0 to 0.85 takes 0.85 / 5 = 0.17 s.
constexpr float HintFadePerSecond = 5.0f;
constexpr int ParticleOrder = 10;

engine::Vec2 Flat(engine::Vec3 point) { return {point.x, point.y}; }

engine::Vec3 Snapped(float x, float y) { return LootKit::Snap(engine::Vec3{x, y, 0.0f}); }

}  // namespace

void ChestFX::Awake() {
    engine::World& world = GetWorld();
    // Leaves before anything is created or subscribed. The handles stay empty, so OnDestroy finds
    // no chest to unsubscribe from.
    if (LootKit::Headless(world)) {
        SetEnabled(false);
        return;
    }
    chest = GetObject().Get<NetworkChest>();
    chestRenderer = GetObject().GetInChildren<engine::SpriteRenderer>(true);
    // The resting scale has to be taken before any punch, because UpdatePunch multiplies it and
    // later restores exactly this value.
    if (const engine::SpriteRenderer* renderer = chestRenderer.Get())
        chestBaseScale = renderer->GetObject().LocalScale();
    const engine::Vec3 scale = GetObject().LossyScale();
    giant = std::fabs(scale.x) >= NetworkChest::GiantScale;
    startTime = world.GetTime().time;
    engine::Object& root = world.CreateObject(RootName, &GetObject());
    // The root cancels the chest's own scale, so its children are sized in world units: a chest
    // scaled by 2 gives a root scale of 0.5. The 0.01 floor keeps a zero scale from dividing by
    // zero.
    root.SetLocalScale({1.0f / std::max(std::fabs(scale.x), 0.01f), 1.0f / std::max(std::fabs(scale.y), 0.01f), 1.0f});
    // NewRenderer parents to fxRoot, so this must be set before the first renderer is made.
    fxRoot = &root;
    if (giant) {
        engine::SpriteRenderer& glow = NewRenderer("Aura", "chest_aura", "Default", -32000);
        glow.color = Gold;
        aura = &glow;
    }
    NetworkChest* owner = chest.Get();
    if (owner && owner->IsBeacon()) {
        engine::SpriteRenderer& light = NewRenderer("Beam", "loot_beam", "Effects", 10);
        light.color = Gold;
        light.GetObject().SetLocalScale({2.0f, 2.0f, 1.0f});
        // At scale 2 a sprite with a centred pivot reaches one unscaled height below its centre,
        // so raising it by that height puts its lower end on the chest's origin.
        const float height = light.sprite ? light.sprite->WorldSize().y : DefaultBeamHeight;
        light.GetObject().SetLocalPosition({0.0f, height, 0.0f});
        light.SetEnabled(!owner->IsOpened());
        beam = &light;
    }
    engine::SpriteRenderer& sign = NewRenderer("Hint", "loot_hint", "Effects", 20);
    sign.SetEnabled(false);
    hint = &sign;
    // The callback captures this, so the subscription must not outlive the component; OnDestroy
    // ends it.
    if (owner) owner->OpenedChanged.Subscribe(this, [this](bool opened) { OnOpenedChanged(opened); });
}

void ChestFX::OnDestroy() {
    if (NetworkChest* owner = chest.Get()) owner->OpenedChanged.Unsubscribe(this);
}

// An opening within 0.2 s of Awake still hides the beam but plays no burst, so a chest whose
// opened state arrives just after it appears does not look freshly opened.
void ChestFX::OnOpenedChanged(bool opened) {
    if (engine::SpriteRenderer* light = beam.Get()) light->SetEnabled(!opened);
    if (opened && GetWorld().GetTime().time - startTime >= BurstGuardSeconds) PlayOpenBurst();
}

engine::SpriteRenderer& ChestFX::NewRenderer(std::string_view name, std::string_view sprite, std::string_view layer,
                                             int order) {
    engine::Object& child = GetWorld().CreateObject(std::string(name), fxRoot.Get());
    auto& renderer = child.Add<engine::SpriteRenderer>();
    renderer.sprite = LootKit::Get(GetWorld(), sprite);
    renderer.SetSortingLayerName(layer);
    renderer.sortingOrder = order;
    return renderer;
}

void ChestFX::PlayOpenBurst() {
    const engine::SpriteRenderer* renderer = chestRenderer.Get();
    if (!renderer) return;
    engine::World& world = GetWorld();
    engine::Random& random = world.random;
    // Only marks the start; UpdatePunch does the scaling over the following frames.
    punchTime = world.GetTime().time;
    GameAudio::PlayAt(world, "chest_open", GetObject().Position(), giant ? 0.9f : 0.7f, 0.03f);
    const engine::Rect bounds = renderer->Bounds();
    const engine::Vec2 center{bounds.x + bounds.width / 2.0f, bounds.y + bounds.height / 2.0f};
    const engine::Vec2 extent{bounds.width / 2.0f, bounds.height / 2.0f};
    const int sparks = giant ? 28 : 14;
    for (int index = 0; index < sparks; ++index) {
        // Angles of 20 to 160 degrees send the sparks upward. With gravity 6, one shot straight up
        // at speed 3 rises 3 * 3 / (2 * 6) = 0.75 units before it falls back.
        const float angle = random.Range(20.0f, 160.0f) * Pi / 180.0f;
        const float speed = random.Range(1.6f, giant ? 4.2f : 3.0f);
        const engine::Color color = random.Value() < 0.5f ? engine::Color::White : (giant ? Gold : SparkWarm);
        const float life = random.Range(0.5f, 0.9f);
        const bool large = random.Value() < 0.4f;
        SpawnParticle({center.x, center.y + 0.3f * extent.y}, {speed * std::cos(angle), speed * std::sin(angle)}, 6.0f,
                      life, color, large, false);
    }
    const int dust = giant ? 10 : 5;
    for (int index = 0; index < dust; ++index) {
        const bool leftward = random.Value() < 0.5f;
        const float x = center.x + random.Range(-extent.x, extent.x);
        const float sideways = random.Range(0.3f, 0.8f) * (leftward ? -1.0f : 1.0f);
        const float up = random.Range(0.05f, 0.25f);
        const float life = random.Range(0.6f, 0.9f);
        engine::SpriteRenderer& puff = SpawnParticle({x, center.y - extent.y + 0.05f}, {sideways, up}, 0.0f, life,
                                                     engine::Color::White, false, false, "loot_dust");
        // SpawnParticle puts its renderer on the Effects layer, so this change must come after it.
        // The same reset brings the renderer back when the pool reuses it as a spark.
        puff.SetSortingLayerName("Default");
        puff.sortingOrder = 32000;
    }
}

// Takes the first pooled particle whose renderer is switched off, or adds one, so the pool grows
// to the largest number in flight at once. An explicit sprite name wins over the large or small
// spark. A reused entry still holds its former state, so its fields are overwritten; the colour
// reaches the renderer only in UpdateParticles.
engine::SpriteRenderer& ChestFX::SpawnParticle(engine::Vec2 pos, engine::Vec2 vel, float gravity, float life,
                                               engine::Color color, bool large, bool twinkle, std::string_view sprite) {
    auto free = std::ranges::find_if(particles,
                                     [](const Particle& particle) { return particle.sr && !particle.sr->IsEnabled(); });
    if (free == particles.end()) {
        Particle fresh;
        fresh.sr = &NewRenderer("Particle", large ? "loot_spark_l" : "loot_spark_s", "Effects", ParticleOrder);
        particles.push_back(fresh);
        // push_back may move the storage, so the iterator is taken anew.
        free = std::prev(particles.end());
    }
    engine::SpriteRenderer* renderer = free->sr.Get();
    const std::string_view name = !sprite.empty() ? sprite : (large ? "loot_spark_l" : "loot_spark_s");
    renderer->sprite = LootKit::Get(GetWorld(), name);
    renderer->SetSortingLayerName("Effects");
    renderer->sortingOrder = ParticleOrder;
    renderer->SetEnabled(true);
    renderer->GetObject().SetPosition(LootKit::Snap(engine::Vec3{pos.x, pos.y, 0.0f}));
    free->pos = pos;
    free->vel = vel;
    free->life = life;
    free->gravity = gravity;
    free->color = color;
    free->twinkle = twinkle;
    free->age = 0.0f;
    return *renderer;
}

void ChestFX::LateUpdate() {
    const engine::SpriteRenderer* renderer = chestRenderer.Get();
    if (!renderer) return;
    const double time = GetWorld().GetTime().time;
    const engine::Rect bounds = renderer->Bounds();
    const engine::Vec2 center{bounds.x + bounds.width / 2.0f, bounds.y + bounds.height / 2.0f};
    const engine::Vec2 extent{bounds.width / 2.0f, bounds.height / 2.0f};
    UpdateAura(center, extent, time);
    UpdateAmbient(center, extent);
    UpdateHint(center, extent, time);
    UpdatePunch(time);
    // Runs last, so that a sparkle spawned by UpdateAmbient is moved and tinted in the same frame.
    UpdateParticles();
}

void ChestFX::UpdateAura(engine::Vec2 center, engine::Vec2 extent, double time) {
    engine::SpriteRenderer* glow = aura.Get();
    if (!glow) return;
    const NetworkChest* owner = chest.Get();
    glow->SetEnabled(!owner || !owner->IsOpened());
    glow->GetObject().SetPosition(Snapped(center.x, center.y - extent.y + 0.15f));
    // Alpha swings between 0.25 and 0.65, with a full swing every 2 * pi / 2.4, about 2.6 s.
    glow->color = Gold.WithAlpha(0.45f + 0.2f * std::sin(2.4f * static_cast<float>(time)));
}

// The timer starts at 0, so the first sparkle comes with the first update. A giant chest emits a
// rising one about every 0.12 s, which at a mean life of 1.3 s keeps about ten in flight; other
// chests get a single motionless twinkle every 1.2 to 2.4 s. Opening stops new ones, while those
// in flight finish.
void ChestFX::UpdateAmbient(engine::Vec2 center, engine::Vec2 extent) {
    const NetworkChest* owner = chest.Get();
    if (owner && owner->IsOpened()) return;
    ambientTimer -= GetWorld().GetTime().deltaTime;
    if (ambientTimer > 0.0f) return;
    engine::Random& random = GetWorld().random;
    if (giant) {
        ambientTimer = 0.12f;
        const float x = random.Range(center.x - extent.x, center.x + extent.x);
        const float y = random.Range(center.y - extent.y + 0.2f, center.y + extent.y);
        const engine::Vec2 velocity{random.Range(-0.1f, 0.1f), random.Range(0.5f, 0.9f)};
        const float life = random.Range(1.0f, 1.6f);
        const engine::Color color = random.Value() < 0.3f ? engine::Color::White : SparkWarm;
        const bool large = random.Value() < 0.3f;
        SpawnParticle({x, y}, velocity, 0.0f, life, color, large, false);
        return;
    }
    ambientTimer = random.Range(1.2f, 2.4f);
    const float x = random.Range(center.x - extent.x, center.x + extent.x);
    const float y = random.Range(center.y, center.y + extent.y);
    const bool large = random.Value() < 0.4f;
    SpawnParticle({x, y}, {}, 0.0f, 0.6f, engine::Color::White, large, true);
}

// Gives the alpha to fade toward rather than the one to show, so the hint also fades out when the
// chest opens or touch mode begins. The distance ignores z, and a player exactly at the open range
// counts as in reach.
float ChestFX::HintTarget() const {
    const NetworkChest* owner = chest.Get();
    if (!owner || owner->IsOpened()) return 0.0f;
    const Player* local = Player::LocalPlayer(GetWorld());
    if (!local || GameInput::TouchMode(GetWorld())) return 0.0f;
    const float distance = engine::Vec2::Distance(Flat(local->GetObject().Position()), Flat(GetObject().Position()));
    return distance <= owner->OpenRange() ? HintAlphaNear : 0.0f;
}

void ChestFX::UpdateHint(engine::Vec2 center, engine::Vec2 extent, double time) {
    engine::SpriteRenderer* sign = hint.Get();
    if (!sign) return;
    hintAlpha = engine::math::MoveTowards(hintAlpha, HintTarget(), HintFadePerSecond * GetWorld().GetTime().deltaTime);
    const bool isShown = hintAlpha > 0.01f;
    sign->SetEnabled(isShown);
    sign->color = engine::Color::White.WithAlpha(hintAlpha);
    if (!isShown) return;
    // Rounded to whole pixels before the division by 32, so the sign bobs in pixel steps.
    const float bob = engine::math::Round(1.5f * std::sin(4.0f * static_cast<float>(time)));
    sign->GetObject().SetPosition(Snapped(center.x, center.y + extent.y + 0.4f + bob / 32.0f));
}

void ChestFX::UpdatePunch(double time) {
    if (punchTime < 0.0) return;
    engine::SpriteRenderer* renderer = chestRenderer.Get();
    const float progress = 4.0f * static_cast<float>(time - punchTime);
    const float scale = progress < 1.0f ? 1.0f + 0.15f * std::sin(Pi * progress) : 1.0f;
    renderer->GetObject().SetLocalScale({scale * chestBaseScale.x, scale * chestBaseScale.y, chestBaseScale.z});
    // The scale factor was exactly 1 in this last step, so the chest is back at its resting size
    // whatever the frame length.
    if (progress >= 1.0f) punchTime = -1.0;
}

void ChestFX::UpdateParticles() {
    const float delta = GetWorld().GetTime().deltaTime;
    for (Particle& particle : particles) {
        engine::SpriteRenderer* renderer = particle.sr.Get();
        if (!renderer || !renderer->IsEnabled()) continue;
        particle.age += delta;
        if (particle.age >= particle.life) {
            renderer->SetEnabled(false);
            continue;
        }
        particle.vel.y -= particle.gravity * delta;
        // pos keeps the exact position and only the drawn one is snapped. Dust rising at 0.05
        // units per second moves less than 0.001 units in a 60 Hz frame and would not leave its
        // pixel if the snapped value were fed back.
        particle.pos = particle.pos + particle.vel * delta;
        renderer->GetObject().SetPosition(LootKit::Snap(engine::Vec3{particle.pos.x, particle.pos.y, 0.0f}));
        const float share = particle.age / particle.life;
        // A twinkle is brightest at half its life. Other particles keep full alpha for the first
        // half and then fade evenly, so a share of 0.75 gives 0.5.
        const float alpha = particle.twinkle ? std::sin(Pi * share) : std::clamp(2.0f * (1.0f - share), 0.0f, 1.0f);
        renderer->color = particle.color.WithAlpha(alpha);
    }
}

int ChestFX::ParticlesInUse() const {
    return static_cast<int>(std::ranges::count_if(
        particles, [](const Particle& particle) { return particle.sr && particle.sr->IsEnabled(); }));
}

}  // namespace game
