/*
 * Builds a pool of sprite objects once, then moves, tints and toggles them frame by frame. Awake
 * makes the pool through SetUp under one runtime root; Update finds the camera, switches that root
 * by distance and passes the view rectangle on to the Animate methods. Clouds and shafts are
 * computed from the time and stored offsets, while fireflies and leaves carry their own age and
 * are reused in place. The bloom's end time lives in a World service, so one StartBloom reaches
 * every ambience of that World. Sprites, counts and shaft positions must be set before Awake,
 * which fixes the size of the pool.
 */
#include "game/audio/ArenaAmbience.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/math/Random.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/combat/CombatFX.hpp"
#include "game/combat/Health.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/PlayerStats.hpp"

#include <algorithm>
#include <cmath>

namespace game {
namespace {

// Kept as a World service rather than in a component, so that all ambiences read the same end
// time.
struct BloomState {
    double until = -1.0;
};

// Points tried per firefly slot and frame; a slot that finds none stays dark and tries again next
// frame while it is still wanted.
constexpr int SpawnTries = 12;
// World units an anchor may lie outside the view before its firefly goes out, so a small camera
// move at the edge does not drop it.
constexpr float ViewMargin = 1.5f;
// Seconds a firefly must have lived before it can be collected, so one that spawns on the player
// is seen first.
constexpr float CollectAge = 1.0f;
constexpr engine::Color SparkColor{1.0f, 0.9411765f, 0.6039216f, 1.0f};
constexpr engine::Color NumberColor{1.0f, 0.8784314f, 0.41568628f, 1.0f};

/// Left and bottom edges inclusive, right and top exclusive.
bool InsideWidened(const engine::Rect& view, engine::Vec2 point, float margin) {
    return point.x >= view.x - margin && point.x < view.x + view.width + margin && point.y >= view.y - margin &&
           point.y < view.y + view.height + margin;
}

// Both radii are inclusive.
bool InRing(engine::Vec2 point, engine::Vec2 centre, float minR, float maxR) {
    const float distance = (point - centre).Length();
    return distance >= minR && distance <= maxR;
}

}  // namespace

// Replaces the end time instead of extending it: 30 seconds asked for at time 100 end at 130, but
// a further call for 5 seconds at time 110 moves the end to 115.
void ArenaAmbience::StartBloom(engine::World& world, float seconds) {
    world.Service<BloomState>().until = world.GetTime().time + seconds;
    GameAudio::Play(world, "firefly_bloom", BloomVolume, 0.0f);
}

double ArenaAmbience::BloomUntil(const engine::World& world) {
    const BloomState* state = world.FindService<BloomState>();
    return state ? state->until : -1.0;
}

bool ArenaAmbience::Bloom(const engine::World& world) { return world.GetTime().time < BloomUntil(world); }

engine::Vec3 ArenaAmbience::Snap(engine::Vec2 point) { return {LootKit::Snap(point.x), LootKit::Snap(point.y), 0.0f}; }

// std::fmod keeps the sign of the value, so a negative remainder is lifted by one size: with size
// 80, -3 becomes 77 and 165 becomes 5. A size of zero or less gives 0, where fmod by zero would
// give NaN.
float ArenaAmbience::Wrap(float value, float size) {
    if (size <= 0.0f) return 0.0f;
    const float wrapped = std::fmod(value, size);
    return wrapped < 0.0f ? wrapped + size : wrapped;
}

// Samples lie at 10, 30, 50, 70 and 90 percent of each side, so the result is a multiple of 1/25;
// ten hits give 0.4.
float ArenaAmbience::BandFraction(const engine::Rect& view, engine::Vec2 centre, float minR, float maxR) {
    int inside = 0;
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) {
            const engine::Vec2 point{view.x + (static_cast<float>(i) + 0.5f) / 5.0f * view.width,
                                     view.y + (static_cast<float>(j) + 0.5f) / 5.0f * view.height};
            if (InRing(point, centre, minR, maxR)) ++inside;
        }
    }
    return static_cast<float>(inside) / 25.0f;
}

