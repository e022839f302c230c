/*
 * Keeps one of two panels active and marks the matching tab button. Start, the lobby state and
 * both public Show methods go through SwitchTo, which also remembers the open panel. The match
 * state only brings the Stats button back.
 */
#include "game/ui/UITabController.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

#include "game/ui/UIStatsPanel.hpp"

namespace game {

UITabController* UITabController::Find(engine::World& world) { return world.FindFirst<UITabController>(true); }

engine::Object* UITabController::StatsObject() const { return statsPanel ? &statsPanel->GetObject() : nullptr; }

void UITabController::Start() { ShowBackpack(); }

void UITabController::ShowBackpack() { SwitchTo(backpackPanel.Get()); }

void UITabController::ShowStats() {
    // Done before the switch so that the tab does not open with old numbers.
    if (UIStatsPanel* stats = statsPanel.Get()) stats->UpdateStats();
    SwitchTo(StatsObject());
}

void UITabController::SetLobbyState() {
    if (statsButtonImage) statsButtonImage->GetObject().SetActive(false);
    // Without this an open Stats tab would stay up with its button gone.
    ShowBackpack();
}

void UITabController::SetMatchState() {
    if (statsButtonImage) statsButtonImage->GetObject().SetActive(true);
}

void UITabController::SwitchTo(engine::Object* panel) {
    if (engine::Object* shown = currentPanel.Get(); shown && shown != panel) shown->SetActive(false);
    engine::Object* backpack = backpackPanel.Get();
    engine::Object* stats = StatsObject();
    // The counterpart is turned off even when it is not the remembered panel. On the first switch
    // currentPanel is still empty, yet both panels may be active.
    engine::Object* other = panel == backpack ? stats : backpack;
    if (other && other != panel) other->SetActive(false);
    currentPanel = panel;
    if (panel) panel->SetActive(true);
    // The null test matters: with a missing panel, null would equal null and light its button.
    MarkButton(backpackButtonImage.Get(), panel != nullptr && panel == backpack);
    MarkButton(statsButtonImage.Get(), panel != nullptr && panel == stats);
}

void UITabController::MarkButton(engine::ui::Image* image, bool isActive) {
    if (!image) return;
    // Needs both sprites, so a half-configured pair leaves the button's picture alone.
    if (activeSprite && inactiveSprite) image->sprite = isActive ? activeSprite : inactiveSprite;
    if (auto* label = image->GetObject().GetInChildren<engine::ui::Text>(true)) label->color = isActive ? activeTextColor : inactiveTextColor;
}

}  // namespace game
