/*
 * Draws one tile from two inputs, the hover flag and whether the bound player has a point to
 * spend. Stats events, pointer enter and exit, and enabling all end in Refresh, which works out
 * the whole look anew. A click only sends a command and plays a sound; it leaves the redraw to the
 * stats events.
 */
#include "game/ui/UISkillPanel.hpp"

#include "engine/core/Object.hpp"
#include "engine/ui/Image.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/player/PlayerStats.hpp"

namespace game {

// The old player is left before stats is overwritten, because Unsubscribe finds him through that
// handle. With null the tile is unbound and drawn as not upgradable.
void UISkillPanel::Initialize(PlayerStats* playerStats) {
    Unsubscribe();
    stats = playerStats;
    if (playerStats) {
        playerStats->OnLevelUpdated.Subscribe(this, [this](int) { Refresh(); });
        playerStats->OnSkillPointsChanged.Subscribe(this, [this] { Refresh(); });
    }
    Refresh();
}

void UISkillPanel::Unsubscribe() {
    if (PlayerStats* bound = stats.Get()) {
        bound->OnLevelUpdated.Unsubscribe(this);
        bound->OnSkillPointsChanged.Unsubscribe(this);
    }
}

bool UISkillPanel::CanUpgrade() const {
    const PlayerStats* bound = stats.Get();
    return bound && bound->AvailableSkillPoints() > 0;
}

void UISkillPanel::Refresh() {
    const bool can = CanUpgrade();
    if (plusIcon && plusIcon->IsActiveSelf() != can) plusIcon->SetActive(can);
    const bool isLit = isHovered && can;
    if (engine::ui::Image* image = background.Get()) {
        if (isLit && hoverSprite) {
            image->sprite = hoverSprite;
            image->color = engine::Color::White;
        } else if (normalSprite) {
            image->sprite = normalSprite;
            image->color = engine::Color::White;
        } else {
            // With no sprite to show, zero alpha hides the image; the other branches set white to
            // undo this.
            image->color = engine::Color{1.0f, 1.0f, 1.0f, 0.0f};
        }
    }
    if (engine::ui::Image* plus = plusImage.Get(); plus && plusNormal) plus->sprite = isLit && plusHover ? plusHover : plusNormal;
}

void UISkillPanel::OnEnable() {
    // Clears a hover left over from before the tile was disabled, so it does not come back lit.
    isHovered = false;
    Refresh();
}

void UISkillPanel::OnDestroy() { Unsubscribe(); }

void UISkillPanel::OnPointerEnter(engine::ui::PointerEventData&) {
    isHovered = true;
    Refresh();
}

void UISkillPanel::OnPointerExit(engine::ui::PointerEventData&) {
    isHovered = false;
    Refresh();
}

void UISkillPanel::OnPointerClick(engine::ui::PointerEventData&) {
    // Also proves that stats is bound, which the dereference below relies on.
    if (!CanUpgrade()) return;
    stats->CmdUpgradeSkill(skillType);
    GameAudio::Play(GetWorld(), "skill_up", UpgradeVolume, 0.0f);
}

}  // namespace game
