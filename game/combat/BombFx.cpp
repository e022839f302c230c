/*
 * Draws bombs and blasts as short-lived sprite objects driven by coroutines. The static calls
 * fetch the World's runner and start a routine on it; without a runner they do nothing. Each
 * routine makes its object, advances its own clock by the frame time, redraws from the pure
 * functions IsLit, BlastScale and BlastAlpha, and destroys the object at the end. The sprites are
 * painted once per process and shared between Worlds.
 */
#include "game/combat/BombFx.hpp"

#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Texture.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/drop_loot/LootKit.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>
#include <vector>

namespace game {
namespace {

constexpr float StartShare = 0.2f;
constexpr float BlinkBase = 3.0f;
constexpr float BlinkRise = 11.0f;
constexpr float LitAbove = 0.3f;
constexpr float ExplodeVolume = 0.8f;
constexpr float ExplodePitchVariance = 0.05f;

/// The World's runner, once made.
struct RunnerSlot {
    engine::Handle<BombFx> runner;
};

/// The blast ring's colour at a distance from the texture's centre, in pixels.
engine::Color32 BlastPixel(float d) {
    // Bands run from the rim inwards. The centre of the 96-pixel texture lies at 47.5, so even the
    // nearest border pixels are farther than 47 away and stay clear, and the ring is not cut off.
    // From 39 inwards the fill is a faint orange with alpha 64.
    if (d > 47.0f) return {0, 0, 0, 0};
    if (d > 45.0f) return {200, 50, 30, 255};
    if (d > 42.0f) return {255, 138, 30, 255};
    if (d > 39.0f) return {255, 210, 60, 255};
    return {255, 153, 51, static_cast<std::uint8_t>(engine::math::RoundToInt(0.25f * 255.0f))};
}

engine::SpriteRenderer& NewEffect(engine::World& world, const char* name, engine::Vec2 position,
                                  const engine::SpritePtr& sprite, std::string_view layer, int order) {
    engine::Object& object = world.CreateObject(name);
    object.SetPosition({position.x, position.y, 0.0f});
    auto& renderer = object.Add<engine::SpriteRenderer>();
    renderer.sprite = sprite;
    renderer.SetSortingLayerName(layer);
    renderer.sortingOrder = order;
    return renderer;
}

}  // namespace

void BombFx::Placed(engine::World& world, engine::Vec2 position, float fuse) {
    if (BombFx* runner = Runner(world)) runner->StartCoroutine(runner->FuseRoutine(position, fuse));
}

void BombFx::Explode(engine::World& world, engine::Vec2 position, float radius) {
    // Blast checks this for itself; the check here keeps the sound from playing as well.
    if (LootKit::Headless(world)) return;
    Blast(world, position, radius);
    GameAudio::PlayAt(world, "cyclops_stomp", {position.x, position.y, 0.0f}, ExplodeVolume, ExplodePitchVariance);
}

void BombFx::Blast(engine::World& world, engine::Vec2 position, float radius) {
    if (BombFx* runner = Runner(world)) runner->StartCoroutine(runner->BlastRoutine(position, radius));
}

BombFx* BombFx::Runner(engine::World& world) {
    if (LootKit::Headless(world)) return nullptr;
    RunnerSlot& slot = world.Service<RunnerSlot>();
    // The handle can still lead to a runner that is already marked destroyed; that one is replaced
    // too, as routines need a live component.
    if (BombFx* runner = slot.runner.Get(); runner && !runner->IsDestroyed()) return runner;
    engine::Object& object = world.CreateObject(RunnerName);
    world.SetPersistent(object);
    slot.runner = &object.Add<BombFx>();
    return slot.runner.Get();
}

const engine::SpritePtr& BombFx::BombSprite() {
    static const engine::SpritePtr bomb = [] {
        const std::map<char, engine::Color32> palette{{'Z', {255, 210, 60, 255}}, {'B', {138, 75, 37, 255}},
                                                      {'o', {50, 34, 46, 255}},   {'K', {68, 68, 90, 255}},
                                                      {'H', {138, 138, 168, 255}}, {'k', {43, 43, 58, 255}}};
        const std::vector<std::string_view> rows(BombRows.begin(), BombRows.end());
        return engine::SpriteFromRows(rows, palette, "BombPlaced", 32.0f, {0.5f, 0.3f});
    }();
    return bomb;
}

const engine::SpritePtr& BombFx::BlastSprite() {
    static const engine::SpritePtr blast = [] {
        std::vector<engine::Color32> pixels;
        pixels.reserve(static_cast<std::size_t>(BlastTex * BlastTex));
        constexpr float centre = (BlastTex - 1) / 2.0f;
        for (int y = 0; y < BlastTex; ++y) {
            for (int x = 0; x < BlastTex; ++x) {
                const float dx = static_cast<float>(x) - centre;
                const float dy = static_cast<float>(y) - centre;
                pixels.push_back(BlastPixel(std::sqrt(dx * dx + dy * dy)));
            }
        }
        return engine::SpriteFromTexture(engine::Texture::FromPixels(BlastTex, BlastTex, std::move(pixels)),
                                         "BombBlast");
    }();
    return blast;
}

bool BombFx::IsLit(float t, float fuse) {
    // A fuse of zero or less counts as fully burnt, which also avoids dividing by zero.
    const float share = fuse > 0.0f ? std::clamp(t / fuse, 0.0f, 1.0f) : 1.0f;
    const float frequency = BlinkBase + BlinkRise * share;
    // The frequency multiplies the whole elapsed time, so the blinking quickens more than the
    // frequency itself: at the end of the fuse it runs at 3 + 2 * 11 = 25 blinks a second, not 14.
    // The threshold of 0.3 keeps the bomb lit for about 40% of a blink.
    return std::sin(2.0f * engine::math::Pi * t * frequency) > LitAbove;
}

float BombFx::BlastScale(float t, float radius) {
    const float u = std::clamp(t / BlastSeconds, 0.0f, 1.0f);
    const float eased = 1.0f - (1.0f - u) * (1.0f - u);
    // With radius 3 the full scale is 2: the ring starts at 0.4, reaches 1.6 at half time and 2 at
    // the end, fast at first and then slowing. On a sprite 3 units wide this makes the final width
    // twice the radius.
    const float full = radius * 2.0f / 3.0f;
    return full * (StartShare + (1.0f - StartShare) * eased);
}

float BombFx::BlastAlpha(float t) {
    const float u = std::clamp(t / BlastSeconds, 0.0f, 1.0f);
    // Opaque for the first 0.2 s, then fading linearly: at 0.3 s u is 0.75 and alpha 0.5.
    return u < 0.5f ? 1.0f : 1.0f - std::clamp((u - 0.5f) * 2.0f, 0.0f, 1.0f);
}

// Lower bombs are drawn in front of higher ones.
engine::Task BombFx::FuseRoutine(engine::Vec2 position, float fuse) {
    engine::World& world = GetWorld();
    // A y of 1.5 gives order -150, a y of -2 gives 200.
    const int order = engine::math::RoundToInt(position.y * -100.0f);
    const engine::Handle<engine::SpriteRenderer> bomb =
        &NewEffect(world, BombName, position, BombSprite(), "World", order);
    float t = 0.0f;
    // The object may be destroyed elsewhere while the routine waits, so the handle is looked up
    // again after each wait.
    while (t < fuse && bomb.Get()) {
        t += world.GetTime().deltaTime;
        const bool isLit = IsLit(t, fuse);
        bomb.Get()->color = isLit ? LitColor : engine::Color::White;
        const float scale = isLit ? LitScale : 1.0f;
        bomb.Get()->GetObject().SetLocalScale({scale, scale, 1.0f});
        co_await engine::NextFrame();
    }
    if (engine::SpriteRenderer* left = bomb.Get()) world.Destroy(left->GetObject());
}

engine::Task BombFx::BlastRoutine(engine::Vec2 position, float radius) {
    engine::World& world = GetWorld();
    const engine::Handle<engine::SpriteRenderer> blast =
        &NewEffect(world, BlastName, position, BlastSprite(), "Effects", BlastOrder);
    float t = 0.0f;
    while (blast.Get()) {
        t += world.GetTime().deltaTime;
        const float scale = BlastScale(t, radius);
        blast.Get()->GetObject().SetLocalScale({scale, scale, 1.0f});
        blast.Get()->color = engine::Color::White.WithAlpha(BlastAlpha(t));
        co_await engine::NextFrame();
        // Tested after the wait, so the state drawn last stands until the next frame, even when
        // one long frame outlasts the blast.
        if (t >= BlastSeconds) break;
    }
    if (engine::SpriteRenderer* left = blast.Get()) world.Destroy(left->GetObject());
}

}  // namespace game