// With 26 slots a fraction of 0.2 wants 5 fireflies (5.2 rounded), and 13 in a bloom (0.2 × 2.5 ×
// 26).
int ArenaAmbience::WantedFireflies(float fraction, bool bloom, int slots) {
    const float share = std::min(1.0f, bloom ? fraction * 2.5f : fraction);
    return static_cast<int>(engine::math::Round(share * static_cast<float>(slots)));
}

// Headless, SetUp never runs, so the root handle stays empty and Layer returns an empty list.
void ArenaAmbience::Awake() {
    if (LootKit::Headless(GetWorld())) {
        SetEnabled(false);
        return;
    }
    SetUp();
}

// The order of draws from `layout` is part of the look: each cloud takes flip, x and y, then each
// shaft its phase. The seed is fixed, so equal settings give equal layouts, and a changed cloud
// count also changes the shaft phases.
void ArenaAmbience::SetUp() {
    engine::World& world = GetWorld();
    runtimeRoot = &world.CreateObject("AmbienceRuntime", &GetObject());
    engine::Random layout(LayoutSeed);
    // Zero clouds without sprites also keeps the modulo below from dividing by zero.
    const int cloudsMade = cloudSprites.empty() ? 0 : cloudCount;
    for (int j = 0; j < cloudsMade; ++j) {
        auto& cloud = NewRenderer("Cloud", cloudSprites[static_cast<std::size_t>(j) % cloudSprites.size()], cloudOrder);
        cloud.isFlippedX = layout.Value01Exclusive() < 0.5f;
        const float x = cloudField * layout.Value01Exclusive();
        const float y = cloudField * layout.Value01Exclusive();
        clouds.emplace_back(&cloud);
        cloudBase.push_back({x, y});
    }
    if (shaftSprite) {
        const engine::Vec2 centre = GetObject().Position().XY();
        for (const engine::Vec2 offset : shaftPositions) {
            auto& shaft = NewRenderer("LightShaft", shaftSprite, shaftOrder);
            // Shafts are placed only here; later frames change just their alpha.
            shaft.GetObject().SetPosition(Snap(centre + offset));
            shafts.emplace_back(&shaft);
            shaftPhase.push_back(layout.Value01Exclusive() * 10.0f);
        }
    }
    if (fireflySprite) {
        for (int i = 0; i < fireflyCount; ++i) {
            auto& renderer = NewRenderer("Firefly", fireflySprite, fireflyOrder);
            renderer.SetEnabled(false);
            fireflies.push_back({&renderer, {}, random.Value01Exclusive() * 20.0f, 0.0f, false});
        }
    }
    if (!leafSprites.empty()) {
        for (int j = 0; j < leafCount; ++j) {
            auto& renderer = NewRenderer("Leaf", leafSprites[static_cast<std::size_t>(j) % leafSprites.size()], leafOrder);
            renderer.SetEnabled(false);
            Leaf leaf;
            leaf.renderer = &renderer;
            leaves.push_back(leaf);
        }
    }
    // Matches `visible`, which starts false; Update calls SetActive only when that flag changes,
    // so an active root here would stay shown while the camera is far away.
    runtimeRoot->SetActive(false);
}

// Needs the runtime root to exist. Parenting each object to it lets one SetActive switch all
// layers and lets Layer find them by name.
engine::SpriteRenderer& ArenaAmbience::NewRenderer(std::string name, engine::SpritePtr sprite, int order) {
    engine::Object& object = GetWorld().CreateObject(std::move(name), runtimeRoot.Get());
    auto& renderer = object.Add<engine::SpriteRenderer>();
    renderer.sprite = std::move(sprite);
    renderer.SetSortingLayerName(sortingLayer);
    renderer.sortingOrder = order;
    return renderer;
}

int ArenaAmbience::LiveFireflies() const {
    return static_cast<int>(std::ranges::count_if(fireflies, [](const Firefly& firefly) { return firefly.alive; }));
}

