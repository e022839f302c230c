#pragma once

#include "engine/core/Component.hpp"

namespace game {

/// The row of status icons beside the quick weapon bar. The bar adds it to its own object on a
/// client with graphics; it draws nothing yet.
class UIEffectBar final : public engine::Component {};

}  // namespace game
