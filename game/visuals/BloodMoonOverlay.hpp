#pragma once

#include "engine/core/Component.hpp"

namespace engine {
class World;
}

namespace game {

/// The full-screen blood moon of an arena event on the client, built on first use.
class BloodMoonOverlay final : public engine::Component {
public:
    static constexpr float SoundVolume = 0.6f;

    [[nodiscard]] static BloodMoonOverlay* Instance(const engine::World& world);
    /// Shows the blood moon until now + seconds (scaled time), with its sound; nothing headless.
    static void Show(engine::World& world, float seconds);

    [[nodiscard]] double ShownUntil() const { return shownUntil; }
    [[nodiscard]] bool IsShowing() const;

private:
    double shownUntil = 0.0;
};

}  // namespace game
