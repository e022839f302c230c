/*
 * Draws a match's plan of two or three timed events, carries it out, and holds the events that are
 * not monster spawns. MatchEvents waits for the border to start, draws the plan, then ticks along
 * and hands each due entry to RunEvent, which calls the event's own function. Long-running
 * routines get the match id and run number instead of the record, so that they can tell when the
 * run is over. The test triggers bypass the plan and start an event at once in the live matches
 * they admit.
 */
#include "game/match/MatchManager.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/math/Format.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/math/Random.hpp"

#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/GameManager.hpp"
#include "game/match/Match.hpp"
#include "game/match/MeteorShower.hpp"
#include "game/match/VolcanoEvent.hpp"
#include "game/match/WorldBorder.hpp"

#include <cmath>

namespace game {
namespace {

constexpr const char* Tag = "match";
constexpr float NoZoneOuterRadius = 17.5f;
constexpr float RingEdgeMargin = 2.5f;
constexpr float LeastOuterRadius = 6.0f;
constexpr float InnerShare = 0.6f;
constexpr float LeastInnerRadius = 4.0f;
constexpr float DegreesPerRadian = 57.29578f;
constexpr float AirdropClearance = 1.2f;
// Runs counterclockwise from east in steps of 45 degrees. DirectionWord computes its index from
// the angle, so the order must stay as it is.
constexpr std::array<const char*, 8> CompassWords{"east", "north-east", "north", "north-west",
                                                  "west", "south-west", "south", "south-east"};

}  // namespace

// ---- The plan ----

float MatchManager::EventWeight(PoolEntry entry, bool lastWindow) {
    // The cyclops can be drawn only in the last window. Its weight comes from here, and the one in
    // EventPool is not read.
    if (entry.type == MatchEventType::CenterCyclops) return lastWindow ? CyclopsLastWindowWeight : 0.0f;
    return entry.weight;
}

MatchManager::MatchEventType MatchManager::PickEvent(const std::set<MatchEventType>& drawn, bool lastWindow,
                                                     float uniform) {
    // Only types not yet drawn count towards the total, so the chances of the remaining ones grow
    // in proportion.
    float total = 0.0f;
    for (const PoolEntry& entry : EventPool) {
        if (!drawn.contains(entry.type)) total += EventWeight(entry, lastWindow);
    }
    // Weights are subtracted from a share of the total until it is used up, which gives each type
    // a chance of its weight over the total. With nothing drawn and an earlier window the total is
    // 29.5; a uniform value of 0.2 makes 5.9, BatSwarm leaves 2.9, SlimeRain takes it below zero
    // and is picked.
    float rest = uniform * total;
    const PoolEntry* lastCandidate = nullptr;
    for (const PoolEntry& entry : EventPool) {
        const float weight = EventWeight(entry, lastWindow);
        // Entries of weight zero are skipped so that they can be neither picked nor kept as the
        // fallback.
        if (drawn.contains(entry.type) || weight <= 0.0f) continue;
        lastCandidate = &entry;
        rest -= weight;
        if (rest <= 0.0f) return entry.type;
    }
    // Float rounding can leave a tiny rest after the last subtraction; the last candidate then
    // wins. BatSwarm is returned here only when no candidate was left.
    return lastCandidate ? lastCandidate->type : MatchEventType::BatSwarm;
}

MatchManager::MatchEventType MatchManager::PickEvent(const std::set<MatchEventType>& drawn, bool lastWindow,
                                                     engine::Random& random) {
    return PickEvent(drawn, lastWindow, random.Value01Exclusive());
}

std::vector<MatchManager::PlannedEvent> MatchManager::DrawEventPlan(engine::Random& random) {
    std::vector<std::size_t> windows{0, 1, 2};
    // In 40 percent of the draws window 0 or window 1 is removed, which leaves two events instead
    // of three.
    if (random.Value01Exclusive() < DropWindowChance)
        windows.erase(windows.begin() + static_cast<std::ptrdiff_t>(random.RangeInclusive(0, 1)));
    std::set<MatchEventType> drawn;
    std::vector<PlannedEvent> plan;
    // The windows are visited in ascending order and do not overlap, so the plan comes out sorted
    // by time, as DueUntil needs it.
    for (std::size_t window : windows) {
        const MatchEventType type = PickEvent(drawn, window == EventWindows.size() - 1, random);
        drawn.insert(type);
        plan.push_back({random.Range(EventWindows[window].x, EventWindows[window].y), type});
    }
    return plan;
}

std::string_view MatchManager::EventName(MatchEventType type) {
    switch (type) {
        case MatchEventType::BatSwarm: return "BatSwarm";
        case MatchEventType::SlimeRain: return "SlimeRain";
        case MatchEventType::EliteHunt: return "EliteHunt";
        case MatchEventType::Airdrop: return "Airdrop";
        case MatchEventType::MonsterCamp: return "MonsterCamp";
        case MatchEventType::CenterCyclops: return "CenterCyclops";
        case MatchEventType::TreasureSlime: return "TreasureSlime";
        case MatchEventType::FireflyBloom: return "FireflyBloom";
        case MatchEventType::Fog: return "Fog";
        case MatchEventType::MeteorShower: return "MeteorShower";
        case MatchEventType::BloodMoon: return "BloodMoon";
        case MatchEventType::UnicornRain: return "UnicornRain";
    }
    // Reached only by a value outside the enum; the name is then empty.
    return {};
}

std::string MatchManager::PlanLine(int matchId, const std::vector<PlannedEvent>& plan) {
    std::string line = "Match " + std::to_string(matchId) + " Events: ";
    for (std::size_t index = 0; index < plan.size(); ++index) {
        if (index > 0) line += ", ";
        line += std::string(EventName(plan[index].type)) + "@" + engine::Format::Whole(plan[index].time) + "s";
    }
    return line;
}

// Stops at the first entry that is not yet due, so the plan must be sorted. With times 40, 70 and
// 110, next 0 and elapsed 75 the result is 2: entries 0 and 1 are due. A time equal to elapsed
// counts as due.
std::size_t MatchManager::DueUntil(const std::vector<PlannedEvent>& plan, std::size_t next, float elapsed) {
    while (next < plan.size() && plan[next].time <= elapsed) ++next;
    return next;
}

// ---- The scheduler ----

// Elapsed counts the half-second ticks since the plan was drawn, not the clock. The match is
// looked at again after every wait, so no event of a reset run lands in its arena.
engine::Task MatchManager::MatchEvents(int matchId, int runNumber) {
    if (!ServerGuard("MatchManager.MatchEvents")) co_return;
    // The plan's seconds count from the moment the border is seen to have started, not from the
    // match start. A match without a border keeps polling here until its run ends.
    while (true) {
        const Match* match = RunningMatch(matchId, runNumber);
        if (!match) co_return;
        const WorldBorder* border = match->border.Get();
        if (border && border->HasStarted()) break;
        co_await engine::Seconds(EventTick);
    }
    const std::vector<PlannedEvent> plan = DrawEventPlan(GetWorld().random);
    engine::log::Info(Tag, "{}", PlanLine(matchId, plan));
    float elapsed = 0.0f;
    std::size_t next = 0;
    while (next < plan.size() && RunningMatch(matchId, runNumber)) {
        co_await engine::Seconds(EventTick);
        elapsed += EventTick;
        const Match* match = RunningMatch(matchId, runNumber);
        if (!match) co_return;
        const WorldBorder* border = match->border.Get();
        // Once the zone has closed, the entries still waiting are dropped.
        if (border && border->IsClosed()) co_return;
        const std::size_t due = DueUntil(plan, next, elapsed);
        // The match is looked up before each entry, so if one event ended the run, the next would
        // not start. The loop also moves next forward, so no entry runs twice.
        for (; next < due; ++next) {
            Match* current = RunningMatch(matchId, runNumber);
            if (!current) co_return;
            RunEvent(*current, plan[next].type);
        }
    }
}

void MatchManager::RunEvent(Match& match, MatchEventType type) {
    if (!ServerGuard("MatchManager.RunEvent")) return;
    switch (type) {
        case MatchEventType::BatSwarm: SpawnBatSwarm(match); break;
        case MatchEventType::SlimeRain: SpawnSlimeRain(match); break;
        case MatchEventType::EliteHunt: SpawnEliteHunt(match); break;
        case MatchEventType::Airdrop: SpawnAirdrop(match); break;
        case MatchEventType::MonsterCamp: SpawnMonsterCamp(match); break;
        case MatchEventType::CenterCyclops: SpawnCenterCyclops(match); break;
        case MatchEventType::TreasureSlime: SpawnTreasureSlime(match); break;
        case MatchEventType::FireflyBloom: StartFireflyBloom(match); break;
        case MatchEventType::Fog: StartFog(match); break;
        case MatchEventType::MeteorShower: StartMeteorShower(match); break;
        case MatchEventType::BloodMoon: StartBloodMoon(match); break;
        case MatchEventType::UnicornRain: StartUnicornRain(match); break;
    }
}

// ---- Shared by the events ----

void MatchManager::SendMatchEvent(Match& match, MatchEventFx effect, float seconds) {
    for (const engine::Handle<LobbyPlayer>& entry : match.players) {
        LobbyPlayer* player = entry.Get();
        // The function is static, so the server check is made through each player.
        if (!player || !player->ServerGuard("MatchManager.SendMatchEvent")) continue;
        if (player->ConnectionToClient()) player->TargetMatchEvent(nullptr, effect, seconds);
    }
}

engine::Vec2 MatchManager::OuterRing(const Match& match) {
    const WorldBorder* border = match.border.Get();
    // A border radius of 20 gives an outer radius of 17.5 and an inner one of 10.5. At radius 7
    // the outer value 4.5 is raised to 6 and the inner 3.6 to 4, so the ring keeps some width
    // however small the zone gets.
    const float outer =
        std::max(border ? border->currentRadius.Get() - RingEdgeMargin : NoZoneOuterRadius, LeastOuterRadius);
    return {std::max(InnerShare * outer, LeastInnerRadius), outer};
}

std::string MatchManager::Direction(const Match& match, engine::Vec2 position) {
    const engine::Vec2 offset = position - match.centerPosition.XY();
    // The result lies between -180 and 180 degrees, and DirectionWord accepts negative angles. A
    // position exactly at the centre gives 0 and reads as east.
    return DirectionWord(std::atan2(offset.y, offset.x) * DegreesPerRadian);
}

std::string MatchManager::DirectionWord(float degrees) {
    // One fmod is not enough because it keeps the sign. For -45 the sum is 315, which leads to
    // index 7, south-east.
    const float angle = std::fmod(std::fmod(degrees, 360.0f) + 360.0f, 360.0f);
    // Rounding centres each word on its direction, so east covers about 22.5 degrees to either
    // side. At 350 degrees the quotient rounds to 8, and the modulo brings it back to 0, east.
    const int index = engine::math::RoundToInt(angle / 45.0f) % 8;
    return CompassWords[static_cast<std::size_t>(index)];
}

// ---- World events ----

void MatchManager::SpawnAirdrop(Match& match) {
    GameManager* games = Games();
    if (!ServerGuard("MatchManager.SpawnAirdrop") || !games) return;
    const engine::Vec2 ring = OuterRing(match);
    // Chest and message use the same spot, so the announced direction matches where the chest is
    // placed.
    const engine::Vec3 spot = games->FindEventSpot(match, ring.x, ring.y, AirdropClearance);
    games->SpawnBonusChest(match.matchId, {spot.x, spot.y, 0.0f}, false);
    Announce(match, "A golden chest fell from the sky in the " + Direction(match, spot.XY()) + "!");
}

void MatchManager::StartFireflyBloom(Match& match) {
    if (!ServerGuard("MatchManager.StartFireflyBloom")) return;
    // Stored as an end time on the server clock, so a second bloom restarts the period instead of
    // adding to it: started at 100 it ends at 130, started again at 110 it ends at 140. The 30s in
    // the message is fixed text and must be changed together with FireflyBloomSeconds.
    match.fireflyBloomUntil = ServerClock() + static_cast<double>(FireflyBloomSeconds);
    SendMatchEvent(match, MatchEventFx::FireflyBloom, FireflyBloomSeconds);
    Announce(match, "The fireflies bloom! Double XP for 30s");
}

void MatchManager::StartFog(Match& match) {
    if (!ServerGuard("MatchManager.StartFog")) return;
    // Nothing is stored on the match here; the effect is sent once, together with its duration.
    SendMatchEvent(match, MatchEventFx::Fog, FogSeconds);
    Announce(match, "A thick fog rolls in...");
}

void MatchManager::StartRain(Match& match, const char* text, bool unicorns) {
    // There is no server check in this helper, so callers must make it first, as both rain events
    // do.
    Announce(match, text);
    StartCoroutine(MeteorShower::Run(*this, match.matchId, match.runNumber, unicorns));
}

void MatchManager::StartMeteorShower(Match& match) {
    if (ServerGuard("MatchManager.StartMeteorShower")) StartRain(match, "Meteor shower! Dodge the red circles!", false);
}

void MatchManager::StartUnicornRain(Match& match) {
    if (ServerGuard("MatchManager.StartUnicornRain"))
        StartRain(match, "It's raining unicorns! Dodge the red circles!", true);
}

// ---- Test triggers ----

int MatchManager::ForEveryLiveMatch(const std::function<bool(const Match&)>& admits,
                                    const std::function<void(Match&)>& start) {
    GameManager* games = Games();
    if (!games) return 0;
    int count = 0;
    for (Match* match : games->AllMatches()) {
        // A goTime below zero means the go has not come yet. The caller's condition is asked last,
        // so it sees only started matches past their go.
        if (!match->hasStarted || match->goTime < 0.0 || !admits(*match)) continue;
        start(*match);
        ++count;
    }
    return count;
}

int MatchManager::StartMeteorShowerForTest() {
    return ForEveryLiveMatch([](const Match&) { return true; }, [this](Match& match) { StartMeteorShower(match); });
}

int MatchManager::StartUnicornRainForTest() {
    return ForEveryLiveMatch([](const Match&) { return true; }, [this](Match& match) { StartUnicornRain(match); });
}

int MatchManager::StartVolcanoForTest() {
    // Matches whose volcanoStart is already zero or more are passed over and not counted, so the
    // result can be lower than the number of live matches.
    return ForEveryLiveMatch([](const Match& match) { return match.volcanoStart < 0.0; }, [this](Match& match) {
        StartCoroutine(VolcanoEvent::Run(*this, match.matchId, match.runNumber, true));
    });
}

}  // namespace game
