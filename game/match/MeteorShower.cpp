/*
 * Runs a shower on the server as one coroutine per run of a match: waves choose spots around
 * living players, each spot becomes a timed impact, and every frame lands those that are due.
 * Impacts wait in the coroutine's own list and are mirrored in the match's meteors, so both must
 * change together. The match is looked up again by id and run number after each wait and between
 * hits, which stops the shower when that run ends. Hit times are kept for the whole shower, so
 * overlapping impacts do not hurt a target twice in quick succession.
 */
#include "game/match/MeteorShower.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/Random.hpp"

#include "game/combat/Health.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/Match.hpp"
#include "game/match/MatchManager.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace game {
namespace {

// Skips players who are gone, have moved to another match or have no living health, so waves aim
// only at those still playing here.
std::vector<engine::Vec2> LivingTargets(const Match& match) {
    std::vector<engine::Vec2> targets;
    for (const engine::Handle<LobbyPlayer>& entry : match.players) {
        const LobbyPlayer* player = entry.Get();
        if (!player || player->currentMatchId.Get() != match.matchId) continue;
        const Health* health = player->Health();
        if (health && health->IsAlive()) targets.push_back(player->GetObject().Position().XY());
    }
    return targets;
}

// A candidate that is too close or over the cap is dropped without another try, so a wave can be
// smaller than its number of candidates. A distance of exactly 1.7 is accepted.
void AddSpot(std::vector<engine::Vec2>& spots, engine::Vec2 candidate) {
    if (static_cast<int>(spots.size()) >= MeteorShower::MaxPerWave) return;
    const bool isCrowded = std::any_of(spots.begin(), spots.end(), [candidate](engine::Vec2 spot) {
        return engine::Vec2::Distance(spot, candidate) < MeteorShower::MinSpacing;
    });
    if (!isCrowded) spots.push_back(candidate);
}

}  // namespace

bool MeteorShower::Contains(engine::Vec2 centre, engine::Vec2 point, float extra) {
    const float dx = point.x - centre.x;
    // Stretching y turns the ellipse into a circle of radius 1.3. A point 1.0 to the side is
    // inside (1.0 against 1.69), while one 1.0 above is outside (about 1.78).
    const float dy = (point.y - centre.y) / HeightFactor;
    const float reach = Radius + extra;
    return dx * dx + dy * dy <= reach * reach;
}

std::vector<engine::Vec2> MeteorShower::PickSpots(const std::vector<engine::Vec2>& targets, engine::Random& random) {
    std::vector<engine::Vec2> spots;
    // Close spots for all targets go first, so the cap and the spacing cost the wider ring spots
    // before these. Each target offers three candidates; five targets give 15, one over the cap.
    for (engine::Vec2 target : targets) AddSpot(spots, target + random.InsideUnitCircle() * NearSpread);
    for (int pass = 0; pass < 2; ++pass) {
        for (engine::Vec2 target : targets) {
            const float angle = random.Range(0.0f, 2.0f * std::numbers::pi_v<float>);
            const float distance = random.Range(RingMin, RingMax);
            AddSpot(spots, target + engine::Vec2{std::cos(angle), std::sin(angle)} * distance);
        }
    }
    return spots;
}

engine::Task MeteorShower::Run(MatchManager& host, int matchId, int runNumber, bool unicorns) {
    if (!host.ServerGuard("MeteorShower.Run")) co_return;
    std::vector<Impact> pending;
    LastHits lastHit;
    int waves = 0;
    if (Match* match = host.RunningMatch(matchId, runNumber)) {
        const double now = host.ServerClock();
        // Clears impacts whose time has passed but keeps those still to come, which may belong to
        // another shower.
        std::erase_if(match->meteors, [now](const Impact& impact) { return impact.time < now; });
    }
    double nextWave = host.ServerClock() + FirstWaveDelay;
    while (true) {
        Match* match = host.RunningMatch(matchId, runNumber);
        // The last wave is not the end: the routine stays until its impacts have landed. If the
        // run stops early, the leftovers are taken out of the match record, where one still
        // exists.
        if (!match || (waves >= Waves && pending.empty())) {
            if (Match* record = host.MatchRecord(matchId)) Forget(*record, pending);
            co_return;
        }
        const double now = host.ServerClock();
        if (waves < Waves && now >= nextWave) {
            SendWave(host, *match, pending, now, unicorns);
            ++waves;
            // Counted from now, so a late frame delays the following waves instead of bunching
            // them. Without delays the waves start 2 s to 14 s after the start.
            nextWave = now + WaveInterval;
        }
        // Going backwards keeps the indexes still to visit valid after an erase.
        for (std::size_t index = pending.size(); index-- > 0;) {
            Match* current = host.RunningMatch(matchId, runNumber);
            if (!current) break;
            if (index >= pending.size() || pending[index].time > now) continue;
            // Copied, then removed from both lists before the hit, so nothing the damage sets off
            // still finds it waiting.
            const Impact impact = pending[index];
            pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(index));
            Forget(*current, {impact});
            Hit(host, matchId, runNumber, impact.pos, now, lastHit, unicorns);
        }
        co_await engine::NextFrame();
    }
}

