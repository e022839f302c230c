/*
 * Copies the local player's match kills from the lobby record into a text label, showing 0 while
 * there is no record.
 */
#include "game/ui/UIKillCounter.hpp"

#include "engine/core/Object.hpp"

#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"

#include <string>

namespace game {

void UIKillCounter::Update() {
    engine::ui::Text* label = text.Get();
    if (!label) return;
    const LobbyPlayer* record = GameInput::LocalLobbyPlayer(GetWorld());
    const int value = record ? record->matchKills.Get() : 0;
    // lastValue starts at -1, so a first 0 is written too.
    if (value == lastValue) return;
    label->text = std::to_string(value);
    lastValue = value;
}

}  // namespace game
