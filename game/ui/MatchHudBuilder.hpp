#pragma once

namespace engine {
class Object;
class World;
}  // namespace engine

namespace game {

class UIExpBar;
class UIHealthBar;
class UIKillCounter;
class UIMatchCountdown;
class UIMinimap;
class UIPickupFeed;
class UIPing;
class UIPlayerPlate;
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
    UIHealthBar* healthBar = nullptr;
    UIExpBar* expBar = nullptr;
    UIStatsPanel* stats = nullptr;
    UITabController* tabs = nullptr;
    UIMinimap* minimap = nullptr;
    UIPlayerPlate* plate = nullptr;
    UIKillCounter* killCounter = nullptr;
    UIPing* ping = nullptr;
    UIPickupFeed* pickupFeed = nullptr;
};

/// Builds on a client the match HUD that polls the local player: the zone's red rim and banner,
/// the zone timer, the countdown label with its shadow, the spectator bar, the health and experience bars,
/// and on the hub's bag page the Stats tab with its tiles and the two tab buttons. A headless
/// World gets nothing.
class MatchHudBuilder {
public:
    static constexpr int VignetteSortingOrder = 15;
    static constexpr int HudSortingOrder = 20;
    static constexpr int SpectatorSortingOrder = 31;

    static MatchHudObjects Build(engine::World& world);
    /// The pickup feed with its line template ("Shadow" and "Text"), stretched over `hud`.
    static UIPickupFeed& BuildPickupFeed(engine::World& world, engine::Object& hud);
};

}  // namespace game
