#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Color.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "game/drop_loot/NetworkChest.hpp"

#include <string_view>
#include <vector>

namespace engine {
class SpriteRenderer;
}

namespace game {

/// Client decoration of a chest: the golden aura of giant chests, the beam of beacon chests, the
/// hint over a chest in reach, idle sparkles, and the burst of sparks and dust with a small punch
/// when it opens. Every position lies on the 1/32-unit pixel grid.
class ChestFX final : public engine::Component {
public:
    static constexpr engine::Color Gold{0.949f, 0.769f, 0.353f, 1.0f};
    static constexpr engine::Color SparkWarm{1.0f, 0.957f, 0.753f, 1.0f};
    static constexpr double BurstGuardSeconds = 0.2;
    static constexpr const char* RootName = "ChestFX";

    /// One pooled particle; its renderer is enabled while in use.
    struct Particle {
        engine::Handle<engine::SpriteRenderer> sr;
        engine::Vec2 pos;
        engine::Vec2 vel;
        float age = 0.0f;
        float life = 0.0f;
        float gravity = 0.0f;
        engine::Color color = engine::Color::White;
        bool twinkle = false;
    };

    void Awake() override;
    void OnDestroy() override;
    void LateUpdate() override;

    void PlayOpenBurst();

    [[nodiscard]] const std::vector<Particle>& Particles() const { return particles; }
    [[nodiscard]] int ParticlesInUse() const;
    [[nodiscard]] engine::SpriteRenderer* Aura() const { return aura.Get(); }
    [[nodiscard]] engine::SpriteRenderer* Beam() const { return beam.Get(); }
    [[nodiscard]] engine::SpriteRenderer* HintRenderer() const { return hint.Get(); }
    [[nodiscard]] float HintAlpha() const { return hintAlpha; }

private:
    void OnOpenedChanged(bool opened);
    engine::SpriteRenderer& NewRenderer(std::string_view name, std::string_view sprite, std::string_view layer,
                                        int order);
    engine::SpriteRenderer& SpawnParticle(engine::Vec2 pos, engine::Vec2 vel, float gravity, float life,
                                          engine::Color color, bool large, bool twinkle, std::string_view sprite = {});
    void UpdateParticles();
    void UpdateAura(engine::Vec2 center, engine::Vec2 extent, double time);
    void UpdateAmbient(engine::Vec2 center, engine::Vec2 extent);
    void UpdateHint(engine::Vec2 center, engine::Vec2 extent, double time);
    void UpdatePunch(double time);
    [[nodiscard]] float HintTarget() const;

    engine::Handle<NetworkChest> chest;
    engine::Handle<engine::SpriteRenderer> chestRenderer;
    engine::Vec3 chestBaseScale{1.0f, 1.0f, 1.0f};
    bool giant = false;
    double startTime = 0.0;
    engine::Handle<engine::Object> fxRoot;
    engine::Handle<engine::SpriteRenderer> aura;
    engine::Handle<engine::SpriteRenderer> beam;
    engine::Handle<engine::SpriteRenderer> hint;
    float hintAlpha = 0.0f;
    float ambientTimer = 0.0f;
    double punchTime = -1.0;
    std::vector<Particle> particles;
};

}  // namespace game
