#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Vector.hpp"

namespace engine {

class Camera;
class Object;

/// Moves its own object after a target and puts the camera there in LateUpdate. The rig's object
/// is the virtual camera; the camera (the main one unless set) copies it plus the shake noise.
class CameraRig : public Component {
public:
    Handle<Object> follow;
    /// Aimed at when nothing is followed.
    Handle<Object> lookAt;
    /// Handle to the driven camera; empty means Camera::Main.
    Handle<Camera> camera;
    /// Where the target sits on screen, as a fraction of the view from its centre (0, 0).
    Vec2 framingOffset;
    /// Seconds to close about 63 % of the gap to the target; 0 follows exactly.
    float damping = 0.0f;
    /// Screen shake: largest offset in world units, and noise speed in cycles a second.
    float amplitudeGain = 0.0f;
    float frequencyGain = 1.0f;

    /// Follows and looks at target; the next update jumps there without blending.
    void SetTarget(const Object* target);
    /// The next update jumps onto the target without blending.
    void Snap() { isPreviousStateValid = false; }
    /// A frozen rig leaves the camera where it stands.
    void SetFrozen(bool frozen) { isFrozen = frozen; }
    [[nodiscard]] bool IsFrozen() const { return isFrozen; }
    /// The shake offset applied to the camera in the last update.
    [[nodiscard]] Vec2 ShakeOffset() const { return shakeOffset; }

    void LateUpdate() override;

private:
    /// The followed point, else the looked-at one, else where the rig stands (current).
    [[nodiscard]] Vec2 DesiredPosition(const Camera* driven, Vec2 current) const;
    [[nodiscard]] Vec2 Noise(double time) const;

    Vec2 shakeOffset;
    bool isPreviousStateValid = false;
    bool isFrozen = false;
};

}  // namespace engine
