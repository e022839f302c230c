/*
 * Turns the player's movement per frame into timed step sounds, carrying the last position and a
 * countdown between calls.
 */
#include "game/audio/Footsteps.hpp"

#include <cmath>

namespace game {

namespace {

constexpr StepSound MatchStep{"step", 0.22f, 0.12f};
constexpr StepSound LobbyStep{"step_wood", 0.3f, 0.1f};

float Distance(engine::Vec3 a, engine::Vec3 b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

std::optional<StepSound> Footsteps::Advance(const std::optional<StepSubject>& subject, float deltaSeconds) {
    if (!subject) return std::nullopt;
    const float moved = Distance(subject->position, lastPos);
    // Stored before the other exits, so distance covered while steps are off is not counted later.
    lastPos = subject->position;
    if (!subject->hasLobbyPlayer) {
        stepTimer = FirstStepDelay;
        return std::nullopt;
    }
    // Without a known health state, a player in a match counts as alive.
    const bool isAliveEnough = !subject->isInMatch || subject->isAlive.value_or(true);
    const bool isWalking = moved > MinStep && moved < TeleportDistance && isAliveEnough;
    if (!isWalking) {
        stepTimer = FirstStepDelay;
        return std::nullopt;
    }
    stepTimer -= deltaSeconds;
    if (stepTimer > 0.0f) return std::nullopt;
    // Restarts from the full interval, so a long frame yields one step, not several.
    stepTimer = StepInterval;
    return subject->isInMatch ? MatchStep : LobbyStep;
}

}  // namespace game
