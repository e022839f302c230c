/*
 * Picks the frame from World time plus a random offset of up to ten seconds drawn in Awake. No
 * frame counter is kept, so a late update simply lands on the frame due by then.
 */
#include "game/visuals/SpriteFlipbook.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include <cmath>

namespace game {

void SpriteFlipbook::Awake() {
    engine::Object& object = GetObject();
    engine::SpriteRenderer* renderer = object.Get<engine::SpriteRenderer>();
    spriteRenderer = renderer ? renderer : &object.Add<engine::SpriteRenderer>();
    timeOffset = GetWorld().random.Value01Exclusive() * 10.0f;
}

int SpriteFlipbook::FrameAt(double time) const {
    if (frames.empty()) return -1;
    const auto step = static_cast<long long>(std::floor((time + timeOffset) * framesPerSecond));
    const auto count = static_cast<long long>(frames.size());
    // The second remainder keeps steps below zero in range: with 4 frames, step -1 gives 3 and
    // step 9 gives 1.
    return static_cast<int>(((step % count) + count) % count);
}

void SpriteFlipbook::Update() {
    engine::SpriteRenderer* renderer = spriteRenderer.Get();
    const int index = FrameAt(GetWorld().GetTime().time);
    if (!renderer || index < 0) return;
    renderer->sprite = frames[static_cast<std::size_t>(index)];
}

}  // namespace game