std::vector<engine::SpriteRenderer*> ArenaAmbience::Layer(std::string_view name) const {
    std::vector<engine::SpriteRenderer*> found;
    if (const engine::Object* root = runtimeRoot.Get()) {
        for (engine::Object* child : root->Children()) {
            if (child->Name() == name) found.push_back(child->Get<engine::SpriteRenderer>());
        }
    }
    return found;
}

// Stays within 0.7 units sideways and 0.45 up or down. PlaceFirefly subtracts the same offset that
// AnimateFireflies adds, so both must use this function with the same clock.
engine::Vec2 ArenaAmbience::Wobble(float time, float phase) {
    return {std::sin(0.7f * time + phase) * 0.7f, std::sin(0.53f * time + 1.3f * phase) * 0.45f};
}

// A bad index, negative ones included, makes at() throw. The next update can still put the firefly
// out if its slot is not wanted or its anchor is outside the widened view.
void ArenaAmbience::PlaceFirefly(int index, engine::Vec2 shownAt, float age) {
    Firefly& firefly = fireflies.at(static_cast<std::size_t>(index));
    firefly.anchor = shownAt - Wobble(static_cast<float>(GetWorld().GetTime().time), firefly.phase);
    firefly.age = age;
    firefly.alive = true;
}

void ArenaAmbience::Update() {
    engine::World& world = GetWorld();
    // While no camera is held, the search runs at most once per CameraSearchSeconds instead of
    // every frame.
    if (!cam.Get() && world.GetTime().time >= nextCameraSearch) {
        nextCameraSearch = world.GetTime().time + CameraSearchSeconds;
        cam = engine::Camera::Main(world);
    }
    const engine::Camera* camera = cam.Get();
    engine::Object* root = runtimeRoot.Get();
    if (!camera || !root) return;
    const engine::Vec2 centre = GetObject().Position().XY();
    const engine::Vec2 eye = camera->GetObject().Position().XY();
    const bool near = (eye - centre).Length() < activeRange;
    if (near != visible) {
        visible = near;
        root->SetActive(near);
    }
    // Out of range, fireflies and leaves stop ageing and resume where they were, while clouds and
    // shafts take the state of the current time on return.
    if (!near) return;
    // orthographicSize is half the view's height: 10 with an aspect of 1.6 gives a view 32 wide
    // and 20 high.
    const float halfH = camera->orthographicSize;
    const float halfW = halfH * camera->Aspect();
    const engine::Rect view{eye.x - halfW, eye.y - halfH, 2.0f * halfW, 2.0f * halfH};
    AnimateClouds(centre);
    AnimateShafts();
    AnimateFireflies(centre, view);
    AnimateLeaves(view);
}

void ArenaAmbience::AnimateClouds(engine::Vec2 centre) {
    engine::World& world = GetWorld();
    auto* network = world.FindService<net::NetworkContext>();
    // Network time, with the fixed layout seed, lets connected clients with equal settings see the
    // clouds in the same places; offline the World's own time serves.
    const double time =
        network && network->IsClientActive() ? network->Client().NetworkTime() : world.GetTime().time;
    const float t = static_cast<float>(time);
    const float half = cloudField / 2.0f;
    for (std::size_t j = 0; j < clouds.size(); ++j) {
        engine::SpriteRenderer* cloud = clouds[j].Get();
        if (!cloud) continue;
        const float x = Wrap(wind.x * t + cloudBase[j].x, cloudField);
        const float y = Wrap(wind.y * t + cloudBase[j].y, cloudField);
        // Fades a cloud over the last 6 units before the field's edge, so it is invisible when
        // Wrap moves it to the other side. In a field of 80, x = 3 and y = 40 give 3 / 6 = 0.5,
        // and x = 0 gives 0.
        const float edge = std::min(half - std::fabs(x - half), half - std::fabs(y - half)) / 6.0f;
        cloud->color = cloudColor.WithAlpha(cloudColor.a * engine::math::Clamp01(edge));
        cloud->GetObject().SetPosition(Snap(centre + engine::Vec2{x - half, y - half}));
    }
}

