#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Color.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/ui/EventHandlers.hpp"

namespace engine::ui {

class Graphic;

/// Colours of a colour-tint transition, multiplied into the target graphic's colour.
struct ColorBlock {
    Color normalColor = Color::White;
    Color highlightedColor{0.9607843f, 0.9607843f, 0.9607843f, 1.0f};
    Color pressedColor{0.7843137f, 0.7843137f, 0.7843137f, 1.0f};
    Color selectedColor{0.9607843f, 0.9607843f, 0.9607843f, 1.0f};
    Color disabledColor{0.7843137f, 0.7843137f, 0.7843137f, 0.5019608f};
    float colorMultiplier = 1.0f;
};

/// Sprites of a sprite-swap transition; a missing one shows the image's own sprite, except that
/// a selection made by the keyboard without a selected sprite shows the highlighted one.
struct SpriteState {
    SpritePtr highlightedSprite;
    SpritePtr pressedSprite;
    SpritePtr selectedSprite;
    SpritePtr disabledSprite;
};

/// A control the pointer can hover, press and select, showing its state on a target graphic.
class Selectable : public Component,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
public:
    enum class Transition { None, ColorTint, SpriteSwap };
    enum class Navigation { None, Automatic };
    enum class SelectionState { Normal, Highlighted, Pressed, Selected, Disabled };

    bool interactable = true;
    Transition transition = Transition::ColorTint;
    Handle<Graphic> targetGraphic;
    ColorBlock colors;
    SpriteState spriteState;
    /// Keyboard and pad navigation between controls; the game leaves it to its own code.
    Navigation navigation = Navigation::Automatic;

    /// Its own flag and every canvas group above it.
    [[nodiscard]] bool IsInteractable() const;
    [[nodiscard]] SelectionState CurrentState() const;
    /// Makes it the event system's selected object.
    void Select();
    [[nodiscard]] bool IsSelected() const { return isSelected; }
    [[nodiscard]] bool IsPointerInside() const { return isPointerInside; }

    void Awake() override;
    void Update() override { ApplyTransition(); }
    void OnPointerEnter(PointerEventData& eventData) override;
    void OnPointerExit(PointerEventData& eventData) override;
    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void OnSelect() override;
    void OnDeselect() override;

    /// Shows the current state on the target graphic.
    void ApplyTransition();

private:
    [[nodiscard]] SpritePtr KeyboardSelectionSprite() const;

    bool isPointerInside = false;
    bool isPointerDown = false;
    bool isSelected = false;
};

}  // namespace engine::ui
