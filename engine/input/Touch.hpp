#pragma once

#include "engine/math/Vector.hpp"

namespace engine::input {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

/// One finger on the screen this frame. Ids are small and stable while the finger is down: the
/// lowest id not held by another finger, as the UI's pointer ids expect.
struct Touch {
    int fingerId = 0;
    Vec2 position;       // screen pixels, origin bottom-left
    Vec2 deltaPosition;  // since the previous frame
    TouchPhase phase = TouchPhase::Began;
};

}  // namespace engine::input
