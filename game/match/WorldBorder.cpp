/*
 * Runs a zone's life from setup to closed. Setup puts one match's zone back to its start radius,
 * StartMatch records the network time of the go, and from then on the phase, radius, countdown and
 * damage are all computed from that time by Evaluate, not stored as progress. Update, on the
 * server, copies the computed radius into the synchronised one and hits players outside it about
 * once a second. ApplyRadius turns a radius into object scale.
 */
#include "game/match/WorldBorder.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/CircleCollider.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/combat/Health.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/Match.hpp"

#include <algorithm>
#include <vector>

namespace game {
// Walks the phases, using up elapsed time as it goes. For example, 45 s after the go is 15 s into
// the first shrink: the radius is 25 + (17 - 25) * 0.5 = 21, with 15 s left. At 70 s, 10 s are
// left for phase 1, which is still waiting at radius 17.
WorldBorder::Timeline WorldBorder::Evaluate(double goTime, double networkTime) {
    Timeline timeline;
    if (goTime < 0.0) return timeline;
    auto t = static_cast<float>(networkTime - goTime);
    float radius = startRadius;
    for (std::size_t index = 0; index < Phases.size(); ++index) {
        const Phase& phase = Phases[index];
        timeline.phase = static_cast<int>(index);
        // A clock slightly behind the go makes t negative; it lands here too, with a countdown
        // longer than the wait.
        if (t < phase.wait) {
            timeline.shrinking = false;
            timeline.radius = radius;
            timeline.secondsRemaining = phase.wait - t;
            return timeline;
        }
        const float intoShrink = t - phase.wait;
        // A phase with zero shrink time skips this branch, so the division below never sees zero.
        if (intoShrink < phase.shrink) {
            timeline.shrinking = true;
            timeline.radius = radius + (phase.toRadius - radius) * std::clamp(intoShrink / phase.shrink, 0.0f, 1.0f);
            timeline.secondsRemaining = phase.shrink - intoShrink;
            return timeline;
        }
        // Carry the leftover time and the reached radius into the next phase.
        t = intoShrink - phase.shrink;
        radius = phase.toRadius;
    }
    // All phases are used up: the phase index is one past the table, so callers must check it
    // before indexing Phases. endRadius has to equal the last toRadius, or the zone would jump on
    // closing.
    return {.phase = PhaseCount(), .shrinking = false, .radius = endRadius, .secondsRemaining = 0.0f};
}

// Sums waits as well as shrinks: 60 + 50 + 40 = 150 s from go to closed.
float WorldBorder::ShrinkDuration() {
    float total = 0.0f;
    for (const Phase& phase : Phases) total += phase.wait + phase.shrink;
    return total;
}

float WorldBorder::NextRadius() const {
    const int phase = PhaseIndex();
    return phase >= PhaseCount() ? endRadius : Phases[static_cast<std::size_t>(phase)].toRadius;
}

// Also applies while a phase is still waiting, so standing outside costs 4 a hit right from the
// go.
int WorldBorder::CurrentDamage() const {
    const int phase = PhaseIndex();
    return phase >= PhaseCount() ? ClosedDamage : Phases[static_cast<std::size_t>(phase)].damage;
}

void WorldBorder::Awake() { circleCollider = GetObject().Get<engine::CircleCollider>(); }

void WorldBorder::OnStartServer() {
    currentRadius = startRadius;
    ApplyRadius(startRadius);
}

// The server clock wins when both roles are active, so a host measures with the clock that stamped
// the go.
double WorldBorder::NetworkNow() const {
    net::NetworkContext& context = net::NetworkContext::Of(GetWorld());
    if (context.IsServerActive()) return context.Server().Time();
    if (context.IsClientActive()) return context.Client().NetworkTime();
    return 0.0;
}

void WorldBorder::Setup(Match& newMatch) {
    if (!ServerGuard("WorldBorder.Setup")) return;
    match = &newMatch;
    matchId = newMatch.matchId;
    currentRadius = startRadius;
    ApplyRadius(startRadius);
    matchRunning = false;
    // A negative go makes Evaluate return the untouched starting timeline.
    goNetTime = -1.0;
    damageTimer = 0.0f;
}

void WorldBorder::StartMatch() {
    if (!ServerGuard("WorldBorder.StartMatch")) return;
    matchRunning = true;
    goNetTime = NetworkNow();
}

// goNetTime stays set, so HasStarted remains true and Evaluate keeps advancing; only the
// synchronised radius and the damage stop.
void WorldBorder::StopMatch() {
    if (!ServerGuard("WorldBorder.StopMatch")) return;
    matchRunning = false;
}

// Measures against the synchronised radius in the XY plane; a point exactly on the edge counts as
// inside.
bool WorldBorder::IsOutside(engine::Vec2 worldPos) const {
    return (worldPos - GetObject().Position().XY()).Length() > currentRadius.Get();
}

void WorldBorder::Update() {
    if (!IsServerActive() || !matchRunning) return;
    const float radius = Evaluate().radius;
    // The comparison is with the last stored radius, so tiny steps add up until they pass the
    // tolerance.
    if (std::abs(radius - currentRadius.Get()) > RadiusTolerance) currentRadius = radius;

    damageTimer += GetWorld().GetTime().deltaTime;
    if (damageTimer < 1.0f) return;
    // Restarting from zero drops any excess, so one long frame causes one hit, not several.
    damageTimer = 0.0f;
    DamagePlayersOutside();
}

void WorldBorder::DamagePlayersOutside() {
    if (!match) return;
    const int damage = CurrentDamage();
    // Iterates over a copy, so a hit that changes the match's player list cannot invalidate the
    // loop.
    const std::vector<engine::Handle<LobbyPlayer>> players = match->players;
    for (const engine::Handle<LobbyPlayer>& entry : players) {
        LobbyPlayer* player = entry.Get();
        if (!player || player->IsDestroyed() || player->currentMatchId.Get() != matchId.Get()) continue;
        Health* health = player->Health();
        if (!health) continue;
        if (IsOutside(player->GetObject().Position().XY())) health->TakeDamage(damage, nullptr, false, true);
    }
}

void WorldBorder::ApplyRadius(float radius) {
    const float diameter = 2.0f * radius;
    // At radius 25 the scale is 50, which brings the collider's 0.5 back to 25.
    GetObject().SetLocalScale({diameter, diameter, diameter});
    if (circleCollider) circleCollider->SetRadius(ColliderRadius);
}

void WorldBorder::OnRadiusChanged(float /*oldValue*/, float newValue) { ApplyRadius(newValue); }

}  // namespace game
