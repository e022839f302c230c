#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/math/Vector.hpp"

namespace engine::ui {

enum class PointerButton { Left, Right, Middle };

/// One pointer's state as the handlers see it. Pointer ids: -1, -2, -3 for the mouse's left,
/// right and middle buttons; 0 and up for fingers.
struct PointerEventData {
    int pointerId = -1;
    PointerButton button = PointerButton::Left;
    Vec2 position;  // screen pixels, origin bottom-left
    Vec2 delta;     // since the previous event of this pointer
    Vec2 pressPosition;
    Vec2 scrollDelta;  // notches; y positive away from the user
    int clickCount = 0;
    double clickTime = 0.0;
    bool isDragging = false;
    bool isEligibleForClick = false;
    /// A drag begins only past the event system's threshold; a handler of the potential drag may
    /// switch it off for this press, so the drag starts at the first movement.
    bool useDragThreshold = true;
    Handle<Object> pointerEnter;  // the object under the pointer
    Handle<Object> pointerPress;  // what received the down
    Handle<Object> pointerDrag;   // what receives the drag
    Handle<Object> pointerCurrentRaycast;
};

}  // namespace engine::ui
