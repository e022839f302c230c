/*
 * Draws and sounds the volcano on a client from one clock, the seconds since Build stored start.
 * Begin replaces any earlier effect, registers the new one and builds its texture; Update then
 * repaints, rumbles, erupts once and throws embers, each on its own next-time stamp, and destroys
 * the object at the end or when the local player's match changes. Paint colours each pixel from
 * the shared Field, so only thresholds move between repaints. ChestFlight adds routines to the
 * registered effect, and OnDestroy gives up the registration.
 */
#include "game/match/VolcanoFx.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/math/Random.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/combat/BombFx.hpp"
#include "game/combat/CameraShake.hpp"
#include "game/combat/CombatFX.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/ui/SceneInstance.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace game {
namespace {

constexpr engine::Vec2 Up{0.0f, 1.0f};
constexpr std::size_t PixelCount = static_cast<std::size_t>(VolcanoFx::Size) * VolcanoFx::Size;
/// Two texture pixels, in world units.
constexpr float TwoPixels = 2.0f / VolcanoFx::Ppu;

VolcanoFx::Field Compute() {
    VolcanoFx::Field field;
    field.dist.resize(PixelCount);
    field.noise.resize(PixelCount);
    const float half = VolcanoFx::Size / 2.0f;
    for (int row = 0; row < VolcanoFx::Size; ++row) {
        // Samples the pixel's centre, measured from the middle of the texture: row 0 gives (0.5 -
        // 136) / 16, about -8.47 units.
        const float y = (static_cast<float>(row) + 0.5f - half) / VolcanoFx::Ppu;
        for (int column = 0; column < VolcanoFx::Size; ++column) {
            const float x = (static_cast<float>(column) + 0.5f - half) / VolcanoFx::Ppu;
            // A coarse layer plus a finer one. The weights add up to 1, so the mix keeps the range
            // of a single layer.
            const float noise = 0.65f * engine::math::PerlinNoise(0.7f * x + 31.0f, 0.9f * y + 57.0f) +
                                0.35f * engine::math::PerlinNoise(1.9f * x + 11.0f, 2.2f * y + 83.0f);
            const auto k = static_cast<std::size_t>(row * VolcanoFx::Size + column);
            field.noise[k] = noise;
            // Bends the distance by up to a quarter unit either way, which makes every edge drawn
            // from it ragged: noise 0.7 adds 0.1. The server burns by the plain distance, so the
            // drawn edge can differ from it by that much.
            field.dist[k] = std::sqrt(x * x + y * y) + (noise - 0.5f) * 0.5f;
        }
    }
    return field;
}

/// Thin glowing cracks along one contour of the noise, reaching out to the crack radius.
engine::Color32 Crack(float dist, float noise, float crackRadius) {
    // The contour is where the noise equals 0.5. Pixels within 0.014 of it glow orange, and those
    // out to 0.035 form a dark border around them.
    const float off = std::abs(noise - 0.5f);
    if (dist >= crackRadius || off >= 0.035f) return VolcanoFx::Clear;
    return off < 0.014f ? VolcanoFx::Orange : VolcanoFx::Crust;
}

/// The pool inside the lava radius: a crust rim, a yellow seam, then drifting bands.
engine::Color32 Lava(float dist, float noise, float radius, float t) {
    if (dist >= radius) return VolcanoFx::Clear;
    // Rim and seam are measured inward from the moving edge, so they travel with it. At radius 8
    // the crust covers 7.875 to 8 and the yellow 7.75 to 7.875.
    if (dist > radius - TwoPixels) return VolcanoFx::Crust;
    if (dist > radius - 2.0f * TwoPixels) return VolcanoFx::Yellow;
    const float phase = 0.12f * t + 2.5f * noise;
    // Distance of the phase's fraction from 0.5, so the colours run from yellow at 0 to rock near
    // 0.5 and back without a jump. With t = 10 and noise 0.6 the phase is 2.7, v is 0.2 and the
    // pixel is red. The pattern repeats about every 8.3 s.
    const float v = std::abs(phase - std::floor(phase) - 0.5f);
    if (v < 0.05f) return VolcanoFx::Yellow;
    if (v < 0.17f) return VolcanoFx::Orange;
    if (v < 0.36f) return VolcanoFx::Red;
    return VolcanoFx::Rock;
}

/// The dashed ring where the lava will end, on for 0.4 s and off for 0.2 s until 8 s.
bool DangerShows(float t) { return t < VolcanoFx::FullSeconds && std::fmod(t, 0.6f) < 0.4f; }

bool OnDangerDash(std::size_t k, float dist) {
    // k / 6 counts runs of six pixels and k / 1632 bands of six rows, 1632 being 6 * 272; an even
    // sum is drawn, an odd one is a gap. The number has to follow Size.
    return std::abs(dist - VolcanoFx::FullRadius) < TwoPixels && (k / 6 + k / 1632) % 2 == 0;
}

float CameraDistance(const engine::World& world, engine::Vec2 point) {
    const engine::Camera* camera = engine::Camera::Main(world);
    // The fallback of 99 is beyond the largest ember range, 8 + 11, so no embers rise without a
    // main camera.
    return camera ? engine::Vec2::Distance(camera->GetObject().Position().XY(), point) : VolcanoFx::NoCameraDistance;
}

}  // namespace

