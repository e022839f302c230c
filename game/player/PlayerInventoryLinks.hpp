#pragma once

#include "engine/core/Handle.hpp"
#include "engine/math/Vector.hpp"

#include <functional>
#include <vector>

namespace engine {
class Object;
class World;
}  // namespace engine

namespace game {

/// What a bomb's blast is: the damage code turns it into hits.
struct BombBlast {
    engine::Handle<engine::Object> bomber;
    engine::Vec2 position;
    float radius = 0.0f;
    int damage = 0;
    int matchId = -1;
};

/// Links from the bag and the equipment to parts of the game that are built elsewhere (health,
/// the match registry, the blast damage). One per World; each part fills its link
/// when it exists, and an unset link behaves as written next to it.
struct PlayerInventoryLinks {
    /// Whether a character may still use and place items. Unset: alive.
    std::function<bool(const engine::Object& character)> isAlive;
    /// The list of placed objects of a running match, or null when no match has that id. Unset:
    /// no match exists.
    std::function<std::vector<engine::Handle<engine::Object>>*(int matchId)> placeablesOf;
    /// Hurts what a blast reaches (server). Unset: a blast hurts nobody.
    std::function<void(const BombBlast& blast)> explodeBomb;

    [[nodiscard]] static PlayerInventoryLinks& Of(engine::World& world);

    [[nodiscard]] bool IsAlive(const engine::Object& character) const;
    [[nodiscard]] std::vector<engine::Handle<engine::Object>>* PlaceablesOf(int matchId) const;
};

/// What the lobby record says about a player object; an object without one is in the lobby.
struct LobbyState {
    bool hasLobbyPlayer = false;
    bool isInMatch = false;
    int currentMatchId = -1;
};

[[nodiscard]] LobbyState LobbyStateOf(const engine::Object& player);

}  // namespace game
