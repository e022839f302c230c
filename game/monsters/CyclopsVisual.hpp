#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "game/pets/PetSprites.hpp"

namespace game {

class CyclopsAI;

/// The cyclops's look on a client: it walks through a column of "Monsters/cyclops" per facing,
/// tints the guardian orange, and reads its wind-up and leap from the synchronised starts: a
/// tall flickering body rising while it winds up, a low wide crouch, then an arc through the air.
class CyclopsVisual final : public engine::Component {
public:
    static constexpr const char* SheetPath = "Monsters/cyclops";
    static constexpr float Size = 2.0f;

    /// Facing, the sheet column.
    enum Direction { Down = 0, Up = 1, Left = 2, Right = 3 };

    /// What the body shows in one frame.
    struct Pose {
        float green = 1.0f;
        float blue = 1.0f;
        engine::Vec2 scale{Size, Size};
        float lift = 0.0f;
        bool isStill = false;  ///< a pose: the first frame of the column instead of walking
    };

    /// The cyclops's state as one frame of its picture reads it.
    struct Moment {
        double now = 0.0;
        double windupStart = -10.0;
        float windup = 0.95f;
        double leapStart = -10.0;
        bool isGuardian = false;
        bool isMoving = false;
        float tau = 0.0f;
    };

    /// The picture; when not set, the first sprite renderer among the object's children.
    engine::Handle<engine::SpriteRenderer> body;

    void Awake() override;
    void Start() override;
    void LateUpdate() override;

    void SetTint(engine::Color color);

    /// The first pose that applies: crouching, airborne, winding up, else standing or walking.
    [[nodiscard]] static Pose PoseAt(const Moment& moment);
    /// Squared length a move must exceed to turn or walk the cyclops.
    static constexpr float MinMove = 2.5e-6f;

    /// The facing after a move of `delta`: sideways unless the horizontal part is below 0.6 of
    /// the vertical; `current` when the squared move is `minMove` or less.
    [[nodiscard]] static int FacingAfter(engine::Vec3 delta, int current, float minMove = MinMove);

    [[nodiscard]] int FacingNow() const { return dir; }

private:
    engine::Handle<CyclopsAI> ai;
    PetSprites::Frames frames;
    engine::Vec3 lastPos;
    engine::Vec3 bodyBase;
    int dir = Down;
    float animOffset = 0.0f;
};

}  // namespace game
