#pragma once

#include "engine/core/Component.hpp"
#include "engine/ui/EventHandlers.hpp"

#include <functional>

namespace game {

/// Forwards pointer enter, exit and left clicks of a UI element to callbacks (a missing one is
/// skipped).
class ShopCellInput final : public engine::Component,
                            public engine::ui::IPointerEnterHandler,
                            public engine::ui::IPointerExitHandler,
                            public engine::ui::IPointerClickHandler {
public:
    std::function<void()> onEnter;
    std::function<void()> onExit;
    std::function<void()> onClick;

    void OnPointerEnter(engine::ui::PointerEventData& eventData) override;
    void OnPointerExit(engine::ui::PointerEventData& eventData) override;
    void OnPointerClick(engine::ui::PointerEventData& eventData) override;
};

}  // namespace game
