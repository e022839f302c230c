/*
 * Plays a walk cycle on a monster's picture, judging by how far its object moved between two
 * LateUpdate calls. Awake finds the picture and draws a random phase, so that monsters do not step
 * in unison. Start cuts the sheet into frames and records the first position, or disables the
 * component when there is nothing to draw.
 */
#include "game/monsters/MonsterWalker.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "game/drop_loot/LootKit.hpp"
#include "game/match/ArenaCampVisual.hpp"

#include <algorithm>
#include <cmath>

namespace game {
namespace {

constexpr float MaxPhase = 10.0f;
// Compared with a squared distance: shifts below about 0.0016 units per frame count as standing.
constexpr float MinMove = 2.5e-6f;
constexpr float TurnThreshold = 0.001f;

}  // namespace

int MonsterWalker::FrameAt(float tau, bool isMoving, int frameCount) {
    if (!isMoving || frameCount <= 0) return 0;
    const auto step = static_cast<long long>(std::floor(StepRate * tau));
    // The double modulo keeps negative steps in range: -1 becomes 3. At tau 0.3 the step is 2 and
    // frame 2 shows, or frame 1 if the sheet has just two.
    return std::min(WalkOrder[static_cast<std::size_t>(((step % 4) + 4) % 4)], frameCount - 1);
}

void MonsterWalker::Awake() {
    if (!body.Get()) body = GetObject().GetInChildren<engine::SpriteRenderer>(true);
    animOffset = MaxPhase * GetWorld().random.Value();
}

void MonsterWalker::Start() {
    if (LootKit::Headless(GetWorld()) || !body.Get()) {
        SetEnabled(false);
        return;
    }
    frames = ArenaCampVisual::Strip(ArenaCampVisual::Load(GetWorld(), sheet), FrameSize);
    if (frames && !frames->empty()) body->sprite = frames->front();
    lastPos = GetObject().Position();
}

void MonsterWalker::LateUpdate() {
    engine::SpriteRenderer* picture = body.Get();
    if (!picture || !frames || frames->empty()) return;
    const engine::Vec3 position = GetObject().Position();
    const engine::Vec3 delta = position - lastPos;
    lastPos = position;
    const bool isMoving = delta.x * delta.x + delta.y * delta.y > MinMove;
    // Nearly vertical motion keeps the previous facing.
    if (std::abs(delta.x) > TurnThreshold) isFacingRight = delta.x > 0.0f;
    const float tau = static_cast<float>(GetWorld().GetTime().time) + animOffset;
    picture->sprite = (*frames)[static_cast<std::size_t>(FrameAt(tau, isMoving, static_cast<int>(frames->size())))];
    picture->isFlippedX = isFacingRight;
}

}  // namespace game
