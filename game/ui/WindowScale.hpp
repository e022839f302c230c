#pragma once

namespace engine {
class World;
}

namespace game {

/// Desktop windows in whole multiples of the 640 × 360 reference screen.
class WindowScale {
public:
    static constexpr int BaseWidth = 640;
    static constexpr int BaseHeight = 360;

    /// True when the monitor's current resolution holds scale × (640 × 360).
    [[nodiscard]] static bool Fits(const engine::World& world, int scale);
    /// Asks for a window of exactly scale × (640 × 360); nothing without a window.
    static void Resize(engine::World& world, int scale);
};

}  // namespace game
