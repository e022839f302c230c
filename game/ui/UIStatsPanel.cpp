/*
 * Shows one player's numbers as texts and keeps five skill tiles bound to the same player.
 * Initialize subscribes to level, point and equipment events, and each of them runs UpdateStats,
 * which rewrites the whole tab. Update runs the same method on a timer for changes that come
 * without an event. Missing texts, tiles or equipment are skipped, so a partly wired panel still
 * works.
 */
#include "game/ui/UIStatsPanel.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/ui/Text.hpp"

#include "game/player/NetworkEquipment.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/ui/UISkillPanel.hpp"

#include <cmath>

namespace game {
namespace {

void Write(const engine::Handle<engine::ui::Text>& text, const std::string& content) {
    engine::ui::Text* shown = text.Get();
    // An equal text is not assigned again, which keeps the timed refresh from touching unchanged
    // labels.
    if (shown && shown->text != content) shown->text = content;
}

}  // namespace

int UIStatsPanel::RoundHalfEven(float value) { return static_cast<int>(std::nearbyint(value)); }

// A chance of 0.375 becomes 37.5 and then "38%".
std::string UIStatsPanel::CritText(float chance) { return std::to_string(RoundHalfEven(chance * 100.0f)) + "%"; }

// Visits the tiles that are set and skips the rest. The template's body is in this source file, so
// only code here can use it with a new action.
template <class Action>
void UIStatsPanel::ForEachTile(Action action) {
    for (const engine::Handle<UISkillPanel>* tile : {&attackPanel, &defensePanel, &speedPanel, &critPanel, &techPanel}) {
        if (UISkillPanel* panel = tile->Get()) action(*panel);
    }
}

void UIStatsPanel::Initialize(PlayerStats* playerStats) {
    // Must run before stats and equipment change, since both old subscriptions are found through
    // those handles.
    Unsubscribe();
    stats = playerStats;
    equipment.Reset();
    if (!playerStats) return;
    ForEachTile([playerStats](UISkillPanel& tile) { tile.Initialize(playerStats); });
    playerStats->OnLevelUpdated.Subscribe(this, [this](int) { UpdateStats(); });
    playerStats->OnSkillPointsChanged.Subscribe(this, [this] { UpdateStats(); });
    equipment = playerStats->GetObject().Get<NetworkEquipment>();
    if (NetworkEquipment* worn = equipment.Get()) worn->OnEquipmentChanged.Subscribe(this, [this] { UpdateStats(); });
    UpdateStats();
}

void UIStatsPanel::Unsubscribe() {
    if (PlayerStats* bound = stats.Get()) {
        bound->OnLevelUpdated.Unsubscribe(this);
        bound->OnSkillPointsChanged.Unsubscribe(this);
    }
    if (NetworkEquipment* worn = equipment.Get()) worn->OnEquipmentChanged.Unsubscribe(this);
}

void UIStatsPanel::UpdateStats() {
    const PlayerStats* bound = stats.Get();
    if (!bound) return;
    const NetworkEquipment* worn = equipment.Get();
    Write(textLevel, std::to_string(bound->Level()));
    Write(textAtk, std::to_string(bound->GetTotalDamage()));
    // Worn defence is added here, and a player without equipment shows the base value alone: base
    // 5 with 3 worn reads "8".
    Write(textDef, std::to_string(bound->GetBaseDefense() + (worn ? worn->GetTotalDefense() : 0)));
    Write(textSpeed, std::to_string(RoundHalfEven(bound->GetTotalSpeed())));
    Write(textCrit, CritText(bound->GetTotalCrit()));
    Write(textTech, std::to_string(bound->GetBaseTechDamage()));
    const int points = bound->AvailableSkillPoints();
    // Three points read "+3"; zero clears the text.
    Write(textPoints, points > 0 ? "+" + std::to_string(points) : "");
    ForEachTile([](UISkillPanel& tile) { tile.Refresh(); });
}

// Timed buffs raise no event: while the tab shows, it looks again four times a second.
void UIStatsPanel::Update() {
    // Unscaled time keeps the refresh going when game time is slowed or halted.
    const double now = GetWorld().GetTime().unscaledTime;
    if (now < nextRefresh) return;
    // Counted from now rather than from the missed deadline, so a long frame is followed by one
    // refresh and not by a burst.
    nextRefresh = now + RefreshSeconds;
    UpdateStats();
}

void UIStatsPanel::OnDestroy() { Unsubscribe(); }

}  // namespace game
