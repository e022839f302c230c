/*
 * Keeps a bar and a text in step with one Health through its change event, while Redraw reads the
 * current values when there is no event to react to. Start looks for a Health among the parents
 * unless Bind has already set one, then lets the lobby player's match state switch the object on
 * and off.
 */
#include "game/ui/UIHealthBar.hpp"

#include "engine/core/Object.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include "game/combat/Health.hpp"
#include "game/lobby/LobbyPlayer.hpp"

#include <cmath>

namespace game {

void UIHealthBar::Start() {
    LobbyPlayer* owner = GetObject().GetInParent<LobbyPlayer>(true);
    player = engine::Handle<LobbyPlayer>(owner);
    if (!health) Bind(GetObject().GetInParent<Health>(true));
    if (owner == nullptr) return;
    owner->OnMatchStateChanged.Subscribe(this, [this](bool inMatch) { HandleMatchState(inMatch); });
    // The event reports later changes only, so the present state is applied by hand; a match id of
    // 0 or more counts as being in a match.
    HandleMatchState(owner->currentMatchId.Get() >= 0);
}

void UIHealthBar::OnDestroy() {
    if (Health* previous = health.Get()) previous->OnHealthChanged.Unsubscribe(this);
    if (LobbyPlayer* owner = player.Get()) owner->OnMatchStateChanged.Unsubscribe(this);
}

void UIHealthBar::Bind(Health* targetHealth) {
    // The old Health is left first, or its changes would go on drawing over the new one's.
    if (Health* previous = health.Get()) previous->OnHealthChanged.Unsubscribe(this);
    health = engine::Handle<Health>(targetHealth);
    if (targetHealth != nullptr)
        targetHealth->OnHealthChanged.Subscribe(this, [this](float current, float max) { UpdateBar(current, max); });
    Redraw();
}

Health* UIHealthBar::BoundHealth() const { return health.Get(); }

void UIHealthBar::Redraw() {
    if (const Health* bound = health.Get()) UpdateBar(bound->currentHealth.Get(), bound->maxHealth.Get());
}

void UIHealthBar::HandleMatchState(bool inMatch) {
    GetObject().SetActive(inMatch);
    if (inMatch) Redraw();
}

void UIHealthBar::UpdateBar(float current, float max) {
    // A maximum of zero or less gives an empty bar instead of a division by zero.
    const float fraction = max <= 0.0f ? 0.0f : engine::math::Clamp01(current / max);
    if (engine::ui::Image* image = fillImage.Get()) {
        if (highFill && midFill && lowFill)
            image->sprite = fraction > midBelow ? highFill : fraction > lowBelow ? midFill : lowFill;
        const engine::ui::RectTransform& rect = image->Rect();
        const engine::Rect local = rect.GetRect();
        const float width = rect.LocalToScreen(local.Max()).x - rect.LocalToScreen(local.Min()).x;
        // Rounding up keeps a last pixel: at a width of 100, a fraction of 0.001 becomes 1 / 100.
        // Widths of one pixel or less use the plain fraction.
        image->fillAmount = width > 1.0f ? std::ceil(fraction * width) / width : fraction;
    }
    if (engine::ui::Text* text = healthText.Get()) text->text = Label(current, max);
}

// Rounded up so that 0.3 of 100 reads "1/100" and not "0/100".
std::string UIHealthBar::Label(float current, float max) {
    return std::to_string(static_cast<long long>(std::ceil(current))) + "/" +
           std::to_string(static_cast<long long>(std::ceil(max)));
}

}  // namespace game