VolcanoFx* VolcanoFx::Running(const engine::World& world) { return SceneInstance<VolcanoFx>::Get(world); }

LobbyPlayer* VolcanoFx::Local(engine::World& world) {
    const net::NetworkIdentity* local = net::NetworkContext::Of(world).Client().LocalPlayer();
    return local ? local->GetObject().Get<LobbyPlayer>() : nullptr;
}

void VolcanoFx::Begin(engine::World& world, engine::Vec2 center) {
    if (LootKit::Headless(world)) return;
    const LobbyPlayer* record = Local(world);
    if (!record) return;
    // The old effect goes before the new one registers. Should its OnDestroy run later, the check
    // there keeps it from clearing the new registration.
    if (VolcanoFx* running = Running(world)) world.Destroy(running->GetObject());
    engine::Object& object = world.CreateObject(ObjectName);
    object.SetPosition({center.x, center.y, 0.0f});
    auto& effect = object.Add<VolcanoFx>();
    SceneInstance<VolcanoFx>::Set(effect);
    effect.center = center;
    // Update ends the effect as soon as this differs from the player's current match, so it must
    // be set before the first Update.
    effect.matchId = record->currentMatchId.Get();
    effect.Build();
}

void VolcanoFx::ChestFlight(engine::World& world, engine::Vec2 from, engine::Vec2 to) {
    if (LootKit::Headless(world)) return;
    if (VolcanoFx* running = Running(world)) running->StartCoroutine(running->Flight(from, to));
}

// Has to agree with VolcanoEvent::RadiusAt, which decides who burns; the two use separate
// constants. Both give 4 at 6.5 s and again at 38 s.
float VolcanoFx::LavaRadius(float t) {
    if (t < EruptSeconds) return 0.0f;
    if (t < FullSeconds) return (t - EruptSeconds) * FullRadius / (FullSeconds - EruptSeconds);
    if (t < ShrinkSeconds) return FullRadius;
    if (t < EndSeconds) return (EndSeconds - t) * FullRadius / (EndSeconds - ShrinkSeconds);
    return 0.0f;
}

const VolcanoFx::Field& VolcanoFx::Precompute() {
    // A function-local static, computed once and shared by later effects. The first Build pays for
    // it through its Paint call.
    static const Field field = Compute();
    return field;
}

void VolcanoFx::Build() {
    engine::World& world = GetWorld();
    start = world.GetTime().time;
    px.assign(PixelCount, Clear);
    tex = engine::Texture::FromPixels(Size, Size, px);
    sr = &GetObject().Add<engine::SpriteRenderer>();
    sr->sprite = engine::SpriteFromTexture(tex, ObjectName, static_cast<float>(Ppu), {0.5f, 0.5f});
    sr->SetSortingLayerName("Default");
    sr->sortingOrder = Order;
    shake = CameraShake::Find(world);
    Paint(0.0f);
}

void VolcanoFx::Paint(float t) {
    const Field& field = Precompute();
    // The cracks spread evenly until the eruption, reaching 4 units at 2.5 s and 8 at 5 s.
    const float crackRadius = FullRadius * std::clamp(t / EruptSeconds, 0.0f, 1.0f);
    const float radius = LavaRadius(t);
    const bool isDangerShown = DangerShows(t);
    for (int row = 0; row < Size; ++row) {
        // Texture rows run from the top; the field's from the bottom.
        const auto line = static_cast<std::size_t>((Size - 1 - row) * Size);
        for (int column = 0; column < Size; ++column) {
            const auto k = static_cast<std::size_t>(row * Size + column);
            const float dist = field.dist[k];
            engine::Color32 colour = t < EruptSeconds ? Crack(dist, field.noise[k], crackRadius)
                                                      : Lava(dist, field.noise[k], radius, t);
            // Only transparent pixels take the ring, so cracks and lava stay on top of it.
            if (isDangerShown && colour.a == 0 && OnDangerDash(k, dist)) colour = Danger;
            px[line + static_cast<std::size_t>(column)] = colour;
        }
    }
    if (tex && tex->SetPixels(px)) tex->Apply();
}

