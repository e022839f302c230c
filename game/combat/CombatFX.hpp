#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Color.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/Sprite.hpp"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Object;
class SpriteRenderer;
class World;
}  // namespace engine

namespace game {

/// The client's small combat effects: floating damage numbers built from digit sprites, and
/// sparks and dust drawn as single sprites that fly, fall and fade. One per scene, made on first
/// use; numbers and particles are pooled and reused, never freed. Nothing on a headless process.
class CombatFX final : public engine::Component {
public:
    static constexpr int NumberOrder = 200;
    static constexpr int SparkOrder = 150;
    static constexpr int OrderCycle = 50;

    struct Number {
        engine::Object* root = nullptr;
        std::vector<engine::SpriteRenderer*> glyphs;
        engine::Vec2 pos;
        engine::Vec2 vel;
        float age = 0.0f;
        float life = 0.0f;
        engine::Color color;
        bool crit = false;
        bool active = false;
    };

    struct Particle {
        engine::SpriteRenderer* sr = nullptr;
        engine::Vec2 pos;
        engine::Vec2 vel;
        float age = 0.0f;
        float life = 0.0f;
        float gravity = 0.0f;
        float drag = 0.0f;
        engine::Color color;
    };

    /// None on a headless process; else the scene's effects, made as "CombatFX" the first time.
    [[nodiscard]] static CombatFX* Get(engine::World& world);

    /// A floating number, or the word for the text "MISS".
    static void ShowNumber(engine::World& world, engine::Vec2 position, std::string_view text, engine::Color color,
                           bool crit);
    /// Sparks fanned within 55 degrees of the direction (any direction when it is near zero).
    static void Sparks(engine::World& world, engine::Vec2 position, engine::Vec2 direction, int count,
                       engine::Color color);
    /// A flattened ring of dust rising, plus half as many white sparks.
    static void Puff(engine::World& world, engine::Vec2 position, int count, engine::Color dustColor);

    void LateUpdate() override;

    [[nodiscard]] const std::vector<Number>& Numbers() const { return numbers; }
    [[nodiscard]] const std::vector<Particle>& Particles() const { return particles; }

private:
    struct Instance {
        engine::Handle<CombatFX> fx;
    };

    void Show(engine::Vec2 position, std::string_view text, engine::Color color, bool crit);
    void Spray(engine::Vec2 position, engine::Vec2 direction, int count, engine::Color color);
    void Ring(engine::Vec2 position, int count, engine::Color dustColor);
    Number& FreeNumber();
    void LayOut(Number& number, const std::vector<engine::SpritePtr>& sprites);
    void Spawn(std::string_view spriteName, engine::Vec2 position, engine::Vec2 velocity, float gravity, float drag,
               float life, engine::Color color);
    engine::SpritePtr Glyph(char character);
    engine::SpritePtr MissSprite();
    void UpdateNumber(Number& number, float dt);
    void UpdateParticle(Particle& particle, float dt);

    std::vector<Number> numbers;
    std::vector<Particle> particles;
    std::map<char, engine::SpritePtr> glyphSprites;
    engine::SpritePtr missSprite;
    bool isMissLoaded = false;
    std::vector<engine::SpritePtr> spritesScratch;
    int orderCounter = 0;
};

}  // namespace game
