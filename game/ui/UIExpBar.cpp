/*
 * Draws the bound player's experience and level. Bind moves the subscriptions to the new stats and
 * draws once, and after that both events end in UpdateBar. Binding null just detaches the bar and
 * leaves its last picture.
 */
#include "game/ui/UIExpBar.hpp"

#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

#include "game/player/PlayerStats.hpp"

#include <fmt/format.h>

namespace game {

void UIExpBar::Bind(PlayerStats* playerStats) {
    Unsubscribe();
    stats = playerStats;
    if (!playerStats) return;
    playerStats->OnExpChangedUI.Subscribe(this, [this](int current, int required) { UpdateBar(current, required); });
    playerStats->OnLevelUpdated.Subscribe(this, [this](int) { Redraw(); });
    Redraw();
}

void UIExpBar::Unsubscribe() {
    if (PlayerStats* bound = stats.Get()) {
        bound->OnExpChangedUI.Unsubscribe(this);
        bound->OnLevelUpdated.Unsubscribe(this);
    }
}

void UIExpBar::Redraw() {
    if (const PlayerStats* bound = stats.Get()) UpdateBar(bound->CurrentExp(), bound->RequiredExpForCurrentLevel());
}

void UIExpBar::UpdateBar(int current, int required) {
    if (engine::ui::Image* fill = fillImage.Get()) {
        // A requirement of 0 gives an empty bar instead of a division by zero. 150 of 200 fills
        // 0.75, and 250 of 200 is clamped to 1.
        const float fraction = required > 0 ? static_cast<float>(current) / static_cast<float>(required) : 0.0f;
        fill->fillAmount = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
    }
    const PlayerStats* bound = stats.Get();
    if (engine::ui::Text* text = expText.Get(); text && bound) text->text = fmt::format("Lv {0}", bound->Level());
}

void UIExpBar::OnDestroy() { Unsubscribe(); }

}  // namespace game