void VolcanoFx::Update() {
    engine::World& world = GetWorld();
    const double now = world.GetTime().time;
    const auto t = static_cast<float>(now - start);
    const LobbyPlayer* record = Local(world);
    // Tested before any drawing or sound, so nothing more is shown once the player has left.
    if (t >= EndSeconds || !record || record->currentMatchId.Get() != matchId) {
        world.Destroy(GetObject());
        return;
    }
    if (now >= nextPaint) {
        // The blinking ring and the growing or shrinking edge need the 0.1 s pace; a full pool
        // only drifts, and 0.3 s saves repainting 73,984 pixels.
        nextPaint = now + (t < FullSeconds || t > ShrinkSeconds ? 0.1 : 0.3);
        Paint(t);
    }
    if (t < EruptSeconds && now >= nextShake) {
        nextShake = now + 0.9;
        Rumble(t);
    }
    // The flag makes this happen once, at the first frame past 5 s, however late that frame is.
    if (!erupted && t >= EruptSeconds) Erupt();
    if (t >= EruptSeconds) {
        const float radius = LavaRadius(t);
        // Skips embers while the pool is tiny, before about 5.19 s and after 39.75 s, and when the
        // camera is too far from its edge.
        if (radius > 0.5f && CameraDistance(world, center) < radius + EmberReach && now >= nextEmber) {
            nextEmber = now + 0.15;
            Ember(radius);
        }
    }
}

void VolcanoFx::Rumble(float t) {
    engine::World& world = GetWorld();
    if (CameraShake* rig = shake.Get()) rig->Shake(0.7f, 0.4f);
    // The stomps get louder towards the eruption, from 0.25 at the start to 0.61 at 4.5 s.
    GameAudio::Play(world, "cyclops_stomp", 0.25f + 0.08f * t, 0.1f);
    CombatFX::Puff(world, center + 4.0f * world.random.InsideUnitCircle(), 3, Dust.ToColor());
}

void VolcanoFx::Erupt() {
    erupted = true;
    engine::World& world = GetWorld();
    BombFx::Blast(world, center, 3.0f);
    GameAudio::Play(world, "cyclops_stomp", 0.8f, 0.0f);
    GameAudio::Play(world, "zone_alert", 0.5f, 0.0f);
    CombatFX::Sparks(world, center, Up, 14, Orange.ToColor());
    if (CameraShake* rig = shake.Get()) rig->Shake(1.8f, 0.6f);
}

void VolcanoFx::Ember(float radius) {
    engine::World& world = GetWorld();
    // Scaling a point of the unit circle by the current radius keeps the ember within the pool.
    const engine::Vec2 at = center + radius * world.random.InsideUnitCircle();
    const engine::Color32 colour = world.random.RangeInclusive(0, 1) == 0 ? Orange : Yellow;
    CombatFX::Sparks(world, at, Up, 1, colour.ToColor());
}

engine::Task VolcanoFx::Flight(engine::Vec2 from, engine::Vec2 to) {
    engine::World& world = GetWorld();
    // A child of the effect's object, so a chest still in the air goes away with the effect.
    engine::Object& chest = world.CreateObject(TreasureName, &GetObject());
    chest.SetLocalScale({2.0f, 2.0f, 1.0f});
    auto& look = chest.Add<engine::SpriteRenderer>();
    look.sprite = LootKit::Get(world, "loot_glow");
    look.color = TreasureTint.ToColor();
    look.SetSortingLayerName("Effects");
    look.sortingOrder = TreasureOrder;
    GameAudio::Play(world, "dodge", 0.6f, 0.1f);
    float t = 0.0f;
    float trail = 0.0f;
    while (t < FlightSeconds) {
        const float dt = world.GetTime().deltaTime;
        t += dt;
        const float k = std::clamp(t / FlightSeconds, 0.0f, 1.0f);
        // A straight line plus a sine arc that is 0 at both ends and 5 units high halfway: from
        // (0, 0) to (12, 0) the chest passes (6, 5) at k = 0.5. The clamp on k puts the last step
        // exactly on the target.
        const engine::Vec2 at = from + (to - from) * k + engine::Vec2{0.0f, 5.0f * std::sin(std::numbers::pi_v<float> * k)};
        chest.SetPosition({at.x, at.y, 0.0f});
        trail -= dt;
        // Starts at 0, so the first frame already leaves a spark; later ones come at least 0.05 s
        // apart and point back along the path.
        if (trail <= 0.0f) {
            trail = 0.05f;
            CombatFX::Sparks(world, at, from - to, 1, Yellow.ToColor());
        }
        co_await engine::NextFrame();
    }
    world.Destroy(chest);
    CombatFX::Puff(world, to, 6, LandingDust.ToColor());
    GameAudio::PlayAt(world, "cyclops_stomp", {to.x, to.y, 0.0f}, 0.7f, 0.1f);
}

void VolcanoFx::OnDestroy() {
    if (sr) sr->sprite.reset();
    tex.reset();
    // An effect that has been replaced must not clear its successor's registration.
    if (Running(GetWorld()) == this) SceneInstance<VolcanoFx>::Clear(GetWorld());
}

}  // namespace game
