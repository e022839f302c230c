#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/render/Sprite.hpp"

namespace engine {
class Object;
class SpriteRenderer;
}  // namespace engine

namespace game {

/// One emote bubble over one character: follows it by position, bobs, pops in and fades out
/// over its 2.5 s. At most one per character; a new one replaces the old.
class EmoteBubble final : public engine::Component {
public:
    static constexpr int SortingOrder = 40;
    static constexpr float HeightAboveBody = 0.45f;
    static constexpr float HeightWithoutBody = 0.6f;
    static constexpr float TallestBody = 3.0f;

    /// Creates the bubble object "Emote" over `who`, replacing its current bubble.
    static EmoteBubble& Spawn(engine::Object& who, engine::SpritePtr sprite);
    /// The bubble `who` shows now, or none.
    [[nodiscard]] static EmoteBubble* Of(const engine::Object& who);

    /// The bubble's scale at `age`: 0.4 rising to 1.25 by 0.08 s, back to 1 by 0.16 s.
    [[nodiscard]] static float PopInScale(float age);
    /// The bubble's alpha at `age`: fading out over the last 0.3 s.
    [[nodiscard]] static float Alpha(float age);

    void LateUpdate() override;
    void OnDestroy() override;

    [[nodiscard]] float Age() const { return age; }

private:
    void Place();
    void FindBody();

    engine::Handle<engine::Object> who;
    engine::Handle<engine::SpriteRenderer> sr;
    engine::Handle<engine::SpriteRenderer> body;
    std::uint64_t whoId = 0;
    float age = 0.0f;
};

}  // namespace game
