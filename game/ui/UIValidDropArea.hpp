#pragma once

#include "engine/core/Component.hpp"
#include "engine/ui/EventHandlers.hpp"

namespace game {

/// An area on which a dragged bag, equipment or quick slot may be dropped without being thrown
/// out of the screens.
class UIValidDropArea final : public engine::Component, public engine::ui::IDropHandler {
public:
    void OnDrop(engine::ui::PointerEventData& eventData) override;
};

}  // namespace game
