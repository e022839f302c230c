#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Color.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/Sprite.hpp"

#include <array>
#include <cstdint>

namespace engine {
class SpriteRenderer;
class World;
}  // namespace engine

namespace game {

/// The fog of an arena event on the client: a pale veil over everything but a clear circle around
/// the local player, with two wisp layers circling slowly over the view. One per client World, made
/// on the first event and kept across scene loads; nothing headless.
class FogOverlay final : public engine::Component {
public:
    static constexpr float SoundVolume = 0.6f;
    static constexpr float FadeIn = 2.5f;
    static constexpr float FadeOut = 3.5f;
    static constexpr float MaxAlpha = 0.9f;
    static constexpr engine::Color FogColor{0.78f, 0.84f, 0.8f, 1.0f};
    static constexpr int VeilSize = 128;
    static constexpr int WispSize = 96;
    static constexpr int VeilOrder = 31000;
    static constexpr int WispOrder = 31001;

    [[nodiscard]] static FogOverlay* Instance(const engine::World& world);
    /// Shows the fog until now + seconds (scaled time), with its sound; a later call replaces the
    /// end. Nothing headless.
    static void Show(engine::World& world, float seconds);
    /// Places the renderer at (position, 0), scaled so that its sprite is worldSize wide.
    static void SetSize(engine::SpriteRenderer& renderer, engine::Vec2 position, float worldSize);
    /// The veil: clear to 15 % of the half size, opaque from 42 %, six steps between.
    [[nodiscard]] static engine::SpritePtr MakeRadial();
    /// 18 soft blobs placed by the seed, in alpha steps of a third.
    [[nodiscard]] static engine::SpritePtr MakeWisps(std::uint64_t seed);

    void Awake() override;
    void LateUpdate() override;

    [[nodiscard]] double ShownUntil() const { return until; }
    [[nodiscard]] bool IsShowing() const;
    [[nodiscard]] float Alpha() const { return alpha; }
    [[nodiscard]] engine::SpriteRenderer* Veil() const;
    [[nodiscard]] engine::SpriteRenderer* Wisp(int index) const;

private:
    void Place(float halfW, float halfH);

    engine::Handle<engine::SpriteRenderer> veil;
    std::array<engine::Handle<engine::SpriteRenderer>, 2> wisps;
    double until = -1.0;
    float alpha = 0.0f;
};

}  // namespace game
