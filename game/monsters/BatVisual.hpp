#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include <array>
#include <vector>

namespace game {

class BatAI;

/// The bat's look on a client: it flaps through the frames of "Monsters/bat", faces its flight,
/// bobs in the air over a soft shadow and drops to the ground while it swoops, screeching once
/// at the start of every swoop.
class BatVisual final : public engine::Component {
public:
    static constexpr const char* SheetPath = "Monsters/bat";
    static constexpr const char* ShadowName = "BatShadow";
    static constexpr int FrameSize = 16;
    static constexpr std::array<int, 4> FlapOrder{0, 1, 2, 1};
    static constexpr float FlapRate = 11.0f;
    static constexpr float SwoopFlapRate = 18.0f;
    static constexpr float FlightHeight = 0.27f;
    static constexpr float SwoopHeight = -0.0225f;

    /// The bat's picture; when not set, the first sprite renderer among the object's children.
    engine::Handle<engine::SpriteRenderer> body;

    void Awake() override;
    void Start() override;
    void LateUpdate() override;

    /// The frame shown at `tau` seconds of animation: the flap table, capped at the last frame.
    [[nodiscard]] static int FrameAt(float tau, bool isSwooping, int frameCount);
    /// The body's height on the pixel grid: snapped flight height plus the bob, or the swoop's.
    [[nodiscard]] static float HeightAt(float tau, bool isSwooping);
    /// Frames of 16 x 16 pixels left to right along the bottom of the sheet.
    [[nodiscard]] static std::vector<engine::SpritePtr> CutFrames(const engine::TexturePtr& sheet);

    [[nodiscard]] engine::SpriteRenderer* Shadow() const { return shadow.Get(); }
    [[nodiscard]] const std::vector<engine::SpritePtr>& Frames() const { return frames; }
    [[nodiscard]] float Facing() const { return facing; }

private:
    void MakeShadow();

    engine::Handle<BatAI> ai;
    std::vector<engine::SpritePtr> frames;
    engine::Vec3 lastPos;
    float animOffset = 0.0f;
    float facing = 1.0f;
    engine::Handle<engine::SpriteRenderer> shadow;
    bool wasSwooping = false;
};

}  // namespace game
