/*
 * Plays meteor impacts on the client: each request starts one coroutine on a shared runner object,
 * which carries that impact from its delay through warning, fall and burst to the faded crater.
 * Falls may overlap because rock, crater and timers are locals of their coroutine. They share only
 * the count of running falls and a pair of sprites kept in a world service. Those sprites are
 * painted in code the first time they are needed.
 */
#include "game/match/MeteorFx.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Texture.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/combat/BombFx.hpp"
#include "game/combat/CameraShake.hpp"
#include "game/combat/CombatFX.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/match/EffectRunner.hpp"
#include "game/monsters/StompWarning.hpp"
#include "game/ui/SceneInstance.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace game {
namespace {

// Both start empty; each getter fills its own sprite once, so later falls reuse the same texture.
struct MeteorSprites {
    engine::SpritePtr rock;
    engine::SpritePtr crater;
};

constexpr engine::Vec2 Up{0.0f, 1.0f};

// Scales the 44 by 32 drawing to a unit circle and makes its edge wavy with a sine of seven lobes.
// Pixel (0, 0) lies about 1.38 out; the wobble takes off at most 0.1, so it stays above 0.92 and
// transparent.
engine::Color32 CraterPixel(int x, int y) {
    const float u = (static_cast<float>(x) - 21.5f) / 22.0f;
    const float v = (static_cast<float>(y) - 15.5f) / 16.0f;
    const float r = std::sqrt(u * u + v * v) + 0.1f * std::sin(7.0f * std::atan2(v, u));
    if (r < 0.55f) return (13 * y + 7 * x) % 29 == 0 ? engine::Color32{200, 70, 30, 208} : engine::Color32{34, 24, 22, 200};
    if (r < 0.8f) return {74, 51, 36, 176};
    // Filling only every other pixel, like a chessboard, lets the rim fade into the ground.
    if (r < 0.92f && (x + y) % 2 == 0) return {74, 51, 36, 176};
    return {0, 0, 0, 0};
}

void ShakeIfClose(engine::World& world, engine::Vec2 pos) {
    const engine::Camera* camera = engine::Camera::Main(world);
    if (!camera || engine::Vec2::Distance(camera->GetObject().Position().XY(), pos) >= MeteorFx::ShakeDistance) return;
    if (CameraShake* shake = CameraShake::Find(world)) shake->Shake(0.8f, 0.15f);
}

}  // namespace

MeteorFx* MeteorFx::Runner(const engine::World& world) { return SceneInstance<MeteorFx>::Get(world); }

void MeteorFx::Fall(engine::World& world, engine::Vec2 pos, float delay) {
    // Tested before the runner is requested, so a headless world never gets the runner object from
    // here.
    if (LootKit::Headless(world)) return;
    MeteorFx& runner = EffectRunner<MeteorFx>(world, RunnerName);
    runner.StartCoroutine(runner.FallRoutine(pos, delay));
}

bool MeteorFx::Near(const engine::World& world, engine::Vec2 pos) {
    const engine::Camera* camera = engine::Camera::Main(world);
    return camera && engine::Vec2::Distance(camera->GetObject().Position().XY(), pos) < VisibleDistance;
}

engine::SpritePtr MeteorFx::RockSprite(engine::World& world) {
    MeteorSprites& sprites = world.Service<MeteorSprites>();
    if (sprites.rock) return sprites.rock;
    const std::map<char, engine::Color32> palette{{'d', {43, 32, 34, 255}},  {'s', {90, 66, 60, 255}},
                                                  {'l', {138, 106, 88, 255}}, {'r', {200, 50, 30, 255}},
                                                  {'o', {255, 138, 30, 255}}, {'y', {255, 210, 60, 255}}};
    // The rock fills roughly the lower left quarter of the drawing, with flames trailing to the
    // upper right. A pivot of a quarter each way therefore puts the rock, not the flames, on the
    // impact point.
    sprites.rock = engine::SpriteFromRows(std::vector<std::string_view>(RockRows.begin(), RockRows.end()), palette,
                                          ObjectName, 32.0f, {0.25f, 0.25f});
    return sprites.rock;
}

