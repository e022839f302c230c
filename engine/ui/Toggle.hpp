#pragma once

#include "engine/core/Handle.hpp"
#include "engine/ui/Selectable.hpp"
#include "engine/ui/UiEvent.hpp"

namespace engine::ui {

class Graphic;

/// An on/off switch flipped by a click; `graphic` (the check mark) shows while it is on.
class Toggle : public Selectable, public IPointerClickHandler {
public:
    Handle<Graphic> graphic;
    UiEvent<bool> onValueChanged;

    [[nodiscard]] bool IsOn() const { return isOn; }
    void SetIsOn(bool value);
    void SetIsOnWithoutNotify(bool value);

    void Awake() override;
    void Update() override;
    void OnPointerClick(PointerEventData& eventData) override;

private:
    void ShowGraphic() const;

    bool isOn = true;
};

}  // namespace engine::ui
