#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"

namespace engine {
class CameraRig;
class Object;
class World;
}  // namespace engine

namespace game {

/// The client's camera binder: points the scene's camera rig at the local player (or, while
/// spectating, at another player). Callers find it by a scene search and test for none.
class LocalCameraBinder final : public engine::Component {
public:
    [[nodiscard]] static LocalCameraBinder* Find(engine::World& world);

    /// Follows and looks at the target without blending.
    void SetTarget(const engine::Object& target);
    /// Clears the target and stops the camera.
    void FreezeCam();
    /// Restarts the camera, follows the target and snaps to it.
    void UnfreezeCamera(const engine::Object& target);
    [[nodiscard]] bool IsSpectating() const { return isSpectating; }
    /// After the local player's defeat: follows other players instead; with no one to watch
    /// the camera follows nothing.
    void StartSpectating();
    void StopSpectating();
    /// While spectating: when the watched player left the match, has no hit points or is dead,
    /// moves on to the next living player of the local player's match.
    void ValidateSpectatorTarget();
    /// The horizontal screen position of the framing (a fraction of the view from its centre).
    void SetCamOffset(float offsetX);
    /// Drops the camera's previous state, so that it jumps to the target.
    void ForceSnap();

    [[nodiscard]] engine::Object* Target() const { return target.Get(); }
    /// The rig driven; found on this object when not set.
    engine::Handle<engine::CameraRig> rig;

private:
    [[nodiscard]] engine::CameraRig* Rig();

    engine::Handle<engine::Object> target;
    bool isSpectating = false;
};

}  // namespace game
