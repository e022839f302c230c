/*
 * Redraws the ready button for one state at each call: in full with pictures, or by tint and text
 * alone where the state has no normal picture.
 */
#include "game/lobby/UIReadyButton.hpp"

#include "engine/core/Object.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

namespace game {

void UIReadyButton::SetReadyState(bool isReady) {
    const engine::SpritePtr& normal = isReady ? readyNormal : notReadyNormal;
    if (!normal) {
        if (buttonImage) buttonImage->color = isReady ? readyColor : notReadyColor;
        if (buttonText) buttonText->text = isReady ? "READY" : "NOT READY";
        return;
    }
    if (buttonImage) {
        buttonImage->sprite = normal;
        // White clears a tint left by an earlier call that had no picture, which would otherwise
        // colour the sprite.
        buttonImage->color = engine::Color::White;
    }
    if (button) {
        button->transition = engine::ui::Selectable::Transition::SpriteSwap;
        // The normal picture also serves as the selected one, so a button still selected after a
        // click looks at rest.
        button->spriteState = {.highlightedSprite = isReady ? readyHover : notReadyHover,
                               .pressedSprite = isReady ? readyPressed : notReadyPressed,
                               .selectedSprite = normal,
                               .disabledSprite = isReady ? readyDisabled : notReadyDisabled};
    }
    if (buttonText) buttonText->text = isReady ? readyLabel : notReadyLabel;
}

}  // namespace game
