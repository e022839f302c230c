#pragma once

#include "engine/math/Vector.hpp"

#include <optional>
#include <string_view>

namespace game {

/// What the footsteps need of the local player in one frame.
struct StepSubject {
    engine::Vec3 position;
    bool hasLobbyPlayer = false;
    bool isInMatch = false;
    /// Empty when the player has no Health component.
    std::optional<bool> isAlive;
};

struct StepSound {
    std::string_view name;
    float volume = 0.0f;
    float pitchVariance = 0.0f;
};

/// The local player's footstep timing: a step every StepInterval seconds while walking, the first
/// one 0.15 s after the player starts to move. A move of a whole unit or more in one frame is a
/// teleport, not a step.
class Footsteps {
public:
    static constexpr float StepInterval = 0.3f;
    static constexpr float FirstStepDelay = 0.15f;
    static constexpr float MinStep = 0.004f;
    static constexpr float TeleportDistance = 1.0f;

    /// One frame; `subject` is empty without a local player. The sound to play now, if any.
    [[nodiscard]] std::optional<StepSound> Advance(const std::optional<StepSubject>& subject, float deltaSeconds);

    [[nodiscard]] float StepTimer() const { return stepTimer; }

private:
    engine::Vec3 lastPos;
    float stepTimer = 0.0f;
};

}  // namespace game
