#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Vector.hpp"

#include <vector>

namespace engine {
class CameraRig;
class Object;
class World;
}  // namespace engine

namespace game {

class Player;

/// The client's camera binder: points the scene's camera rig at the local player, at nothing
/// while the client moves between lobby and arena, and, after the local player's defeat, at
/// another living player of the same match (spectating) or the match centre when no one is left.
/// Callers find it by a scene search and test for none.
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
    /// After the local player's defeat: watches the next candidate, the match centre when there is
    /// none.
    void StartSpectating();
    /// Forgets the watched player; the rig keeps following where it was.
    void StopSpectating();
    /// Moves by `direction` through the living players of the local player's match (wrapping
    /// round); false, watching the match centre, when there is none.
    bool SetNextSpectatorTarget(int direction);
    /// While spectating: when the watched player left the match, has no health or is dead, moves
    /// on to the next one.
    void ValidateSpectatorTarget();
    /// The horizontal screen position of the framing (a fraction of the view from its centre).
    void SetCamOffset(float offsetX);
    /// Drops the camera's previous state, so that it jumps to the target.
    void ForceSnap();

    /// The players that may be watched, in creation order.
    [[nodiscard]] std::vector<Player*> SpectatorCandidates() const;
    [[nodiscard]] engine::Object* CurrentTarget() const { return target.Get(); }
    /// The rig driven; found on this object when not set.
    engine::Handle<engine::CameraRig> rig;

    void Update() override;

private:
    [[nodiscard]] engine::CameraRig* Rig();
    void LookAtMatchCenter(engine::Vec3 center);

    engine::Handle<engine::Object> target;
    bool isSpectating = false;
};

}  // namespace game
