#include "game/ui/UIPlayerPlate.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/text/RichText.hpp"

#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/ui/SceneInstance.hpp"

#include <string>

namespace game {

UIPlayerPlate* UIPlayerPlate::Instance(const engine::World& world) { return SceneInstance<UIPlayerPlate>::Get(world); }

void UIPlayerPlate::Awake() { SceneInstance<UIPlayerPlate>::Set(*this); }

void UIPlayerPlate::Update() {
    engine::World& world = GetWorld();
    const LobbyPlayer* record = GameInput::LocalLobbyPlayer(world);
    ShowForMatch(record && record->IsInMatch());
    const double now = world.GetTime().unscaledTime;
    if (now < nextRefresh) return;
    nextRefresh = now + RefreshSeconds;
    if (!record) return;
    const engine::Object& player = record->GetObject();
    const auto* account = player.Get<PlayerAccount>();
    // The name is the player's own text: shown as typed, never read as markup.
    if (engine::ui::Text* name = nameText.Get(); name && account) {
        name->text = engine::text::EscapeRichText(account->playerName.Get());
    }
    const auto* stats = player.Get<PlayerStats>();
    if (engine::ui::Text* level = levelText.Get(); level && stats) level->text = "Lv " + std::to_string(stats->level.Get());
}

// Faded rather than switched off, so that the plate and the skill bar on it keep running.
void UIPlayerPlate::ShowForMatch(bool inMatch) {
    engine::ui::CanvasGroup* group = matchOnly.Get();
    if (!group) return;
    group->alpha = inMatch ? 1.0f : 0.0f;
    group->blocksRaycasts = inMatch;
    group->interactable = inMatch;
}

}  // namespace game
