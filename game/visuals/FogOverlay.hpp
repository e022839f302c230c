#pragma once

#include "engine/core/Component.hpp"

namespace engine {
class World;
}

namespace game {

/// The full-screen fog of an arena event on the client, built on first use.
class FogOverlay final : public engine::Component {
public:
    static constexpr float SoundVolume = 0.6f;

    [[nodiscard]] static FogOverlay* Instance(const engine::World& world);
    /// Shows the fog until now + seconds (scaled time), with its sound; nothing headless.
    static void Show(engine::World& world, float seconds);

    [[nodiscard]] double ShownUntil() const { return shownUntil; }
    [[nodiscard]] bool IsShowing() const;

private:
    double shownUntil = 0.0;
};

}  // namespace game
