/*
 * Each update turns the animator's state and normalised time into one sprite from the walk or idle
 * list and writes it to the object's renderer, which Awake looks up. Without a renderer or
 * animator nothing is drawn anew.
 */
#include "game/player/CharacterFrames.hpp"

#include "engine/anim/Animator.hpp"
#include "engine/core/Object.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "game/player/PlayerTemplate.hpp"

#include <cmath>

namespace game {

void CharacterFrames::Awake() { renderer = GetObject().Get<engine::SpriteRenderer>(); }

void CharacterFrames::Update() {
    engine::SpriteRenderer* target = renderer.Get();
    const engine::Animator* playing = animator.Get();
    if (!target || !playing) return;
    const bool isWalking = playing->IsInState(PlayerTemplate::WalkState);
    const engine::SpritePtr* frame = FrameAt(isWalking ? walk : idle, playing->NormalizedTime());
    // Only a new frame is assigned: the look's swap of the shown sprite stays until then.
    if (!frame || *frame == shown) return;
    shown = *frame;
    target->sprite = shown;
}

const engine::SpritePtr* CharacterFrames::FrameAt(const std::vector<engine::SpritePtr>& frames, float normalizedTime) {
    if (frames.empty()) return nullptr;
    const float loop = normalizedTime - std::floor(normalizedTime);
    const auto count = static_cast<float>(frames.size());
    // With 4 frames, time 2.6 leaves 0.6 of a loop and 0.6 * 4 = 2.4 gives index 2. The min
    // catches a fraction that rounds up to 1.0, as a tiny negative time does.
    const auto index = std::min(frames.size() - 1, static_cast<std::size_t>(loop * count));
    return &frames[index];
}

}  // namespace game
