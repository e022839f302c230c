#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"

#include "engine/math/Vector.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include "game/lobby/MatchEventFx.hpp"

#include <array>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Object;
class Random;
class World;
}  // namespace engine

namespace game {

class GameManager;
class LobbyPlayer;
class NetworkChest;
struct Match;

/// The server's one object that carries every match from its countdown to its reset: the go,
/// deaths and departures, the end test, results and rewards (MatchManagerEnd.cpp), the monster
/// spawn loop (MatchManagerSpawn.cpp), the timed events (MatchManagerEvents.cpp and
/// MatchManagerMonsterEvents.cpp) and the opening event (MatchManagerOpening.cpp). Routines of a
/// match hold its id and run number and end when the record has moved on to another run.
class MatchManager final : public net::NetworkBehaviour {
public:
    enum class MatchEventType : int {
        BatSwarm = 0,
        SlimeRain = 1,
        EliteHunt = 2,
        Airdrop = 3,
        MonsterCamp = 4,
        CenterCyclops = 5,
        TreasureSlime = 6,
        FireflyBloom = 7,
        Fog = 8,
        MeteorShower = 9,
        BloodMoon = 10,
        UnicornRain = 11,
    };
    struct PoolEntry {
        MatchEventType type;
        float weight;
    };
    /// One planned event: seconds counted from the plan's draw.
    struct PlannedEvent {
        float time = 0.0f;
        MatchEventType type = MatchEventType::BatSwarm;
        bool operator==(const PlannedEvent&) const = default;
    };
    using MonsterAction = std::function<void(engine::Object&)>;

    static constexpr int MaxMonstersPerMatch = 24;
    static constexpr float MonsterBorderPadding = 2.0f;
    static constexpr float FirstSpawnDelay = 6.0f;
    static constexpr float EliteFromSeconds = 40.0f;
    static constexpr float EliteChance = 0.12f;
    static constexpr int MaxElites = 2;
    static constexpr int SpawnTries = 20;

    static constexpr float VolcanoChance = 0.5f;
    static constexpr float GuardianChance = 0.4f;
    static constexpr float GuardianHintAfterGo = 2.0f;
    static constexpr float GuardianDistance = 3.2f;
    static constexpr const char* GuardianHintText = "Something sleeps beneath the great chest...";
    static constexpr const char* GuardianPreyText = "You woke the guardian! RUN!";
    static constexpr const char* GuardianOthersText = " woke the guardian!";

    static constexpr std::array<engine::Vec2, 3> EventWindows{{{32.0f, 55.0f}, {65.0f, 92.0f}, {98.0f, 122.0f}}};
    static constexpr std::array<PoolEntry, 12> EventPool{{{MatchEventType::BatSwarm, 3.0f},
                                                          {MatchEventType::SlimeRain, 3.0f},
                                                          {MatchEventType::EliteHunt, 2.5f},
                                                          {MatchEventType::Airdrop, 3.0f},
                                                          {MatchEventType::MonsterCamp, 2.5f},
                                                          {MatchEventType::TreasureSlime, 2.5f},
                                                          {MatchEventType::FireflyBloom, 2.0f},
                                                          {MatchEventType::Fog, 2.0f},
                                                          {MatchEventType::MeteorShower, 3.0f},
                                                          {MatchEventType::BloodMoon, 3.0f},
                                                          {MatchEventType::UnicornRain, 3.0f},
                                                          {MatchEventType::CenterCyclops, 0.0f}}};
    static constexpr float CyclopsLastWindowWeight = 6.0f;
    static constexpr float DropWindowChance = 0.4f;
    static constexpr float EventTick = 0.5f;

