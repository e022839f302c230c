#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Color.hpp"
#include "engine/math/Random.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/Sprite.hpp"

#include "game/ui/KitStyle.hpp"

#include <array>

namespace engine {
class World;
namespace ui {
class Image;
}  // namespace ui
}  // namespace engine

namespace game {

class UIInventorySlot;

/// Marks a bag slot whose material the local player can craft right now: a gold frame pulses
/// around the slot and three single-pixel sparks rise inside it; while it glows, a plain click on
/// the slot crafts. Asks at most five times a second; builds its frame and sparks the first time
/// the slot qualifies. Client only (every bag slot widget adds one to itself).
class UICraftGlow final : public engine::Component {
public:
    static constexpr engine::Color Gold = KitStyle::Gold;
    static constexpr double CheckSeconds = 0.2;
    static constexpr float SparkSeconds = 0.9f;
    static constexpr float RiseUnitsPerSecond = 12.0f;
    static constexpr int SparkCount = 3;
    static constexpr std::array<float, SparkCount> StartAges{0.0f, -0.3f, -0.6f};

    /// The shared 1 × 1 opaque white sprite, made once per World.
    [[nodiscard]] static engine::SpritePtr Pixel(engine::World& world);
    /// The frame's opacity at an unscaled time.
    [[nodiscard]] static float FrameAlpha(double unscaledTime);
    /// The material of the slot could be crafted by the local player now.
    [[nodiscard]] static bool Check(engine::World& world, const UIInventorySlot& slot);

    void Awake() override;
    void Update() override;

    [[nodiscard]] bool Active() const { return active; }
    [[nodiscard]] engine::ui::Image* Frame() const { return frame.Get(); }
    [[nodiscard]] engine::ui::Image* Spark(int index) const;
    [[nodiscard]] float SparkAge(int index) const;

private:
    void Build(UIInventorySlot& owner);
    void UpdateSpark(int index, float deltaSeconds);

    engine::Handle<UIInventorySlot> slot;
    engine::Handle<engine::ui::Image> frame;
    std::array<engine::Handle<engine::ui::Image>, SparkCount> sparks;
    std::array<float, SparkCount> sparkAge = StartAges;
    std::array<engine::Vec2, SparkCount> sparkAnchor{};
    double nextCheck = 0.0;
    bool active = false;
    engine::Random random{0xC6A7};
};

}  // namespace game
