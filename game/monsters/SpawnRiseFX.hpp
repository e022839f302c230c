#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Color.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/ui/Canvas.hpp"

#include <vector>

namespace game {

class Monster;

/// The client's picture of a monster's spawn rise: it climbs out of a dirt hole with a springy
/// overshoot and a little shaking, or drops from the sky onto a growing shadow and squashes on
/// landing. Driven by the rise times the monster synchronises, so every client shows the same
/// moment; a client that first sees the monster late draws only the rest. Removes itself after.
class SpawnRiseFX final : public engine::Component {
public:
    static constexpr engine::Color32 Dirt{107, 74, 46, 255};
    static constexpr engine::Color32 SplatColor{123, 216, 90, 255};
    static constexpr const char* HoleName = "SpawnHole";
    static constexpr int HoleOrder = -31990;
    static constexpr float HoleOpening = 0.35f;
    static constexpr float SkyFall = 0.6f;
    static constexpr float SkyHeight = 5.0f;
    static constexpr float HoleFade = 0.6f;

    void Start() override;
    void LateUpdate() override;

    /// Flattens the visual to `s` of its height at its feet (s = 0 a line, 1 as designed) and
    /// moves it sideways by `shakeX`.
    void Apply(float s, float shakeX);
    /// 1 + 2.4 (u - 1)^3 + 1.4 (u - 1)^2: overshoots above 1 before it settles at 1.
    [[nodiscard]] static float EaseOutBack(float u);
    /// sin(45 t) to the nearest whole pixel, while the monster still grows.
    [[nodiscard]] static float ShakeAt(float t, float u);

    [[nodiscard]] engine::Object* Visual() const { return visual.Get(); }
    [[nodiscard]] engine::SpriteRenderer* Hole() const { return hole.Get(); }
    [[nodiscard]] float Feet() const { return feet; }
    [[nodiscard]] engine::Vec3 BaseScale() const { return baseScale; }
    [[nodiscard]] engine::Vec3 BasePosition() const { return basePos; }

private:
    [[nodiscard]] engine::Object* FindVisual() const;
    void HideCanvases();
    void MeasureFeet();
    void MakeHole();
    void UpdateGround(float t, float dur);
    void UpdateSky(float t, float dur);
    void Finish();
    void FadeHole();
    void SetHole(engine::Color color, float scale);
    [[nodiscard]] engine::Vec2 HoleAt() const;

    engine::Handle<Monster> monster;
    engine::Handle<engine::Object> visual;
    engine::Vec3 baseScale{1.0f, 1.0f, 1.0f};
    engine::Vec3 basePos;
    float feet = 0.0f;
    engine::Handle<engine::SpriteRenderer> hole;
    bool started = false;
    bool emerged = false;
    bool landed = false;
    double doneTime = -1.0;
    std::vector<engine::Handle<engine::ui::Canvas>> canvases;
    std::vector<bool> canvasWasOn;
};

}  // namespace game
