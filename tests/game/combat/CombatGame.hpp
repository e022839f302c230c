#pragma once

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "net/core/NetworkIdentity.hpp"

#include "game/combat/Health.hpp"
#include "game/combat/TeamIdentity.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/Match.hpp"
#include "game/player/PlayerMove.hpp"
#include "game/player/PlayerStats.hpp"

#include "tests/game/player/ItemsFixture.hpp"
#include "tests/support/MatchSetup.hpp"

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace combattest {

/// One popup as a client was shown it.
struct Shown {
    int amount = 0;
    game::DamagePopup::PopupType type = game::DamagePopup::PopupType::Damage;
    bool operator==(const Shown&) const = default;
};

/// Players logged in at the real backend, each on its own client World, all on one server World.
class CombatGame {
public:
    /// `spareClients` more client Worlds wait for JoinLate; `bags` are the stored bags of the first
    /// players, as backend JSON; `setup` runs on every World before it starts.
    explicit CombatGame(int players, int spareClients = 0, std::vector<std::string> bags = {},
                        std::function<void(engine::World&)> setup = {})
        : fixture(players + spareClients, std::move(setup)) {
        for (int i = 0; i < players; ++i) {
            accounts.push_back(fixture.CreateAccount("fighter" + std::to_string(i)));
            if (Index(i) < bags.size()) isConnected = isConnected && fixture.StoreBag(accounts.back(), bags[Index(i)]);
            isConnected = isConnected && (Index(i) < bags.size() ? fixture.ConnectAndLoad(Index(i), accounts.back())
                                                                 : fixture.Connect(Index(i), accounts.back()));
        }
        isConnected = isConnected && fixture.StepUntil([&] {
            for (int viewer = 0; viewer < players; ++viewer) {
                for (int owner = 0; owner < players; ++owner) {
                    if (!Seen(viewer, owner)) return false;
                }
            }
            return true;
        });
    }

    /// Connects the next spare client with a new account; its player index, or -1.
    int JoinLate(const std::string& name) {
        const int index = static_cast<int>(accounts.size());
        accounts.push_back(fixture.CreateAccount(name));
        if (!fixture.Connect(Index(index), accounts.back())) return -1;
        const bool isSeen = fixture.StepUntil([&] {
            for (int owner = 0; owner <= index; ++owner) {
                if (!Seen(index, owner)) return false;
            }
            return true;
        });
        return isSeen ? index : -1;
    }

    /// Seats every player in match 0 and lets them move; steps until the clients know.
    game::Match& SeatAll(game::GameMode mode = game::GameMode::Deathmatch, engine::Vec3 centre = {}) {
        std::vector<engine::Object*> players;
        for (std::size_t i = 0; i < accounts.size(); ++i) players.push_back(Server(static_cast<int>(i)));
        game::Match& match = testsupport::SeatInMatch(fixture.game->Server(), 0, players, mode, centre);
        fixture.StepUntil([&] {
            for (int i = 0; i < static_cast<int>(accounts.size()); ++i) {
                if (!Own(i)->Get<game::PlayerMove>()->canMove.Get()) return false;
                if (!Own(i)->Get<game::LobbyPlayer>()->IsInMatch()) return false;
            }
            return true;
        });
        return match;
    }

    [[nodiscard]] engine::Object* Server(int player) { return fixture.ServerPlayer(accounts[Index(player)].userId); }
    [[nodiscard]] engine::Object* Own(int player) { return fixture.ClientPlayer(Index(player)); }
    /// Player `owner`'s object as client `viewer` sees it.
    [[nodiscard]] engine::Object* Seen(int viewer, int owner) {
        return fixture.ClientViewOf(Index(viewer), accounts[Index(owner)].userId);
    }
    [[nodiscard]] game::Health& ServerHealth(int player) { return *Server(player)->Get<game::Health>(); }
    [[nodiscard]] net::NetworkIdentity* Identity(int player) { return Server(player)->Get<net::NetworkIdentity>(); }
    [[nodiscard]] game::PlayerMove& ServerMove(int player) { return *Server(player)->Get<game::PlayerMove>(); }
    [[nodiscard]] game::PlayerStats& ServerStats(int player) { return *Server(player)->Get<game::PlayerStats>(); }
    [[nodiscard]] engine::World& ServerWorld() { return fixture.game->Server(); }
    [[nodiscard]] engine::World& ClientWorld(int client) { return fixture.game->Client(Index(client)); }

    /// Records the popups that client `viewer` is shown over player `owner`.
    std::vector<Shown>& WatchPopups(int viewer, int owner) {
        auto& list = popups.emplace_back(std::make_unique<std::vector<Shown>>());
        std::vector<Shown>* target = list.get();
        Seen(viewer, owner)
            ->Get<game::Health>()
            ->OnDamageShown.Subscribe(target, [target](int amount, game::DamagePopup::PopupType type, engine::Vec2) {
                target->push_back({amount, type});
            });
        return *target;
    }

    /// Places a player's body on the server (the clients follow through the transform sync).
    void Place(int player, engine::Vec2 at) { Server(player)->SetPosition({at.x, at.y, 0.0f}); }

    void Step(int frames = 1) { fixture.Step(frames); }
    bool StepUntil(const std::function<bool()>& condition, int maxFrames = 500) {
        return fixture.StepUntil(condition, maxFrames);
    }
    [[nodiscard]] double ServerTime() { return fixture.ServerTime(); }

    testsupport::ItemsFixture fixture;
    std::vector<testsupport::TestAccount> accounts;
    bool isConnected = true;

private:
    static std::size_t Index(int player) { return static_cast<std::size_t>(player); }
    std::vector<std::unique_ptr<std::vector<Shown>>> popups;
};

}  // namespace combattest
