#pragma once

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/RigidBody.hpp"

#include "net/core/NetworkManager.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/combat/Health.hpp"
#include "game/drop_loot/LootTemplates.hpp"
#include "game/match/ArenaCamp.hpp"
#include "game/match/GameManager.hpp"
#include "game/match/MatchManager.hpp"
#include "game/monsters/Monster.hpp"
#include "game/monsters/MonsterTemplates.hpp"
#include "game/player/Player.hpp"

#include "tests/game/combat/CombatGame.hpp"

#include <string>

namespace monstertest {

/// Logged-in players seated in match 0, and monsters of the real templates spawned among them,
/// with walls and shelters placed by hand.
class MonsterArena {
public:
    explicit MonsterArena(int players, game::GameMode mode = game::GameMode::Deathmatch) : game(players) {
        if (game.isConnected) match = &game.SeatAll(mode);
    }

    /// A monster of that template and match at `at`, made elite first when asked, on the network.
    game::Monster& Spawn(const std::string& templateName, engine::Vec2 at, bool isElite = false, int matchId = 0) {
        engine::Object* object = game.ServerWorld().Instantiate(templateName, {at.x, at.y, 0.0f});
        auto& monster = *object->Get<game::Monster>();
        monster.matchId = matchId;
        if (isElite) monster.MakeElite();
        net::NetworkContext::Of(game.ServerWorld()).Server().Spawn(*object);
        return monster;
    }

    /// The same, with `prepare` run on the object before its spawn (a guardian, a small slime).
    template <class Prepare>
    game::Monster& Spawn(const std::string& templateName, engine::Vec2 at, Prepare prepare) {
        engine::Object* object = game.ServerWorld().Instantiate(templateName, {at.x, at.y, 0.0f});
        auto& monster = *object->Get<game::Monster>();
        monster.matchId = 0;
        prepare(*object);
        net::NetworkContext::Of(game.ServerWorld()).Server().Spawn(*object);
        return monster;
    }

    /// Match 0 runs, with the chest and slime templates of the deaths and a match manager to tell.
    void StartMatch() {
        match->hasStarted = true;
        engine::World& world = game.ServerWorld();
        game::GameManager& manager = *game::GameManager::Instance(world);
        manager.chestPrefab = game::LootTemplates::ChestName;
        manager.slimePrefab = game::MonsterTemplates::Slime;
        if (game::MatchManager::Instance(world)) return;
        engine::Object& object = world.CreateObject("MatchManager");
        object.Add<net::NetworkIdentity>();
        object.Add<game::MatchManager>();
    }

    /// Kills the monster on the server, player 0 the killer (a hit may miss: it tries again).
    void Kill(game::Monster& monster) {
        for (int attempt = 0; attempt < 50 && monster.Health()->IsAlive(); ++attempt) {
            monster.Health()->TakeDamage(1000000, game.Identity(0), false, true);
        }
    }

    /// A solid box of the "World" layer on the server, centred at `centre`.
    engine::Object& Wall(engine::Vec2 centre, engine::Vec2 size) {
        engine::World& world = game.ServerWorld();
        engine::Object& wall = world.CreateObject("Wall");
        wall.SetLayer(engine::PhysicsWorld::Of(world).LayerIndex("World"));
        wall.SetPosition({centre.x, centre.y, 0.0f});
        wall.Add<engine::RigidBody>(engine::BodyType::Static);
        wall.Add<engine::BoxCollider>(size);
        return wall;
    }

    /// A burning shelter of that match whose fire stands at `fire`.
    game::ArenaCamp& Shelter(engine::Vec2 fire, int matchId = 0) {
        const engine::Vec2 at = fire - game::ArenaCamp::FireOffset;
        engine::Object& object = game.ServerWorld().CreateObject("Shelter");
        object.SetPosition({at.x, at.y, 0.0f});
        auto& camp = object.Add<game::ArenaCamp>();
        camp.matchId = matchId;
        return camp;
    }

    /// Sends every player far away, where no monster of a test reaches them.
    void SendPlayersAway() {
        for (int i = 0; i < static_cast<int>(game.accounts.size()); ++i) {
            game.Place(i, {100.0f + 10.0f * static_cast<float>(i), 100.0f});
        }
    }

    [[nodiscard]] game::Player* PlayerOf(int player) { return game.Server(player)->Get<game::Player>(); }

    combattest::CombatGame game;
    game::Match* match = nullptr;
};

}  // namespace monstertest
