#pragma once

#include "engine/ui/Selectable.hpp"
#include "engine/ui/UiEvent.hpp"

namespace engine::ui {

/// Runs its listeners on a left click, or on Return or Space while selected, when interactable.
class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    UiEvent<> onClick;

    void OnPointerClick(PointerEventData& eventData) override;
    void OnSubmit() override { Press(); }
    /// What a click does, for code (keyboard shortcuts, tests).
    void Press();
};

}  // namespace engine::ui
