#pragma once

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/Camera.hpp"

namespace testsupport {

/// The view the game looks for: a camera on a new "Main Camera" object tagged "MainCamera", placed
/// at `position` before the camera is added.
inline engine::Camera& AddMainCamera(engine::World& world, engine::Vec3 position = {}) {
    engine::Object& eye = world.CreateObject("Main Camera");
    eye.SetTag("MainCamera");
    eye.SetPosition(position);
    return eye.Add<engine::Camera>();
}

}  // namespace testsupport
