#pragma once

#include "engine/core/Component.hpp"

namespace engine::ui {

/// Clips the drawing of its subtree to its rect and keeps the pointer from hitting what lies
/// outside it.
class RectMask : public Component {};

}  // namespace engine::ui
