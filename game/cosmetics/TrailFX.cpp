/*
 * Leaves particles behind a character according to the trail index in its lobby record. Each late
 * update measures the step since the previous frame and gives up early when nothing should show.
 * Otherwise it runs the timer down, adds the step to the travelled distance and hands over to the
 * emitter. That spawns a particle once the trail's own conditions hold, then restarts both the
 * timer and the distance.
 */
#include "game/cosmetics/TrailFX.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "game/combat/CombatFX.hpp"
#include "game/combat/Health.hpp"
#include "game/lobby/LobbyPlayer.hpp"

namespace game {
namespace {

constexpr engine::Vec2 Up{0.0f, 1.0f};
constexpr engine::Vec2 Down{0.0f, -1.0f};

engine::Color32 Either(engine::World& world, float chance, engine::Color32 first, engine::Color32 second) {
    return world.random.Value() < chance ? first : second;
}

}  // namespace

void TrailFX::Awake() {
    lobby = GetObject().Get<LobbyPlayer>();
    health = GetObject().Get<Health>();
    // Only the first renderer found is kept; it stands for the visibility of the whole character.
    for (engine::SpriteRenderer* renderer : GetObject().GetAllInChildren<engine::SpriteRenderer>()) {
        anyRenderer = renderer;
        break;
    }
    // Starting from the current position keeps the first frame from measuring a step from the
    // origin.
    lastPos = GetObject().Position().XY();
}

void TrailFX::LateUpdate() {
    const engine::Vec2 position = GetObject().Position().XY();
    const engine::Vec2 previous = lastPos;
    // Updated before the early returns, so movement made while dead, hidden or without a trail is
    // not counted as one long step afterwards.
    lastPos = position;
    const LobbyPlayer* record = lobby.Get();
    if (!record || record->trail.Get() == 0) return;
    if (const Health* hitPoints = health.Get(); hitPoints && hitPoints->CurrentHealth() <= 0.0f) return;
    const float distance = engine::Vec2::Distance(position, previous);
    if (distance > TeleportDistance) return;
    // Only a renderer that exists and is switched off stops the trail; a character without one
    // still leaves particles.
    if (const engine::SpriteRenderer* shown = anyRenderer.Get(); shown && !shown->IsActiveAndEnabled()) return;
    timer -= GetWorld().GetTime().deltaTime;
    moved += distance;
    Emit(record->trail.Get(), position);
}

void TrailFX::Emit(int trailIndex, engine::Vec2 position) {
    engine::World& world = GetWorld();
    const engine::Vec2 offset{world.random.Range(-0.18f, 0.18f), world.random.Range(-0.05f, 0.12f)};
    // Distance adds up over frames: at 0.05 a frame, the third frame reaches 0.15 and passes the
    // 0.12 step.
    const bool hasTravelled = moved > StepDistance;
    switch (trailIndex) {
        case 1:
            if (!hasTravelled || timer > 0.0f) return;
            timer = 0.07f;
            Spark(position + offset + engine::Vec2{0.0f, 0.1f}, Up, Either(world, 0.5f, Gold, Pale));
            break;
        case 2:
            if (!hasTravelled || timer > 0.0f) return;
            timer = 0.06f;
            Spark(position + offset, Up, Either(world, 0.6f, Ember, EmberHot));
            break;
        case 3:
            if (!hasTravelled || timer > 0.0f) return;
            timer = 0.08f;
            Spark(position + offset + engine::Vec2{0.0f, 0.15f}, Down, Either(world, 0.5f, Ice, Snow));
            break;
        case 4: {
            if (timer > 0.0f) return;
            // The aura does not require travel; standing still only stretches the wait from 0.09
            // to 0.22 seconds.
            timer = hasTravelled ? 0.09f : 0.22f;
            const engine::Vec2 at = position + engine::Vec2{world.random.Range(-0.3f, 0.3f), world.random.Range(0.0f, 0.7f)};
            if (world.random.Value() < 0.5f) {
                CombatFX::Puff(world, at, 1, Shadow.ToColor());
            } else {
                Spark(at, Up, ShadowLight);
            }
            break;
        }
        default: return;
    }
    // Reached only after a particle was made; the early returns keep the distance gathered so far.
    moved = 0.0f;
}

void TrailFX::Spark(engine::Vec2 at, engine::Vec2 direction, engine::Color32 color) {
    CombatFX::Sparks(GetWorld(), at, direction, 1, color.ToColor());
}

}  // namespace game
