#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Task.hpp"
#include "engine/math/Color.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/Sprite.hpp"

#include <array>

namespace engine {
class World;
}

namespace game {

/// The client's bombs: a painted bomb blinking ever faster until its fuse is spent, and the
/// orange ring of an explosion widening and fading. One runner per World carries the routines;
/// each bomb and blast object lives only as long as its routine. Nothing on a headless process.
class BombFx final : public engine::Component {
public:
    static constexpr const char* RunnerName = "BombFx";
    static constexpr const char* BombName = "Bomb";
    static constexpr const char* BlastName = "BombBlast";
    static constexpr int BlastTex = 96;
    static constexpr int BlastOrder = 30;
    static constexpr float BlastSeconds = 0.4f;
    /// Top row first: spark, fuse, outline, body, highlight and shade.
    static constexpr std::array<const char*, 10> BombRows{"......Z...",  //
                                                          ".....B....",  //
                                                          "...oooo...",  //
                                                          "..oKHKko..",  //
                                                          ".oKHKKKko.",  //
                                                          ".oKKKKkko.",  //
                                                          ".oKKKkkko.",  //
                                                          "..okkkko..",  //
                                                          "...oooo...",  //
                                                          ".........."};
    static constexpr engine::Color LitColor{1.0f, 0.55f, 0.45f, 1.0f};
    static constexpr float LitScale = 1.08f;

    /// A blinking bomb at the position for `fuse` seconds.
    static void Placed(engine::World& world, engine::Vec2 position, float fuse);
    /// The blast with the explosion's sound.
    static void Explode(engine::World& world, engine::Vec2 position, float radius);
    /// The widening ring alone, without sound.
    static void Blast(engine::World& world, engine::Vec2 position, float radius);
    /// The World's runner, made on the first call; none on a headless process.
    static BombFx* Runner(engine::World& world);

    /// Painted once: the 10 x 10 bomb ("BombPlaced") and the 96 x 96 blast ring ("BombBlast").
    [[nodiscard]] static const engine::SpritePtr& BombSprite();
    [[nodiscard]] static const engine::SpritePtr& BlastSprite();
    /// Whether the bomb shows lit `t` seconds into a fuse of `fuse` seconds.
    [[nodiscard]] static bool IsLit(float t, float fuse);
    /// The blast's scale and alpha `t` seconds after it began.
    [[nodiscard]] static float BlastScale(float t, float radius);
    [[nodiscard]] static float BlastAlpha(float t);

private:
    engine::Task FuseRoutine(engine::Vec2 position, float fuse);
    engine::Task BlastRoutine(engine::Vec2 position, float radius);
};

}  // namespace game
