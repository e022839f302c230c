#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Color.hpp"
#include "engine/math/Random.hpp"
#include "engine/math/Rect.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/Sprite.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Camera;
class Object;
class SpriteRenderer;
class World;
}  // namespace engine

namespace game {

/// Decorates one arena on the client with drifting cloud shadows, pulsing light shafts, fireflies
/// the local player can collect for experience, and falling leaves. It sits at the arena's centre
/// and animates only while the camera is near; every sprite is made once at set-up. The firefly
/// bloom of an arena event widens the ring for every arena of the World. Switched off headless.
class ArenaAmbience final : public engine::Component {
public:
    static constexpr int PixelsPerUnit = 32;
    static constexpr int FireflyExp = 6;
    static constexpr float BloomMinRadius = 5.0f;
    static constexpr engine::Color BloomColor{1.0f, 0.82f, 0.3f, 1.0f};
    static constexpr float BloomVolume = 0.6f;
    static constexpr std::uint64_t LayoutSeed = 4711;
    static constexpr float CollectReach = 0.55f;
    /// Without a main camera one is looked for this often.
    static constexpr double CameraSearchSeconds = 0.5;

    // Settings, made on the scene object before it wakes.
    std::string sortingLayer = "World";
    float activeRange = 45.0f;
    engine::Vec2 wind{0.45f, 0.12f};
    std::vector<engine::SpritePtr> cloudSprites;
    int cloudCount = 26;
    float cloudField = 80.0f;
    engine::Color cloudColor{0.04f, 0.07f, 0.16f, 0.3f};
    int cloudOrder = 32000;
    engine::SpritePtr shaftSprite;
    std::vector<engine::Vec2> shaftPositions;
    engine::Color shaftColor{1.0f, 0.94f, 0.68f, 0.16f};
    int shaftOrder = 32050;
    engine::SpritePtr fireflySprite;
    int fireflyCount = 26;
    float fireflyMinRadius = 16.5f;
    float fireflyMaxRadius = 22.5f;
    engine::Color fireflyColor{1.0f, 0.97f, 0.62f, 1.0f};
    int fireflyOrder = 32100;
    std::vector<engine::SpritePtr> leafSprites;
    int leafCount = 10;
    float leafSpawnPerSecond = 1.6f;
    float leafLifetime = 6.0f;
    int leafOrder = 32150;

    /// The bloom shows until now + seconds (scaled time) in every arena, with its sound.
    static void StartBloom(engine::World& world, float seconds);
    /// Scaled time until which the bloom shows; -1 before the first.
    [[nodiscard]] static double BloomUntil(const engine::World& world);
    [[nodiscard]] static bool Bloom(const engine::World& world);
    /// To the nearest 1/32 unit, halves to even; z 0.
    [[nodiscard]] static engine::Vec3 Snap(engine::Vec2 point);
    /// value modulo size, in 0..size.
    [[nodiscard]] static float Wrap(float value, float size);
    /// The share of the 5 × 5 cell centres of the view whose distance from centre lies in minR..maxR.
    [[nodiscard]] static float BandFraction(const engine::Rect& view, engine::Vec2 centre, float minR, float maxR);
    /// The fireflies wanted for that fraction (2.5 times in a bloom, at most all), halves to even.
    [[nodiscard]] static int WantedFireflies(float fraction, bool bloom, int slots);

    void Awake() override;
    void Update() override;

    [[nodiscard]] engine::Object* Root() const { return runtimeRoot.Get(); }
    [[nodiscard]] bool IsVisible() const { return visible; }
    [[nodiscard]] int LiveFireflies() const;
    /// The renderers of one layer by its object name ("Cloud", "LightShaft", "Firefly", "Leaf").
    [[nodiscard]] std::vector<engine::SpriteRenderer*> Layer(std::string_view name) const;
    [[nodiscard]] double NextCollectTime() const { return nextCollectTime; }
    [[nodiscard]] bool IsFireflyAlive(int index) const { return fireflies.at(static_cast<std::size_t>(index)).alive; }
    /// Makes firefly i live with that age, its anchor chosen so that it shows at `shownAt` now.
    void PlaceFirefly(int index, engine::Vec2 shownAt, float age);

private:
    struct Firefly {
        engine::Handle<engine::SpriteRenderer> renderer;
        engine::Vec2 anchor;
        float phase = 0.0f;
        float age = 0.0f;
        bool alive = false;
    };
    struct Leaf {
        engine::Handle<engine::SpriteRenderer> renderer;
        engine::Vec2 pos;
        engine::Vec2 vel;
        float age = -1.0f;
        float phase = 0.0f;
    };

    void SetUp();
    [[nodiscard]] static engine::Vec2 Wobble(float time, float phase);
    engine::SpriteRenderer& NewRenderer(std::string name, engine::SpritePtr sprite, int order);
    void AnimateClouds(engine::Vec2 centre);
    void AnimateShafts();
    void AnimateFireflies(engine::Vec2 centre, const engine::Rect& view);
    void AnimateLeaves(const engine::Rect& view);
    void SpawnLeaf(Leaf& leaf, const engine::Rect& view);
    bool TrySpawnFirefly(Firefly& firefly, engine::Vec2 centre, const engine::Rect& view, float minR, float maxR);
    bool TryCollect(engine::Vec2 at, bool bloom);

    engine::Handle<engine::Camera> cam;
    double nextCameraSearch = 0.0;
    engine::Handle<engine::Object> runtimeRoot;
    bool visible = false;
    std::vector<engine::Handle<engine::SpriteRenderer>> clouds;
    std::vector<engine::Vec2> cloudBase;
    std::vector<engine::Handle<engine::SpriteRenderer>> shafts;
    std::vector<float> shaftPhase;
    std::vector<Firefly> fireflies;
    std::vector<Leaf> leaves;
    float leafSpawnTimer = 0.0f;
    double nextCollectTime = 0.0;
    /// The ambience's own draws (phases, spawns), apart from the World's shared source.
    engine::Random random{LayoutSeed + 1};
};

}  // namespace game
