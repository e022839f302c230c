/*
 * Fills one list row from plain values in a single call. The values themselves are not kept, so a
 * later change shows only after the next call.
 */
#include "game/lobby/UIPlayerListRow.hpp"

#include "engine/core/Object.hpp"
#include "engine/text/RichText.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

namespace game {

void UIPlayerListRow::Set(const std::string& playerName, const std::string& subtitle, bool isReady,
                          bool isLocalPlayer) {
    if (nameText) nameText->text = playerName.empty() ? EmptyName : engine::text::EscapeRichText(playerName);
    if (subText) subText->text = subtitle;
    if (statusText) {
        statusText->text = isReady ? "Ready" : "Not Ready";
        statusText->color = isReady ? readyColor : notReadyColor;
    }
    // Picks a reference to one of the two members without copying the pointer. An empty choice
    // leaves the earlier sprite in place.
    if (const engine::SpritePtr& dot = isReady ? readyDot : notReadyDot; statusDot && dot) statusDot->sprite = dot;
    if (const engine::SpritePtr& look = isLocalPlayer ? localPlayerSprite : normalSprite; background && look) {
        background->sprite = look;
    }
    if (localBadge) localBadge->SetActive(isLocalPlayer);
}

}  // namespace game