void ArenaAmbience::AnimateShafts() {
    const float t = static_cast<float>(GetWorld().GetTime().time);
    for (std::size_t i = 0; i < shafts.size(); ++i) {
        if (engine::SpriteRenderer* shaft = shafts[i].Get()) {
            // The factor swings between 0.1 and 1, so a shaft dims but never goes out, over about
            // 18 seconds.
            shaft->color = shaftColor.WithAlpha(shaftColor.a * (std::sin(0.35f * t + shaftPhase[i]) * 0.45f + 0.55f));
        }
    }
}

// Slots with an index below the wanted count may be lit, so a falling count puts out the highest
// ones first. Each slot is retired, refilled, moved, tested for collection and tinted in that
// order.
void ArenaAmbience::AnimateFireflies(engine::Vec2 centre, const engine::Rect& view) {
    if (fireflies.empty()) return;
    engine::World& world = GetWorld();
    const bool bloom = Bloom(world);
    const float minR = bloom ? BloomMinRadius : fireflyMinRadius;
    const float maxR = fireflyMaxRadius;
    const int wanted = WantedFireflies(BandFraction(view, centre, minR, maxR), bloom, static_cast<int>(fireflies.size()));
    const float t = static_cast<float>(world.GetTime().time);
    const float dt = world.GetTime().deltaTime;
    for (std::size_t i = 0; i < fireflies.size(); ++i) {
        Firefly& firefly = fireflies[i];
        const bool isWanted = static_cast<int>(i) < wanted;
        // Only the anchor and the view are tested, not the ring, so a firefly spawned close in
        // during a bloom may live on after it.
        if (firefly.alive && (!isWanted || !InsideWidened(view, firefly.anchor, ViewMargin))) firefly.alive = false;
        if (isWanted && !firefly.alive) firefly.alive = TrySpawnFirefly(firefly, centre, view, minR, maxR);
        engine::SpriteRenderer* renderer = firefly.renderer.Get();
        if (!renderer) continue;
        if (!firefly.alive) {
            renderer->SetEnabled(false);
            continue;
        }
        firefly.age += dt;
        const engine::Vec2 at = firefly.anchor + Wobble(t, firefly.phase);
        const engine::Vec3 snapped = Snap(at);
        renderer->GetObject().SetPosition(snapped);
        // Tests the snapped position, which is where the firefly is drawn.
        if (firefly.age > CollectAge && TryCollect(snapped.XY(), bloom)) {
            firefly.alive = false;
            renderer->SetEnabled(false);
            continue;
        }
        renderer->SetEnabled(true);
        // The sine is mapped to 0..1 before the power, which keeps pow's base from going negative
        // and makes the bright peaks short; a middle value of 0.5 ends near 0.3. The result lies
        // in 0.15..1, and the age fades a new firefly in over 1.5 seconds.
        const float twinkle = std::pow(std::sin(1.4f * t + 2.0f * firefly.phase) * 0.5f + 0.5f, 2.5f) * 0.85f + 0.15f;
        renderer->color = (bloom ? BloomColor : fireflyColor).WithAlpha(twinkle * engine::math::Clamp01(firefly.age / 1.5f));
    }
}

// Draws random points in the view until one falls in the ring. On failure the firefly is left
// unchanged.
bool ArenaAmbience::TrySpawnFirefly(Firefly& firefly, engine::Vec2 centre, const engine::Rect& view, float minR,
                                    float maxR) {
    for (int attempt = 0; attempt < SpawnTries; ++attempt) {
        const engine::Vec2 point{view.x + random.Value01Exclusive() * view.width,
                                 view.y + random.Value01Exclusive() * view.height};
        if (!InRing(point, centre, minR, maxR)) continue;
        firefly.anchor = point;
        firefly.age = 0.0f;
        return true;
    }
    return false;
}

