#pragma once

#include "engine/ui/Selectable.hpp"
#include "engine/ui/UiEvent.hpp"

namespace engine::ui {

/// Runs its listeners on a left click while interactable.
class Button : public Selectable, public IPointerClickHandler {
public:
    UiEvent<> onClick;

    void OnPointerClick(PointerEventData& eventData) override;
    /// What a click does, for code (keyboard shortcuts, tests).
    void Press();
};

}  // namespace engine::ui
