#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/Sprite.hpp"

namespace engine {
class Object;
class World;
}  // namespace engine

namespace game {

/// The bat's screech on a client: a ring that closes in over the bat during the wind-up, then a
/// fan of three arcs flying along the wave's path. Every effect runs on one runner object per
/// World, kept across scenes.
class BatSonicFx final : public engine::Component {
public:
    static constexpr const char* RunnerName = "BatSonicFx";
    static constexpr const char* ChargeName = "BatCharge";
    static constexpr const char* WaveName = "BatSonicWave";
    static constexpr int EffectOrder = 25;
    static constexpr float ChargeSeconds = 0.4f;
    static constexpr float Lift = 0.9f;

    /// The wind-up ring over that bat; nothing on a headless process or without a bat.
    static void Charge(engine::Object* bat);
    /// The wave from `start` along `dir` at `speed` until it has gone `range`.
    static void Wave(engine::World& world, engine::Vec2 start, engine::Vec2 dir, float speed, float range);
    /// The World's runner, made on first use.
    static BatSonicFx& Runner(engine::World& world);
    [[nodiscard]] static engine::SpritePtr WaveSprite();
    [[nodiscard]] static engine::SpritePtr RingSprite();

private:
    engine::Task ChargeRoutine(engine::Handle<engine::Object> bat);
    engine::Task WaveRoutine(engine::Vec2 start, engine::Vec2 dir, float speed, float range);
    engine::Object& NewEffect(const char* name, engine::SpritePtr sprite);
};

}  // namespace game