    static constexpr int BatSwarmSize = 5;
    static constexpr float BloodMoonSeconds = 25.0f;
    static constexpr float BloodMoonSecondWave = 9.0f;
    static constexpr int BloodMoonTries = 12;
    static constexpr float FireflyBloomSeconds = 30.0f;
    static constexpr float FogSeconds = 30.0f;
    static constexpr float StartCountdownSeconds = 4.0f;
    static constexpr float BotDespawnDelaySeconds = 3.0f;
    static constexpr const char* DefaultPlayerName = "Player";
    static constexpr int BountyKillsSmall = 1;
    static constexpr int BountyKillsLarge = 2;

    void Awake() override;

    /// The last match manager created in the World, or none.
    [[nodiscard]] static MatchManager* Instance(const engine::World& world);

    // Lifecycle
    /// Starts the countdown and the match's routines; nothing for none or a started match.
    void StartMatch(Match* match);
    /// Server: death handling, then the end test.
    void OnPlayerDied(LobbyPlayer* deadPlayer);
    /// Server: every match player is told the alive and total counts.
    void UpdateAlivePlayerCount(Match* match);
    void CheckMatchEndState(Match& match);
    /// A player left the match with that id (his match state already reset).
    void OnPlayerLeft(LobbyPlayer* player, int matchId);
    /// Server: a giant chest has dropped its loot for that opener (the guardian's cue).
    void OnGiantChestOpened(NetworkChest& chest, engine::Object& opener);
    /// Server: clears the match and frees its arena.
    void ResetMatch(Match& match);
    /// Server: the reset of a match that never started; nothing for none.
    void ReleaseMatch(Match* match);
    /// Server: destroys every object of the list that still exists, then empties it.
    void DestroyObjects(std::vector<engine::Handle<engine::Object>>& objects);
    [[nodiscard]] Match* FindMatch(const LobbyPlayer& player) const;
    /// The account name, or "Player" without an account or name.
    [[nodiscard]] static std::string PlayerName(const LobbyPlayer* player);
    /// Server: the announcement to the match with that id.
    void AnnounceToMatch(int matchId, const std::string& message);
    /// Server: the text to every player of the match that has a client connection.
    static void Announce(Match& match, const std::string& text);
    /// The record of that id, or none.
    [[nodiscard]] Match* MatchRecord(int matchId) const;
    /// The record while it is still started in that run, else none.
    [[nodiscard]] Match* RunningMatch(int matchId, int runNumber) const;
    [[nodiscard]] GameManager* Games() const;
    /// The server clock: engine seconds since start.
    [[nodiscard]] double ServerClock() const;

    // Monster spawn loop (MatchManagerSpawn.cpp)
    /// The smaller of the maximum and (seconds / 7) + 2.
    [[nodiscard]] static int MonsterCap(int secondsSinceGo, int maximum);
    /// Server: one regular spawn at a free point inside the zone; may spawn nothing.
    void SpawnSingleMonster(Match& match, const std::string& templateName);
    /// Living elites in the match's monster list.
    [[nodiscard]] static int CountElites(const Match& match);
    /// Server: an event's monster at the position; the action runs before the network spawn.
    engine::Object* SpawnEventMonster(Match& match, const std::string& templateName, engine::Vec2 position,
                                      const MonsterAction& action, bool rise);

