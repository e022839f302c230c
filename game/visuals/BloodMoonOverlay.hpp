#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/Sprite.hpp"

#include <vector>

namespace engine {
class SpriteRenderer;
class World;
}  // namespace engine

namespace game {

class Monster;

/// The blood moon of an arena event on the client: a dark red tint and pulsing rim over the view, a
/// red moon rising into its upper right, and a pulsing glow under every living monster of the local
/// player's match. One per client World, made on the first event and kept across scene loads;
/// nothing headless.
class BloodMoonOverlay final : public engine::Component {
public:
    static constexpr float SoundVolume = 0.6f;
    static constexpr float FadeSeconds = 2.0f;
    static constexpr float TintAlpha = 0.3f;
    static constexpr float EdgeAlpha = 0.75f;
    static constexpr int EdgeSize = 64;
    static constexpr int MoonSize = 44;
    static constexpr int TintOrder = 30000;
    static constexpr int GlowOrder = -31999;
    static constexpr float ScanSeconds = 0.5f;

    [[nodiscard]] static BloodMoonOverlay* Instance(const engine::World& world);
    /// Shows the blood moon until now + seconds (scaled time), with its sound; a later call
    /// replaces the end. Nothing headless.
    static void Show(engine::World& world, float seconds);
    /// Places the renderer at (centre, 0), scaled to cover 2.1 halfW by 2.1 halfH.
    static void Cover(engine::SpriteRenderer& renderer, engine::Vec2 centre, float halfW, float halfH);
    /// The rim: clear to 65 % of the half size, then eight alpha steps.
    [[nodiscard]] static engine::SpritePtr MakeEdge();
    /// The moon: a disc of radius 20 with craters, diagonal shading and a faint rim.
    [[nodiscard]] static engine::SpritePtr MakeMoon();

    void Awake() override;
    void LateUpdate() override;

    [[nodiscard]] double ShownUntil() const { return until; }
    [[nodiscard]] bool IsShowing() const;
    [[nodiscard]] float Strength() const { return strength; }
    [[nodiscard]] engine::SpriteRenderer* Tint() const;
    [[nodiscard]] engine::SpriteRenderer* Edge() const;
    [[nodiscard]] engine::SpriteRenderer* Moon() const;
    /// Every glow made so far, shown or not.
    [[nodiscard]] std::vector<engine::SpriteRenderer*> Glows() const;
    [[nodiscard]] int ShownGlows() const;

private:
    void Draw(const engine::Vec2& view, float halfW, float halfH);
    void UpdateGlows(bool isOn, int matchId);
    engine::SpriteRenderer& GlowAt(std::size_t index);

    engine::Handle<engine::SpriteRenderer> tint;
    engine::Handle<engine::SpriteRenderer> edge;
    engine::Handle<engine::SpriteRenderer> moon;
    std::vector<engine::Handle<engine::SpriteRenderer>> glows;
    std::vector<engine::Handle<Monster>> monsters;
    double until = -1.0;
    float strength = 0.0f;
    double nextScan = 0.0;
};

}  // namespace game
