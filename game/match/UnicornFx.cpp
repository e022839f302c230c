/*
 * Plays falling unicorns on the client: each request starts a coroutine on a shared runner object,
 * which waits, warns, dives, leaves the unicorn stuck in the ground and fades it out. Landing
 * starts a second coroutine for the rainbow shock wave, which runs beside the stuck phase. Falls
 * keep their own objects and timers and share only the count of running falls and the sprites
 * cached in a world service. The diving and the stuck sprite come from one character drawing,
 * turned on its side.
 */
#include "game/match/UnicornFx.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/Random.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Texture.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/combat/CameraShake.hpp"
#include "game/combat/CombatFX.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/match/EffectRunner.hpp"
#include "game/monsters/StompWarning.hpp"
#include "game/ui/SceneInstance.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace game {
namespace {

// Each sprite stays empty until its getter is first called, then serves all later falls.
struct UnicornSprites {
    engine::SpritePtr fall;
    engine::SpritePtr stuck;
    engine::SpritePtr wave;
};

constexpr engine::Vec2 Up{0.0f, 1.0f};
constexpr engine::Vec2 TrailOffset{0.4f, 1.0f};
constexpr engine::Color32 WaveInside{255, 140, 204, 64};

// Colours a disc by depth inward from its edge, in bands 3 pixels wide, with a faint fill past the
// last band. Pixel (47, 4) is about 43.5 from the middle, so 3.5 deep, and falls in band 1.
engine::Color32 WavePixel(int x, int y) {
    const float dx = static_cast<float>(x) - 47.5f;
    const float dy = static_cast<float>(y) - 47.5f;
    const float a = 47.0f - std::sqrt(dx * dx + dy * dy);
    // Must come before the conversion below, since a negative depth has no valid unsigned index.
    if (a < 0.0f) return {0, 0, 0, 0};
    const auto band = static_cast<std::size_t>(std::floor(a / 3.0f));
    return band < UnicornFx::Rainbow.size() ? UnicornFx::Rainbow[band] : WaveInside;
}

}  // namespace

UnicornFx* UnicornFx::Runner(const engine::World& world) { return SceneInstance<UnicornFx>::Get(world); }

void UnicornFx::Fall(engine::World& world, engine::Vec2 pos, float delay) {
    // Leaving here first keeps a headless world from getting a runner it has no use for.
    if (LootKit::Headless(world)) return;
    UnicornFx& runner = EffectRunner<UnicornFx>(world, RunnerName);
    runner.StartCoroutine(runner.FallRoutine(pos, delay));
}

bool UnicornFx::Near(const engine::World& world, engine::Vec2 pos, float distance) {
    const engine::Camera* camera = engine::Camera::Main(world);
    return camera && engine::Vec2::Distance(camera->GetObject().Position().XY(), pos) < distance;
}

// Characters without a colour become transparent, which leaves the space around the figure clear.
engine::Color32 UnicornFx::PixelColor(char character) {
    switch (character) {
        case 'c': return {96, 210, 255, 255};
        case 'd': return {140, 50, 120, 255};
        case 'e': return {60, 16, 50, 255};
        case 'g': return {230, 170, 60, 255};
        case 'h': return {230, 92, 168, 255};
        case 'k': return {90, 26, 72, 255};
        case 'l': return {255, 200, 230, 255};
        case 'm': return {170, 110, 255, 255};
        case 'p': return {255, 138, 200, 255};
        case 'w': return {255, 240, 150, 255};
        case 'y': return {255, 228, 90, 255};
        default: return {0, 0, 0, 0};
    }
}

