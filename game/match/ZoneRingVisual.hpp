#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Color.hpp"

#include <array>
#include <string>

namespace engine {
class MeshRenderer;
}

namespace game {

class WorldBorder;

/// Client: draws the edge of the local player's zone as a ring mesh — a thin bright line between
/// dark outlines, a pulsing glow just outside and a red tint beyond — while that player is in the
/// zone's match. Needs a mesh renderer on its object; switches itself off on a headless process.
class ZoneRingVisual final : public engine::Component {
public:
    /// One pixel at 32 pixels per unit.
    static constexpr float Pixel = 0.03125f;
    static constexpr int StopCount = 9;
    /// A rebuild waits for a radius change of more than a quarter pixel.
    static constexpr float RebuildTolerance = Pixel / 4.0f;
    static constexpr float FindInterval = 0.5f;

    /// A circle of the ring, from the inside out.
    struct Stop {
        float radius;
        engine::Color color;
    };

    engine::Handle<WorldBorder> border;
    int segments = 192;
    engine::Color lineColor{1.0f, 0.2901961f, 0.22745098f, 1.0f};
    engine::Color lineOutline{0.43137255f, 0.07058824f, 0.0627451f, 0.9019608f};
    engine::Color glowColor{1.0f, 0.25f, 0.18f, 0.42f};
    engine::Color outsideTint{0.72f, 0.08f, 0.1f, 0.27f};
    float glowWidth = 0.9f;
    float tintExtent = 60.0f;
    float pulseSpeed = 2.2f;
    float pulseAmount = 0.25f;
    std::string sortingLayer = "Effects";
    int sortingOrder = -50;

    void Awake() override;
    void LateUpdate() override;

    /// One of the nine pulse levels 0, 1/8, ..., 1 at that game time.
    [[nodiscard]] static float PulseLevel(double gameTime, float speed);
    /// The nine stops of the ring at radius r and pulse level p.
    [[nodiscard]] std::array<Stop, StopCount> Stops(float radius, float pulse) const;
    void Rebuild(float radius, float pulse);

    [[nodiscard]] float BuiltRadius() const { return builtRadius; }
    [[nodiscard]] float BuiltPulse() const { return builtPulse; }
    [[nodiscard]] engine::MeshRenderer* Renderer() const { return meshRenderer; }

private:
    void FindBorderForLocalMatch(int localMatchId);
    [[nodiscard]] int LocalMatchId() const;

    engine::MeshRenderer* meshRenderer = nullptr;
    float builtRadius = -1.0f;
    float builtPulse = -1.0f;
    float findTimer = 0.0f;
};

}  // namespace game
