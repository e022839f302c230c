#pragma once

#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"
#include "engine/math/Color.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/Sprite.hpp"

#include "game/placeables/Placeable.hpp"

namespace engine {
class Object;
class SpriteRenderer;
}  // namespace engine

namespace game {

/// A placed potion that heals the players of its owner's team standing near it every few seconds;
/// every client sees a green ring wave and a puff at each heal, and bubbles in between.
class Healer final : public Placeable {
public:
    static constexpr engine::Color32 PotionGreen{140, 230, 74, 255};
    static constexpr engine::Color32 PotionLight{214, 255, 154, 255};
    static constexpr engine::Color32 RingDark{31, 90, 28, 255};
    /// Where bubbles start, relative to the body's origin, in units.
    static constexpr engine::Vec2 PotionCenter{0.02f, 0.31f};
    static constexpr float PotionHalfWidth = 0.22f;
    static constexpr int RingTexSize = 160;
    /// The ring sprite is this many units across.
    static constexpr float RingSpriteUnits = 5.0f;
    static constexpr float RingWaveSeconds = 0.65f;
    static constexpr float PuffSeconds = 0.3f;
    static constexpr const char* RingLayer = "Default";
    static constexpr int RingOrder = -50;

    Healer();

    // Set on the template.
    /// An older flat heal circle: always hidden; its renderer lends the ring wave its layer and order.
    engine::Handle<engine::Object> healCircle;
    float healRadius = 2.5f;
    int baseHealAmount = 10;
    float healInterval = 5.0f;

    [[nodiscard]] float EffectRadius() const override { return healRadius; }
    [[nodiscard]] engine::Color RingColor() const override { return {0.55f, 0.95f, 0.45f, 1.0f}; }

    void OnDisable() override;

    /// Server: heals every living player of the healer's team whose collider overlaps the circle,
    /// each once; the ring wave goes out even when nobody is near.
    void HealNearbyPlayers();
    /// The base amount plus the owner's tech damage, read at each heal.
    [[nodiscard]] int GetHealAmount() const;
    void RpcShowHealEffect();

    /// The ring wave's scale and opacity `seconds` after it began.
    struct RingPose {
        float scale = 0.0f;
        float alpha = 0.0f;
    };
    [[nodiscard]] static RingPose RingAt(float seconds, float radius);
    /// The puff's height factor `seconds` after it began.
    [[nodiscard]] static float PuffAt(float seconds);
    /// Both made once and shared by every healer.
    [[nodiscard]] static engine::SpritePtr RingSprite();
    [[nodiscard]] static engine::SpritePtr BubbleSprite();

    [[nodiscard]] engine::Object* Body() const { return body.Get(); }

protected:
    [[nodiscard]] float Interval() const override { return healInterval; }
    [[nodiscard]] std::string_view PlaceSound() const override { return "place_healer"; }
    void ApplyPlacedVisual(bool isPlaced) override;
    void PerformAction() override;

private:
    engine::Task RingWave();
    engine::Task Puff();
    engine::Task BubbleLoop();
    engine::Task Bubble();
    void FindBody();

    engine::Handle<engine::Object> body;
    engine::Handle<engine::SpriteRenderer> bodyRenderer;
    engine::Vec3 bodyBaseScale{1.0f, 1.0f, 1.0f};
    engine::Vec3 bodyBasePos;
    float bodyHalfHeight = 0.0f;
    engine::CoroutineHandle bubbles;
};

}  // namespace game
