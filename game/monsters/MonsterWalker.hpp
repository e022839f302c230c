#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace game {

/// Walks a monster drawn from one row of frames (standing, then its two steps) by the motion
/// every client sees, and turns it to face where it goes, so the facing the server chose reaches
/// the clients without a word on the wire. The sheets face left. Client only.
class MonsterWalker final : public engine::Component {
public:
    static constexpr int FrameSize = 16;
    static constexpr float StepRate = 8.0f;
    static constexpr std::array<int, 4> WalkOrder{1, 0, 2, 0};

    /// The sheet's asset path ("Monsters/skeleton").
    std::string sheet;
    /// The picture; when not set, the first sprite renderer among the object's children.
    engine::Handle<engine::SpriteRenderer> body;

    void Awake() override;
    void Start() override;
    void LateUpdate() override;

    /// The frame at `tau` seconds of animation: standing still shows frame 0.
    [[nodiscard]] static int FrameAt(float tau, bool isMoving, int frameCount);
    [[nodiscard]] bool FacesRight() const { return isFacingRight; }

private:
    std::shared_ptr<std::vector<engine::SpritePtr>> frames;
    engine::Vec3 lastPos;
    float animOffset = 0.0f;
    bool isFacingRight = false;
};

}  // namespace game