// Checks the cooldown first, then the player and the distance; the cooldown starts only on success
// and is shared by all fireflies of this ambience.
bool ArenaAmbience::TryCollect(engine::Vec2 at, bool bloom) {
    engine::World& world = GetWorld();
    const double now = world.GetTime().time;
    if (now < nextCollectTime) return false;
    LobbyPlayer* local = GameInput::LocalLobbyPlayer(world);
    if (!local || !local->IsInMatch()) return false;
    engine::Object& player = local->GetObject();
    const Health* health = player.Get<Health>();
    if (!health || !health->IsAlive()) return false;
    const engine::Vec2 reachFrom = player.Position().XY() + engine::Vec2{0.0f, 0.3f};
    if ((reachFrom - at).Length() > CollectReach) return false;
    nextCollectTime = now + (bloom ? 0.4 : 1.2);
    if (PlayerStats* stats = player.Get<PlayerStats>()) stats->CmdCollectFirefly();
    CombatFX::Sparks(world, at, {0.0f, 1.0f}, 6, SparkColor);
    // The command carries no amount, so the number shown is worked out here: 6, or 12 in a bloom.
    CombatFX::ShowNumber(world, at + engine::Vec2{0.0f, 0.3f}, "+" + std::to_string(bloom ? 2 * FireflyExp : FireflyExp),
                         NumberColor, false);
    GameAudio::Play(world, "pickup_common", 0.35f, 0.2f);
    return true;
}

void ArenaAmbience::AnimateLeaves(const engine::Rect& view) {
    if (leaves.empty()) return;
    const float dt = GetWorld().GetTime().deltaTime;
    // Counts leaves that are due: at 1.6 per second one falls due every 0.625 seconds.
    leafSpawnTimer += dt * leafSpawnPerSecond;
    for (Leaf& leaf : leaves) {
        engine::SpriteRenderer* renderer = leaf.renderer.Get();
        if (!renderer) continue;
        // A negative age marks a free slot.
        if (leaf.age < 0.0f) {
            if (leafSpawnTimer >= 1.0f) {
                leafSpawnTimer -= 1.0f;
                SpawnLeaf(leaf, view);
            }
            continue;
        }
        leaf.age += dt;
        if (leaf.age >= leafLifetime) {
            leaf.age = -1.0f;
            renderer->SetEnabled(false);
            continue;
        }
        leaf.pos += leaf.vel * dt;
        // The sway is added only to the drawn position, so it does not build up in `pos`.
        renderer->GetObject().SetPosition(Snap({leaf.pos.x + std::sin(leaf.phase + 2.2f * leaf.age) * 0.35f, leaf.pos.y}));
        // Steps 3.5 times a second; bit 0 flips x on each step and bit 1 flips y on every second
        // one, giving a tumble of four poses.
        const int k = static_cast<int>(std::floor((leaf.phase + leaf.age) * 3.5f));
        renderer->isFlippedX = (k & 1) != 0;
        renderer->isFlippedY = (k & 2) != 0;
        // Fades in over 0.5 seconds and out over the last 1.2: with a lifetime of 6, ages 0.25 and
        // 5.4 both give half alpha.
        renderer->color = engine::Color::White.WithAlpha(engine::math::Clamp01(2.0f * leaf.age) *
                                                         engine::math::Clamp01((leafLifetime - leaf.age) / 1.2f));
    }
    // Limits what piles up while no slot is free, so freed slots are not all refilled in a burst.
    leafSpawnTimer = std::min(leafSpawnTimer, 1.5f);
}

void ArenaAmbience::SpawnLeaf(Leaf& leaf, const engine::Rect& view) {
    // Starts above the view, and up to 3 units left of it because the default wind carries leaves
    // to the right.
    leaf.pos = {random.Range(view.x - 3.0f, view.x + view.width), view.y + view.height + 0.5f};
    leaf.vel = {wind.x * 1.4f + random.Range(0.0f, 0.4f), -random.Range(0.7f, 1.1f)};
    leaf.age = 0.0f;
    leaf.phase = random.Value01Exclusive() * 10.0f;
    if (engine::SpriteRenderer* renderer = leaf.renderer.Get()) {
        // The list cannot be empty here unless it was changed after SetUp, which makes leaves only
        // when there are sprites.
        renderer->sprite = leafSprites[static_cast<std::size_t>(random.RangeExclusive(0, static_cast<int>(leafSprites.size())))];
        renderer->SetEnabled(true);
    }
}

}  // namespace game
