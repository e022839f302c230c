#pragma once

#include "engine/physics/CircleCollider.hpp"

#include "game/match/WorldBorder.hpp"

#include "tests/game/match/MatchGame.hpp"

namespace matchtest {

/// A match server whose arenas each carry a zone below them.
class ZoneGame : public MatchGame {
public:
    explicit ZoneGame(int humans) : MatchGame(humans, 2) {
        // Players stand where a test puts them, not carried down by a start platform.
        Games().platformPrefab.clear();
        for (const engine::Handle<engine::Object>& arena : Games().matchAreas) {
            engine::Object& zone = ServerWorld().CreateObject("Zone", arena.Get());
            zone.SetLocalPosition({});
            zone.Add<engine::CircleCollider>().SetTrigger(true);
            zone.Add<net::NetworkIdentity>();
            zone.Add<game::WorldBorder>();
        }
    }
    static game::WorldBorder& Zone(game::Match& match) { return *match.border.Get(); }
    /// Puts the player at that distance east of the arena's centre.
    static void Place(game::LobbyPlayer& player, const game::Match& match, float distance) {
        player.GetObject().SetPosition(match.centerPosition + engine::Vec3{distance, 0.0f, 0.0f});
    }
    static float Hp(game::LobbyPlayer& player) { return player.Health()->CurrentHealth(); }
};

}  // namespace matchtest
