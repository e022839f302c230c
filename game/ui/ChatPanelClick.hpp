#pragma once

#include "engine/core/Component.hpp"
#include "engine/ui/EventHandlers.hpp"

namespace game {

/// Opens the chat input when its object is clicked.
class ChatPanelClick final : public engine::Component, public engine::ui::IPointerClickHandler {
public:
    void OnPointerClick(engine::ui::PointerEventData& eventData) override;
};

}  // namespace game