// Turns the drawing upright: a row's index becomes x and its column becomes the height from the
// bottom. Rows[2][5] lands at (2, 5), or at (2, 2) with 3 hidden. `hidden` cuts columns from the
// front, so it must be smaller than the row length, and all rows need at least the first row's
// length.
engine::SpritePtr UnicornFx::BuildRotated(std::string_view name, int hidden, engine::Vec2 pivot) {
    const int width = static_cast<int>(Rows.size());
    const int height = static_cast<int>(Rows.front().size()) - hidden;
    std::vector<engine::Color32> pixels(static_cast<std::size_t>(width * height));
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < height; ++y) {
            const char character = Rows[static_cast<std::size_t>(x)][static_cast<std::size_t>(hidden + y)];
            // Texture rows run from the top; y counts from the bottom.
            pixels[static_cast<std::size_t>((height - 1 - y) * width + x)] = PixelColor(character);
        }
    }
    return engine::SpriteFromTexture(engine::Texture::FromPixels(width, height, std::move(pixels)), std::string(name),
                                     32.0f, pivot);
}

engine::SpritePtr UnicornFx::FallSprite(engine::World& world) {
    UnicornSprites& sprites = world.Service<UnicornSprites>();
    if (!sprites.fall) sprites.fall = BuildRotated("UnicornFall", 0, {0.25f, 0.1f});
    return sprites.fall;
}

engine::SpritePtr UnicornFx::StuckSprite(engine::World& world) {
    UnicornSprites& sprites = world.Service<UnicornSprites>();
    // The cut part is what has sunk into the ground; the pivot at height 0 puts the cut edge right
    // on the impact point.
    if (!sprites.stuck) sprites.stuck = BuildRotated("UnicornStuck", HiddenRows, {0.45f, 0.0f});
    return sprites.stuck;
}

engine::SpritePtr UnicornFx::WaveSprite(engine::World& world) {
    UnicornSprites& sprites = world.Service<UnicornSprites>();
    if (sprites.wave) return sprites.wave;
    std::vector<engine::Color32> pixels(static_cast<std::size_t>(WaveTex * WaveTex));
    for (int y = 0; y < WaveTex; ++y) {
        // The row is flipped here too, since WavePixel counts y from the bottom.
        for (int x = 0; x < WaveTex; ++x) pixels[static_cast<std::size_t>((WaveTex - 1 - y) * WaveTex + x)] = WavePixel(x, y);
    }
    sprites.wave = engine::SpriteFromTexture(engine::Texture::FromPixels(WaveTex, WaveTex, std::move(pixels)), WaveName);
    return sprites.wave;
}

engine::Task UnicornFx::FallRoutine(engine::Vec2 pos, float delay) {
    ++fallsUnderWay;
    engine::World& world = GetWorld();
    co_await engine::Seconds(delay);
    // The camera's place counts after the delay, not at the request; a fall that is too far away
    // must still lower the counter.
    if (!Near(world, pos, VisibleDistance)) {
        --fallsUnderWay;
        co_return;
    }
    StompWarning::Show(world, pos, WarningRadius, WarningSeconds);
    co_await engine::Seconds(WarningLead);

    engine::Object& unicorn = world.CreateObject(ObjectName);
    unicorn.SetLocalScale({2.0f, 2.0f, 1.0f});
    auto& renderer = unicorn.Add<engine::SpriteRenderer>();
    renderer.sprite = FallSprite(world);
    renderer.SetSortingLayerName("Effects");
    renderer.sortingOrder = DiveOrder;
    float t = 0.0f;
    float trail = 0.0f;
    // A random first colour makes the trails of several unicorns differ. From 4 the sparks go 4,
    // 5, 0, 1 and so on.
    int colour = world.random.RangeInclusive(0, 5);
    while (t < FallSeconds) {
        const float dt = world.GetTime().deltaTime;
        t += dt;
        const float a = std::clamp(t / FallSeconds, 0.0f, 1.0f);
        // The dive speeds up: at half its time three quarters of the offset remain, and at the end
        // none.
        const engine::Vec2 at = pos + FallFrom * (1.0f - a * a);
        unicorn.SetPosition({at.x, at.y, 0.0f});
        trail -= dt;
        if (trail <= 0.0f) {
            // At most one spark per frame, however long the frame was.
            trail = 0.03f;
            CombatFX::Sparks(world, at + TrailOffset, FallFrom, 1, Rainbow[static_cast<std::size_t>(colour % 6)].ToColor());
            ++colour;
        }
        co_await engine::NextFrame();
    }

    // Returns at once, as the shock wave runs in its own coroutine; the same object then goes on
    // as the stuck unicorn.
    Land(pos);
    renderer.sprite = StuckSprite(world);
    renderer.SetSortingLayerName("World");
    // Sorts by height on the ground: y = 2.5 gives -250 and y = -1 gives 100, so a unicorn lower
    // on the screen is drawn over one higher up.
    renderer.sortingOrder = static_cast<std::int32_t>(std::nearbyint(-100.0f * pos.y));
    unicorn.SetPosition({pos.x, pos.y, 0.0f});
    float age = 0.0f;
    float kick = 0.0f;
    bool isMirrored = false;
    while (age < StuckSeconds) {
        const float dt = world.GetTime().deltaTime;
        age += dt;
        kick -= dt;
        // Starting from 0, the first flip comes at once; flipping stops when the fade begins, so
        // the unicorn fades out lying still.
        if (kick <= 0.0f && age < StuckSeconds - FadeSeconds) {
            isMirrored = !isMirrored;
            renderer.isFlippedX = isMirrored;
            // The pause between kicks grows with age, by 0.06 s at half time and by nearly 0.12 s
            // towards the end, so the struggle tires.
            kick = KickInterval + 0.12f * age / StuckSeconds;
        }
        // Above 1 until the last FadeSeconds and clamped to opaque, then falling evenly to 0.
        renderer.color = engine::Color::White.WithAlpha(std::clamp((StuckSeconds - age) / FadeSeconds, 0.0f, 1.0f));
        co_await engine::NextFrame();
    }
    CombatFX::Puff(world, pos, 3, Pink.ToColor());
    world.Destroy(unicorn);
    --fallsUnderWay;
}