    // Event scheduler (MatchManagerEvents.cpp)
    [[nodiscard]] static float EventWeight(PoolEntry entry, bool lastWindow);
    /// The weighted pick for a uniform value in [0, 1).
    [[nodiscard]] static MatchEventType PickEvent(const std::set<MatchEventType>& drawn, bool lastWindow, float uniform);
    [[nodiscard]] static MatchEventType PickEvent(const std::set<MatchEventType>& drawn, bool lastWindow,
                                                  engine::Random& random);
    /// Two or three events, the last window always kept, no type twice.
    [[nodiscard]] static std::vector<PlannedEvent> DrawEventPlan(engine::Random& random);
    /// "Match {0} Events: " with each entry as "{type}@{seconds}s".
    [[nodiscard]] static std::string PlanLine(int matchId, const std::vector<PlannedEvent>& plan);
    /// Index of the first planned event after those due at `elapsed`, from `next` on.
    [[nodiscard]] static std::size_t DueUntil(const std::vector<PlannedEvent>& plan, std::size_t next, float elapsed);
    [[nodiscard]] static std::string_view EventName(MatchEventType type);
    /// Server: the event's operation; a value outside the table does nothing.
    void RunEvent(Match& match, MatchEventType type);
    /// Server: the client effect to every player of the match that has a client connection.
    static void SendMatchEvent(Match& match, MatchEventFx effect, float seconds);
    /// (inner, outer) radius of the ring the events search in.
    [[nodiscard]] static engine::Vec2 OuterRing(const Match& match);
    /// Compass word of the position seen from the arena's centre.
    [[nodiscard]] static std::string Direction(const Match& match, engine::Vec2 position);
    /// Compass word of an angle in degrees counted from east towards north.
    [[nodiscard]] static std::string DirectionWord(float degrees);

    // Monster events and blood moon (MatchManagerMonsterEvents.cpp)
    void SpawnBatSwarm(Match& match);
    void SpawnSlimeRain(Match& match);
    void SpawnEliteHunt(Match& match);
    void SpawnMonsterCamp(Match& match);
    void SpawnTreasureSlime(Match& match);
    void SpawnCenterCyclops(Match& match);
    void StartBloodMoon(Match& match);
    void SpawnBloodMoonWave(Match& match, int perPlayer);
    int StartBloodMoonForTest();

    // World events (MatchManagerEvents.cpp)
    void SpawnAirdrop(Match& match);
    void StartFireflyBloom(Match& match);
    void StartFog(Match& match);
    void StartMeteorShower(Match& match);
    void StartUnicornRain(Match& match);
    int StartMeteorShowerForTest();
    int StartUnicornRainForTest();
    int StartVolcanoForTest();

    // Opening event (MatchManagerOpening.cpp)
    void StartOpeningEvent(Match& match);
    void WakeGuardian(Match& match, LobbyPlayer& prey, engine::Vec2 chestPosition);
    int WakeGuardianForTest();

    // End and rewards (MatchManagerEnd.cpp)
    /// Server: the performance gold, paid once per match; returns what was earned.
    int PayPerformanceGold(LobbyPlayer* player, Match* match);
    void HandleMatchEnd(Match& match, const std::vector<LobbyPlayer*>& winners);
    /// Server: the system chat line naming the winners.
    static void AnnounceResult(Match& match, const std::vector<LobbyPlayer*>& winners);

    // Bounty (MatchManagerBounty.cpp)
    /// Server, after a death: settles the dead player's bounty, then gives it to a new sole leader
    /// in kills; `killer` may be none or the dead player himself.
    void UpdateBounty(Match& match, LobbyPlayer& dead, LobbyPlayer* killer);
    /// Server: the bounty goes to that entry alone, and every match player is told.
    void SetBounty(Match& match, LobbyPlayer& holder);
    /// Server, for tests: every live match gives the bounty at once (bots first); returns how many.
    int SetBountyForTest();

private:
    engine::Task EnableMovementAfterDelay(int matchId, int runNumber);
    engine::Task DespawnBotLater(engine::Handle<LobbyPlayer> bot, float delaySeconds);
    engine::Task MonsterSpawnLoop(int matchId, int runNumber);
    engine::Task MatchEvents(int matchId, int runNumber);
    engine::Task BloodMoonWaves(int matchId, int runNumber);
    engine::Task GuardianHint(int matchId, int runNumber);
    static void PruneMonsters(Match& match);
    void StartRain(Match& match, const char* text, bool unicorns);
    /// Starts the trigger in every match past its go that `admits`; the count.
    int ForEveryLiveMatch(const std::function<bool(const Match&)>& admits, const std::function<void(Match&)>& start);
    [[nodiscard]] int SurvivalSeconds(const Match& match) const;
};

}  // namespace game
