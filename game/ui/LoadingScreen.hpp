#pragma once

#include "engine/core/Component.hpp"

namespace engine {
class World;
}

namespace game {

/// The client's loading screen, shown while the screen is faded for a match start.
class LoadingScreen final : public engine::Component {
public:
    void Awake() override;
    /// Once the screen has gone opaque behind it, it hides as the fader clears again.
    void Update() override;

    [[nodiscard]] static LoadingScreen* Instance(const engine::World& world);
    /// Shows the loading screen if the World has one.
    static void Begin(engine::World& world);

    [[nodiscard]] bool IsShown() const { return isShown; }

private:
    bool isShown = false;
    bool wasOpaque = false;
};

}  // namespace game