engine::SpritePtr MeteorFx::CraterSprite(engine::World& world) {
    MeteorSprites& sprites = world.Service<MeteorSprites>();
    if (sprites.crater) return sprites.crater;
    constexpr int Width = 44;
    constexpr int Height = 32;
    std::vector<engine::Color32> pixels(static_cast<std::size_t>(Width * Height));
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            // Texture rows run from the top; the rule counts y from the bottom.
            pixels[static_cast<std::size_t>((Height - 1 - y) * Width + x)] = CraterPixel(x, y);
        }
    }
    sprites.crater = engine::SpriteFromTexture(engine::Texture::FromPixels(Width, Height, std::move(pixels)), CraterName);
    return sprites.crater;
}

engine::Task MeteorFx::FallRoutine(engine::Vec2 pos, float delay) {
    // Both ways out of the routine must lower this again, or FallsUnderWay would never return to
    // zero.
    ++fallsUnderWay;
    engine::World& world = GetWorld();
    co_await engine::Seconds(delay);
    // Judged after the delay, because the camera may have moved since the request.
    if (!Near(world, pos)) {
        --fallsUnderWay;
        co_return;
    }
    StompWarning::Show(world, pos, WarningRadius, WarningSeconds);
    // The lead of 0.95 s and the fall of 0.55 s add up to the 1.5 s of the warning, so the rock
    // lands as the warning ends.
    co_await engine::Seconds(WarningLead);

    engine::Object& rock = world.CreateObject(ObjectName);
    rock.SetLocalScale({2.0f, 2.0f, 1.0f});
    auto& renderer = rock.Add<engine::SpriteRenderer>();
    renderer.sprite = RockSprite(world);
    renderer.SetSortingLayerName("Effects");
    renderer.sortingOrder = RockOrder;
    float t = 0.0f;
    float trail = 0.0f;
    while (t < FallSeconds) {
        const float dt = world.GetTime().deltaTime;
        t += dt;
        const float a = std::clamp(t / FallSeconds, 0.0f, 1.0f);
        // Squaring makes the rock speed up: halfway in time, 0.75 of the offset is left, (2.625,
        // 6) from the target. At a = 1 it is exactly on it.
        const engine::Vec2 at = pos + FallFrom * (1.0f - a * a);
        rock.SetPosition({at.x, at.y, 0.0f});
        trail -= dt;
        if (trail <= 0.0f) {
            // Reset rather than added to, so a slow frame gives one spark and no burst to catch
            // up.
            trail = 0.05f;
            CombatFX::Sparks(world, at, FallFrom, 1, Fire.ToColor());
        }
        co_await engine::NextFrame();
    }
    world.Destroy(rock);
    Impact(pos);

    engine::Object& crater = world.CreateObject(CraterName);
    crater.SetPosition({pos.x, pos.y, 0.0f});
    auto& ground = crater.Add<engine::SpriteRenderer>();
    ground.sprite = CraterSprite(world);
    ground.sortingOrder = CraterOrder;
    float age = 0.0f;
    while (age < CraterSeconds) {
        age += world.GetTime().deltaTime;
        // Stays opaque until age 3, then fades over the last 2 s; at age 4 the alpha is 0.5.
        ground.color = engine::Color::White.WithAlpha(std::clamp((CraterSeconds - age) * 0.5f, 0.0f, 1.0f));
        co_await engine::NextFrame();
    }
    world.Destroy(crater);
    --fallsUnderWay;
}

void MeteorFx::Impact(engine::Vec2 pos) {
    engine::World& world = GetWorld();
    BombFx::Blast(world, pos, WarningRadius);
    CombatFX::Puff(world, pos, 5, Dust.ToColor());
    CombatFX::Sparks(world, pos, Up, 4, Fire.ToColor());
    GameAudio::PlayAt(world, "cyclops_stomp", {pos.x, pos.y, 0.0f}, 0.6f, 0.15f);
    ShakeIfClose(world, pos);
}

}  // namespace game
