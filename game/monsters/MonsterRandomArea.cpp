/*
 * Walks an object between random waypoints on the server. Update owns the decisions, switching
 * between pausing and walking and feeding the animator, while FixedUpdate does the moving; they
 * share currentTarget and isPaused.
 */
#include "game/monsters/MonsterRandomArea.hpp"

#include "engine/anim/Animator.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/Random.hpp"

namespace game {

// The first waypoint is the object's own place, so it begins with a pause and then draws a real
// one.
void MonsterRandomArea::OnEnable() { currentTarget = Position(); }

engine::Vec2 MonsterRandomArea::Position() const { return GetObject().Position().XY(); }

void MonsterRandomArea::ShowWalk(bool isMoving, engine::Vec2 direction) {
    engine::Animator* walk = animator.Get();
    walk->SetBool("isMoving", isMoving);
    // The last direction stays set, so a standing object keeps its facing.
    if (!isMoving) return;
    walk->SetFloat("moveX", direction.x);
    walk->SetFloat("moveY", direction.y);
}

void MonsterRandomArea::Update() {
    if (!IsServerActive() || !animator.Get()) return;
    if (isPaused) {
        pauseTimer -= GetWorld().GetTime().deltaTime;
        ShowWalk(false, {});
        if (pauseTimer > 0.0f) return;
        isPaused = false;
        ChooseNewTarget();
    }
    const engine::Vec2 gap = currentTarget - Position();
    const float distance = gap.Length();
    if (distance <= arriveThreshold) {
        isPaused = true;
        pauseTimer = GetWorld().random.Range(pauseTimeRange.x, pauseTimeRange.y);
        ShowWalk(false, {});
        return;
    }
    ShowWalk(true, gap * (1.0f / distance));
}

void MonsterRandomArea::ChooseNewTarget() {
    engine::Random& random = GetWorld().random;
    engine::Vec2 candidate = currentTarget;
    // Offsets start from the old waypoint, not from the object. A draw within arriveThreshold of
    // the object is repeated; if the tenth is too close as well, it is kept and just leads to
    // another pause.
    for (int draw = 1; draw <= MaxDraws; ++draw) {
        const engine::Vec2 offset{random.Range(areaMin.x, areaMax.x), random.Range(areaMin.y, areaMax.y)};
        candidate = currentTarget + offset;
        if ((candidate - Position()).Length() > arriveThreshold) break;
    }
    currentTarget = candidate;
}

void MonsterRandomArea::FixedUpdate() {
    if (!IsServerActive() || isPaused) return;
    const engine::Vec2 gap = currentTarget - Position();
    const float distance = gap.Length();
    if (distance <= arriveThreshold) return;
    // The step is not shortened near the waypoint, so it must stay small beside arriveThreshold:
    // speed 1.5 at 0.02 s gives 0.03 against 0.1.
    const engine::Vec2 step = gap * (speed * GetWorld().GetTime().fixedDeltaTime / distance);
    const engine::Vec3 at = GetObject().Position();
    GetObject().SetPosition({at.x + step.x, at.y + step.y, at.z});
}

}  // namespace game
