#pragma once

namespace engine {
class World;
}

namespace game {

/// The match countdown's go time: the network time at which the countdown ends (one per World).
class UIMatchCountdown {
public:
    [[nodiscard]] static double GoTime(const engine::World& world);
    static void SetGoTime(engine::World& world, double goTime);
};

}  // namespace game