void MeteorShower::SendWave(MatchManager& host, Match& match, std::vector<Impact>& pending, double now, bool unicorns) {
    engine::Random& random = host.GetWorld().random;
    const std::vector<engine::Vec2> spots = PickSpots(LivingTargets(match), random);
    if (spots.empty()) return;
    std::vector<float> delays;
    for (engine::Vec2 spot : spots) {
        const float delay = random.Range(0.0f, Stagger);
        delays.push_back(delay);
        // Clients receive only the stagger; the fixed warning time is added here. With now = 100
        // and a delay of 0.4, the impact lands at 101.9.
        const Impact impact{spot, now + static_cast<double>(WarnSeconds) + static_cast<double>(delay)};
        pending.push_back(impact);
        match.meteors.push_back(impact);
    }
    for (const engine::Handle<LobbyPlayer>& entry : match.players) {
        LobbyPlayer* player = entry.Get();
        if (player && player->ConnectionToClient()) player->TargetMeteors(nullptr, spots, delays, unicorns);
    }
}

void MeteorShower::Hit(MatchManager& host, int matchId, int runNumber, engine::Vec2 position, double now,
                       LastHits& lastHit, bool unicorns) {
    Match* match = host.RunningMatch(matchId, runNumber);
    if (!match) return;
    // A copy, because damage may change the match's list while the loop runs; the monsters are
    // copied for the same reason.
    const std::vector<engine::Handle<LobbyPlayer>> players = match->players;
    for (const engine::Handle<LobbyPlayer>& entry : players) {
        if (!host.RunningMatch(matchId, runNumber)) return;
        LobbyPlayer* player = entry.Get();
        if (player && player->currentMatchId.Get() == matchId) TryHit(player->Health(), position, now, lastHit, unicorns);
    }
    // The earlier pointer may be stale once the players have been hurt.
    match = host.RunningMatch(matchId, runNumber);
    if (!match) return;
    const std::vector<engine::Handle<engine::Object>> monsters = match->monsters;
    for (const engine::Handle<engine::Object>& entry : monsters) {
        if (engine::Object* monster = entry.Get()) TryHit(monster->Get<Health>(), position, now, lastHit, unicorns);
    }
}

void MeteorShower::TryHit(Health* health, engine::Vec2 position, double now, LastHits& lastHit, bool unicorns) {
    if (!health || !health->IsAlive()) return;
    const engine::Vec2 at = health->GetObject().Position().XY();
    if (!Contains(position, at, 0.0f)) return;
    const engine::Handle<Health> target(health);
    auto found = std::find_if(lastHit.begin(), lastHit.end(), [&target](const auto& entry) { return entry.first == target; });
    // A refused hit leaves the stored time alone, so the grace runs from the last hit that
    // counted: one 0.5 s later is ignored, one 0.8 s later hurts.
    if (found != lastHit.end() && now - found->second < static_cast<double>(HitGrace)) return;
    if (found == lastHit.end()) found = lastHit.insert(lastHit.end(), {target, now});
    found->second = now;
    health->TakeEnvironmentDamage(Damage, MinDamage, position, unicorns ? UnicornCause : MeteorCause, Push);
}

// Removes one equal entry per impact and ignores those already gone, leaving other impacts in the
// match alone.
void MeteorShower::Forget(Match& match, const std::vector<Impact>& pending) {
    for (const Impact& impact : pending) {
        const auto found = std::find(match.meteors.begin(), match.meteors.end(), impact);
        if (found != match.meteors.end()) match.meteors.erase(found);
    }
}

}  // namespace game
