#pragma once

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/CircleCollider.hpp"

#include "net/core/NetworkIdentity.hpp"

#include "game/bots/ServerBot.hpp"
#include "game/match/MatchManager.hpp"
#include "game/match/WorldBorder.hpp"
#include "game/monsters/Monster.hpp"
#include "game/ui/PerfDebug.hpp"

#include "tests/game/match/MatchGame.hpp"

#include <string>
#include <vector>

namespace matchtest {

/// A match server whose arenas carry a zone each, with the scene's monster templates, and the
/// announcements each client was shown in order.
class EventGame : public MatchGame {
public:
    explicit EventGame(int humans) : MatchGame(humans, 2), shown(static_cast<std::size_t>(humans)) {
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

    /// Leaves the skeleton and ninja the only monsters the spawn loop draws (none split or fly).
    void OnlyWalkers() {
        Games().slimePrefab.clear();
        Games().batPrefab.clear();
        Games().cyclopsPrefab.clear();
    }
    /// The spawn loop draws nothing.
    void NoMonsters() {
        OnlyWalkers();
        Games().skeletonPrefab.clear();
        Games().ninjaPrefab.clear();
    }

    /// Starts a match of the humans given with `bots` bots and steps to just after its go. The
    /// bots' brains stay off: the tests place them by hand.
    game::Match& StartLive(const std::vector<int>& humans, int bots = 0) {
        // The events are watched in an arena without the start's population: no shelters, shrines,
        // pets or trees, and its first monsters taken away again.
        game::GameManager& games = Games();
        games.shelterCount = 0;
        games.shrineCount = 0;
        games.minPetCount = 0;
        games.maxPetCount = 0;
        games.treePrefabs.clear();
        game::Match& match = StartWith(humans, game::GameMode::Deathmatch, bots);
        for (const auto& monster : match.monsters) {
            if (engine::Object* object = monster.Get()) ServerWorld().Destroy(*object);
        }
        match.monsters.clear();
        for (const auto& entry : match.players) {
            if (auto* brain = entry ? entry->GetObject().Get<game::ServerBot>() : nullptr) brain->SetEnabled(false);
        }
        Watch([&match] { return match.goTime >= 0.0; }, 400);
        return match;
    }

    /// Steps frame by frame, noting each new announcement, until the condition holds.
    bool Watch(const std::function<bool()>& condition, int maxFrames) {
        for (int frame = 0; frame < maxFrames; ++frame) {
            if (condition()) return true;
            Step();
            Note();
        }
        return condition();
    }
    void WatchSeconds(double seconds) {
        const int frames = static_cast<int>(seconds / 0.02 + 0.5);
        for (int frame = 0; frame < frames; ++frame) {
            Step();
            Note();
        }
    }
    /// Seconds since the match's go on the server clock.
    double SinceGo(const game::Match& match) { return fixture.ServerTime() - match.goTime; }

    [[nodiscard]] const std::vector<std::string>& Shown(int i) const { return shown[static_cast<std::size_t>(i)]; }
    [[nodiscard]] int Times(int i, const std::string& text) const {
        return static_cast<int>(std::count(Shown(i).begin(), Shown(i).end(), text));
    }

    using MatchGame::Kill;
    /// Kills whatever carries that health; the hit roll may miss.
    static bool Kill(game::Health& health) {
        for (int attempt = 0; attempt < 100 && health.IsAlive(); ++attempt) health.TakeDamage(1000000, nullptr, false, true);
        return !health.IsAlive();
    }

    /// The match's monsters that exist, in list order.
    static std::vector<game::Monster*> Monsters(const game::Match& match) {
        std::vector<game::Monster*> found;
        for (const engine::Handle<engine::Object>& entry : match.monsters) {
            if (engine::Object* object = entry.Get(); object && object->Get<game::Monster>())
                found.push_back(object->Get<game::Monster>());
        }
        return found;
    }

private:
    void Note() {
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const game::PerfDebug::Announcement last = game::PerfDebug::LastAnnounce(ClientWorld(static_cast<int>(i)));
            if (last.message.empty() || (last.message == lastSeen[i].message && last.time == lastSeen[i].time)) continue;
            lastSeen[i] = last;
            shown[i].push_back(last.message);
        }
    }

    std::vector<std::vector<std::string>> shown;
    std::vector<game::PerfDebug::Announcement> lastSeen = std::vector<game::PerfDebug::Announcement>(8);
};

}  // namespace matchtest
