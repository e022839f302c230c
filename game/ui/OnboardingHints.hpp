#pragma once

#include "engine/core/Component.hpp"

namespace engine {
class World;
}

namespace game {

/// The first-steps hints of a new player.
class OnboardingHints final : public engine::Component {
public:
    void Awake() override;

    [[nodiscard]] static OnboardingHints* Instance(const engine::World& world);
    /// True while hints exist and the first merchant visit is still to come.
    [[nodiscard]] static bool FredPending(const engine::World& world);

    bool fredVisited = false;
};

}  // namespace game
