#pragma once

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"

#include "game/bots/ServerBot.hpp"
#include "game/combat/Health.hpp"
#include "game/match/Match.hpp"
#include "game/pets/PetCompanion.hpp"

#include "tests/game/match/ZoneGame.hpp"

#include <vector>

namespace pettest {

/// A running match of logged-in humans on a server and their client Worlds, with the arena
/// emptied of its start's population (no camps, trees, monsters or wild pets): each test places
/// its own pets.
class PetGame : public matchtest::ZoneGame {
public:
    explicit PetGame(int humans) : ZoneGame(humans) {
        Games().shelterCount = 0;
        Games().shrineCount = 0;
        Games().treePrefabs.clear();
    }

    /// Starts a match of the humans given and steps to its go.
    game::Match& Start(const std::vector<int>& humans, game::GameMode mode = game::GameMode::Deathmatch, int bots = 0) {
        game::Match& match = StartWith(humans, mode, bots);
        for (const auto& monster : match.monsters) {
            if (engine::Object* object = monster.Get()) ServerWorld().Destroy(*object);
        }
        match.monsters.clear();
        for (game::PetCompanion* pet : game::PetCompanion::All(ServerWorld())) ServerWorld().Destroy(pet->GetObject());
        for (const auto& entry : match.players) {
            if (auto* brain = entry ? entry->GetObject().Get<game::ServerBot>() : nullptr) brain->SetEnabled(false);
        }
        StepUntil([&match] { return match.goTime >= 0.0; }, 400);
        // Out of the way of the pets the tests place north of the centre.
        for (int i = 0; i < static_cast<int>(humans.size()); ++i) {
            Record(humans[static_cast<std::size_t>(i)]).GetObject().SetPosition(
                match.centerPosition + engine::Vec3{-12.0f + 3.0f * static_cast<float>(i), -12.0f, 0.0f});
        }
        Step();
        return match;
    }

    /// A wild pet of that kind whose home lies at `offset` from the match's centre, seen by every client.
    game::PetCompanion& AddPet(game::Match& match, engine::Vec2 offset, int kind) {
        const engine::Vec3 at = match.centerPosition + engine::Vec3{offset.x, offset.y, 0.0f};
        engine::Object* object = game::PetCompanion::SpawnWild(ServerWorld(), match.matchId, at, kind);
        match.loot.emplace_back(object);
        auto& pet = *object->Get<game::PetCompanion>();
        StepUntil([&] {
            for (int i = 0; i < static_cast<int>(accounts.size()); ++i) {
                if (!Seen(i, pet)) return false;
            }
            return true;
        }, 50);
        return pet;
    }

    /// Client i's copy of a pet of the server.
    game::PetCompanion* Seen(int i, const game::PetCompanion& pet) {
        for (game::PetCompanion* copy : game::PetCompanion::All(ClientWorld(i))) {
            if (copy->NetId() == pet.NetId()) return copy;
        }
        return nullptr;
    }

    /// Puts human i at that offset from the pet's home, on the server.
    void PlaceNear(int i, const game::PetCompanion& pet, engine::Vec2 offset) {
        const engine::Vec2 home = pet.homePos.Get();
        Record(i).GetObject().SetPosition({home.x + offset.x, home.y + offset.y, 0.0f});
    }

    /// Human i's client asks to tame the pet; steps until the server has answered.
    void AskToTame(int i, const game::PetCompanion& pet) {
        Seen(i, pet)->CmdTame();
        Step(3);
    }

    /// Human i next to the pet, tamed at once (a slime is never shy); steps until every client knows.
    void Tame(int i, game::PetCompanion& pet) {
        PlaceNear(i, pet, {1.0f, 0.0f});
        pet.fleesLeft = 0;
        // Every client sees the player arrive first.
        StepUntil([&] { return Arrived(i); }, 100);
        AskToTame(i, pet);
        StepUntil([&] {
            for (int viewer = 0; viewer < static_cast<int>(accounts.size()); ++viewer) {
                if (Seen(viewer, pet)->ownerNetId.Get() != pet.ownerNetId.Get()) return false;
            }
            return true;
        }, 20);
    }

    /// Every client draws human i where the server holds him.
    bool Arrived(int i) {
        const engine::Vec2 at = Record(i).GetObject().Position().XY();
        for (int viewer = 0; viewer < static_cast<int>(accounts.size()); ++viewer) {
            const engine::Object* seen = fixture.ClientViewOf(static_cast<std::size_t>(viewer), accounts[static_cast<std::size_t>(i)].userId);
            if (!seen || engine::Vec2::Distance(seen->Position().XY(), at) > 0.01f) return false;
        }
        return true;
    }

    [[nodiscard]] std::uint32_t NetIdOf(int i) { return Record(i).NetId(); }
    [[nodiscard]] net::NetworkIdentity& IdentityOf(int i) { return *Record(i).GetObject().Get<net::NetworkIdentity>(); }
    [[nodiscard]] game::Health& HealthOf(int i) { return *Record(i).Health(); }
    [[nodiscard]] float ServerClock() { return static_cast<float>(ServerWorld().GetTime().time); }
};

}  // namespace pettest
