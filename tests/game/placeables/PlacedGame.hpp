#pragma once

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/match/Match.hpp"
#include "game/monsters/Monster.hpp"
#include "game/placeables/Healer.hpp"
#include "game/placeables/Turret.hpp"
#include "game/player/PlayerInventory.hpp"

#include "tests/game/combat/CombatGame.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace placeabletest {

constexpr int HealerItem = 9001;
constexpr int TurretItem = 9002;
/// The first player's bag: two healers in slot 0, two turrets in slot 1.
constexpr const char* OwnerBag = R"({"items":[{"slotIndex":0,"itemId":9001,"amount":2},)"
                                 R"({"slotIndex":1,"itemId":9002,"amount":2}]})";

/// Logged-in players seated in match 0, the first with placeables in the bag; objects are placed
/// through the bag's use command as a player places them.
class PlacedGame {
public:
    /// `spareClients` more client Worlds wait for JoinLate.
    explicit PlacedGame(int players, game::GameMode mode = game::GameMode::Deathmatch, int spareClients = 0)
        : game(players, spareClients, {OwnerBag}) {
        if (game.isConnected) match = &game.SeatAll(mode);
    }

    /// Player 0 uses the bag slot; the object the server placed for it, or null.
    engine::Object* PlaceFromBag(int slot, int itemId) {
        const std::size_t before = match->placeables.size();
        game.Own(0)->Get<game::PlayerInventory>()->CmdUseItem(itemId, slot);
        if (!game.StepUntil([&] { return match->placeables.size() > before; }, 100)) return nullptr;
        return match->placeables.back().Get();
    }

    /// The copy of a server object on client `client`, once it has arrived.
    engine::Object* OnClient(int client, const engine::Object& serverObject) {
        const std::uint32_t netId = serverObject.Get<net::NetworkIdentity>()->NetId();
        net::NetworkIdentity* identity = nullptr;
        game.StepUntil([&] {
            identity = net::NetworkContext::Of(game.ClientWorld(client)).Client().FindIdentity(netId);
            return identity != nullptr;
        });
        return identity ? &identity->GetObject() : nullptr;
    }

    /// A monster of that template and match 0 at `at`, on the network.
    game::Monster& SpawnMonster(const std::string& templateName, engine::Vec2 at) {
        engine::Object* object = game.ServerWorld().Instantiate(templateName, {at.x, at.y, 0.0f});
        auto& monster = *object->Get<game::Monster>();
        monster.matchId = 0;
        net::NetworkContext::Of(game.ServerWorld()).Server().Spawn(*object);
        return monster;
    }

    /// Every projectile alive on the server.
    std::vector<game::ThrowableWeapon*> Bolts() { return game.ServerWorld().FindAll<game::ThrowableWeapon>(); }

    combattest::CombatGame game;
    game::Match* match = nullptr;
};

}  // namespace placeabletest