void UnicornFx::Land(engine::Vec2 pos) {
    engine::World& world = GetWorld();
    StartCoroutine(ShockWave(pos));
    CombatFX::Puff(world, pos, 5, Pink.ToColor());
    // One spark for each colour of the rainbow, so the burst matches the shock wave's bands.
    for (const engine::Color32 colour : Rainbow) CombatFX::Sparks(world, pos, Up, 1, colour.ToColor());
    GameAudio::PlayAt(world, "cyclops_stomp", {pos.x, pos.y, 0.0f}, 0.45f, 0.15f);
    GameAudio::PlayAt(world, "pickup_rare", {pos.x, pos.y, 0.0f}, 0.4f, 0.2f);
    if (Near(world, pos, ShakeDistance)) {
        if (CameraShake* shake = CameraShake::Find(world)) shake->Shake(0.8f, 0.15f);
    }
}

// Not included in fallsUnderWay, so that count says nothing about a wave still spreading.
engine::Task UnicornFx::ShockWave(engine::Vec2 pos) {
    engine::World& world = GetWorld();
    engine::Object& wave = world.CreateObject(WaveName);
    wave.SetPosition({pos.x, pos.y, 0.0f});
    auto& renderer = wave.Add<engine::SpriteRenderer>();
    renderer.sprite = WaveSprite(world);
    renderer.SetSortingLayerName("Effects");
    renderer.sortingOrder = WaveOrder;
    float t = 0.0f;
    while (t < WaveSeconds) {
        t += world.GetTime().deltaTime;
        const float k = std::clamp(t / WaveSeconds, 0.0f, 1.0f);
        // Spreads fast and then slows: at k = 0.5 this is 0.75, which makes the scale 0.8 of
        // WaveScale.
        const float eased = 1.0f - (1.0f - k) * (1.0f - k);
        const float scale = WaveScale * (0.2f + 0.8f * eased);
        // Flattened to three quarters in height so that the ring seems to lie on the ground.
        wave.SetLocalScale({scale, 0.75f * scale, 1.0f});
        // Opaque for the first half, then fading to 0; at k = 0.75 the alpha is 0.5.
        renderer.color = engine::Color::White.WithAlpha(k < 0.5f ? 1.0f : 2.0f * (1.0f - k));
        co_await engine::NextFrame();
    }
    world.Destroy(wave);
}

}  // namespace game
