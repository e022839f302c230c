#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Color.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/SpriteRenderer.hpp"

namespace engine {
class World;
}

namespace game {

/// The client's marker of a coming area impact: a red ellipse on the ground that fills from its
/// centre over the warning time under an outline that pulses ever faster, gone shortly after the
/// impact. Its half height is 0.75 of its half width. Callers test for a headless process first.
class StompWarning final : public engine::Component {
public:
    static constexpr float MinDuration = 0.1f;
    static constexpr float Linger = 0.08f;
    static constexpr float HeightRatio = 0.75f;
    static constexpr float PixelsPerUnit = 32.0f;
    /// Ring sprites are kept per pixel radius for the whole run, so wider warnings are refused.
    static constexpr float MaxRadius = 8.0f;
    static constexpr int FillOrder = 32040;
    static constexpr int RingOrder = 32041;

    /// A warning at `center` (on the pixel grid) of that half width for that many seconds; it
    /// removes itself. A radius that is not finite, below one pixel or above 8 units is refused.
    static void Show(engine::World& world, engine::Vec2 center, float radius, float duration);

    void Init(float r, float time);
    void Update() override;

    [[nodiscard]] static engine::SpritePtr FillSprite();
    /// The outline of half axes r and 0.75 r pixels, shared by every warning of that pixel radius.
    [[nodiscard]] static engine::SpritePtr RingSprite(int r);

    [[nodiscard]] float Duration() const { return duration; }
    [[nodiscard]] float Age() const { return age; }
    [[nodiscard]] float Radius() const { return radius; }
    [[nodiscard]] engine::SpriteRenderer* Ring() const { return ring.Get(); }
    [[nodiscard]] engine::SpriteRenderer* Fill() const { return fill.Get(); }

private:
    void UpdateVisual();
    engine::SpriteRenderer& AddPart(const char* name, engine::SpritePtr sprite, int order, engine::Color color);

    engine::Handle<engine::SpriteRenderer> ring;
    engine::Handle<engine::SpriteRenderer> fill;
    float duration = MinDuration;
    float age = 0.0f;
    float radius = 0.0f;
};

}  // namespace game
