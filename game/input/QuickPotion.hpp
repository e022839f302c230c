#pragma once

#include "engine/input/KeyCode.hpp"
#include "engine/render/Sprite.hpp"

namespace engine {
class Object;
class World;
}  // namespace engine

namespace game {

class Health;

/// Finds and drinks the best healing potion of the local player's bag: the touch potion button
/// and the desktop potion key share it. Its clocks are one per World.
class QuickPotion {
public:
    static constexpr engine::input::KeyCode Key = engine::input::KeyCode::E;
    static constexpr float LowHpThreshold = 0.5f;
    static constexpr double CooldownSeconds = 0.6;
    static constexpr double NoPotionMessageGap = 2.0;
    static constexpr const char* NoPotionText = "No healing potion in your bag";

    /// What Find reports: the potion that heals most (the lowest slot among equals) and how many
    /// healing items the bag holds in all.
    struct Potion {
        int itemId = -1;
        int slot = -1;
        int count = 0;
        engine::SpritePtr icon;
    };

    struct State {
        double cooldownUntil = 0.0;
        double lastNoPotionMsg = -10.0;
    };
    [[nodiscard]] static State& StateOf(engine::World& world);

    [[nodiscard]] static bool CoolingDown(engine::World& world);
    /// Alive with a maximum above 0 and below half of it.
    [[nodiscard]] static bool IsLow(const Health* health);
    /// The best healing potion in the bag of that player object; false without one.
    static bool Find(engine::World& world, const engine::Object* player, Potion& found);
    /// Sends a drink of the best potion (then cools down for 0.6 s); without one, when asked,
    /// says so in a toast at most every 2 s. True when a drink was sent.
    static bool TryDrink(engine::World& world, bool showWhenNone);
};

}  // namespace game
