#pragma once

namespace engine {
class World;
}

namespace game {

class UIExpBar;
class UIMatchCountdown;
class UIMinimap;
class UISpectatorBar;
class UIStatsPanel;
class UITabController;
class UIZoneTimer;
class UIZoneWarning;

/// What the match HUD holds.
struct MatchHudObjects {
    UISpectatorBar* spectatorBar = nullptr;
    UIMatchCountdown* countdown = nullptr;
    UIZoneTimer* zoneTimer = nullptr;
    UIZoneWarning* zoneWarning = nullptr;
    UIExpBar* expBar = nullptr;
    UIStatsPanel* stats = nullptr;
    UITabController* tabs = nullptr;
    UIMinimap* minimap = nullptr;
};

/// Builds on a client the match HUD that polls the local player: the zone's red rim and banner,
/// the zone timer, the countdown label with its shadow, the spectator bar, the experience bar,
/// and on the hub's bag page the Stats tab with its tiles and the two tab buttons. A headless
/// World gets nothing.
class MatchHudBuilder {
public:
    static constexpr int VignetteSortingOrder = 15;
    static constexpr int HudSortingOrder = 20;
    static constexpr int SpectatorSortingOrder = 31;

    static MatchHudObjects Build(engine::World& world);
};

}  // namespace game
