#pragma once

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/Random.hpp"

#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/bots/BotSpawner.hpp"
#include "game/bots/ServerBot.hpp"
#include "game/combat/Health.hpp"
#include "game/combat/TeamIdentity.hpp"
#include "game/data/ItemDatabase.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/Match.hpp"
#include "game/match/WorldBorder.hpp"
#include "game/model/EquippableItemSO.hpp"
#include "game/player/NetworkEquipment.hpp"
#include "game/player/PlayerMove.hpp"

#include "tests/support/MonsterArena.hpp"

#include <cstdint>
#include <memory>

namespace bottest {

/// One logged-in human seated in match 0 (team 0) as the bots' enemy, and bots spawned into
/// that match by the real spawner, each with its brain, on team 1 and free to move. The match
/// went live long enough ago for any start delay unless a test sets another go. The World's
/// random is seeded.
class BotArena {
public:
    explicit BotArena(std::uint64_t seed = 7) : arena(1) {
        if (!arena.match) return;
        Server().random = engine::Random(seed);
        arena.SendPlayersAway();
        // Past the longest start delay after a go at the start of the server's clock.
        arena.match->goTime = 0.0;
        while (Now() < game::ServerBot::StartDelayMax + 0.1) Step();
    }

    /// A bot of match 0 at `at` on the given team, free to move; its brain has not decided yet.
    game::LobbyPlayer& Spawn(engine::Vec2 at, int teamId = 1) {
        game::LobbyPlayer* bot = game::BotSpawner::Of(Server()).Spawn({at.x, at.y, 0.0f}, *arena.match, nullptr);
        bot->GetObject().Get<game::TeamIdentity>()->teamId = teamId;
        bot->GetObject().Get<game::PlayerMove>()->SetCanMove(true);
        arena.match->players.emplace_back(bot);
        return *bot;
    }

    /// Equips the item of that id (a weapon: the bot's weapon).
    static void Equip(game::LobbyPlayer& bot, int itemId) {
        const auto item = std::dynamic_pointer_cast<const game::EquippableItemSO>(
            game::ItemDatabase::Instance(bot.GetWorld())->GetItem(itemId));
        bot.GetObject().Get<game::NetworkEquipment>()->Equip(item.get());
    }

    /// The zone of match 0 around `centre` with that radius, as the set-up leaves it.
    game::WorldBorder& Zone(engine::Vec2 centre, float radius) {
        engine::Object& object = Server().CreateObject("WorldBorder");
        object.SetPosition({centre.x, centre.y, 0.0f});
        object.Add<net::NetworkIdentity>();
        auto& border = object.Add<game::WorldBorder>();
        border.matchId = 0;
        net::NetworkContext::Of(Server()).Server().Spawn(object);
        border.currentRadius = radius;  // the server's start sets the full radius
        return border;
    }

    static game::ServerBot& Brain(game::LobbyPlayer& bot) { return *bot.GetObject().Get<game::ServerBot>(); }
    static game::PlayerMove& Move(game::LobbyPlayer& bot) { return *bot.GetObject().Get<game::PlayerMove>(); }
    static engine::Vec2 Input(game::LobbyPlayer& bot) { return Move(bot).ServerInput(); }
    static engine::Vec2 PositionOf(const game::LobbyPlayer& bot) { return bot.GetObject().Position().XY(); }
    static void Place(game::LobbyPlayer& bot, engine::Vec2 at) { bot.GetObject().SetPosition({at.x, at.y, 0.0f}); }
    static void SetHealthShare(game::LobbyPlayer& bot, float share) {
        game::Health& health = *bot.Health();
        health.currentHealth = health.maxHealth.Get() * share;
    }

    /// The human enemy's body on the server.
    [[nodiscard]] engine::Object& Enemy() { return *arena.game.Server(0); }
    void PlaceEnemy(engine::Vec2 at) { arena.game.Place(0, at); }
    void SendEnemyAway() { arena.SendPlayersAway(); }

    [[nodiscard]] engine::World& Server() { return arena.game.ServerWorld(); }
    [[nodiscard]] game::Match& Match() { return *arena.match; }
    [[nodiscard]] double Now() { return arena.game.ServerTime(); }
    void Step(int frames = 1) { arena.game.Step(frames); }
    /// Whole frames of 0.02 s until that much game time has passed.
    void StepSeconds(double seconds) { Step(static_cast<int>(seconds / 0.02 + 0.5)); }

    [[nodiscard]] bool IsReady() const { return arena.match != nullptr; }

    monstertest::MonsterArena arena;
};

}  // namespace bottest
