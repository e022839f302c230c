/*
 * Writes the countdown of the local player's zone into a text at a throttled rate, looking the
 * zone up by match id and keeping it until the match changes or its handle empties.
 */
#include "game/ui/UIZoneTimer.hpp"

#include "engine/core/World.hpp"
#include "engine/ui/Text.hpp"

#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/WorldBorder.hpp"

#include <fmt/format.h>

#include <cmath>

namespace game {

std::string UIZoneTimer::TimeText(float secondsRemaining) {
    // Rounding up keeps 0:00 for the very end: 59.2 s reads 1:00 and 0.1 s reads 0:01.
    const int seconds = static_cast<int>(std::ceil(secondsRemaining));
    return fmt::format("{0}:{1:02}", seconds / 60, seconds % 60);
}

WorldBorder* UIZoneTimer::FindBorder(engine::World& world, int matchId) {
    for (WorldBorder* zone : world.FindAll<WorldBorder>()) {
        if (zone->MatchId() == matchId) return zone;
    }
    return nullptr;
}

void UIZoneTimer::Update() {
    engine::World& world = GetWorld();
    const double now = world.GetTime().unscaledTime;
    if (now < nextRefresh || !timerText) return;
    nextRefresh = now + refreshInterval;
    const LobbyPlayer* record = GameInput::LocalLobbyPlayer(world);
    if (!record || !record->IsInMatch()) {
        timerText->text = NoZoneText;
        return;
    }
    const int matchId = record->currentMatchId.Get();
    // While the handle is empty the search repeats at each refresh, so a zone that appears late is
    // still found.
    if (!border || borderMatchId != matchId) {
        borderMatchId = matchId;
        border = FindBorder(world, matchId);
    }
    const WorldBorder* zone = border.Get();
    timerText->text = zone ? TimeText(zone->SecondsRemaining()) : NoZoneText;
}

}  // namespace game
