#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/math/Color.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include <vector>

namespace engine {
class World;
}  // namespace engine

namespace game {

class ItemSO;

/// Dashed pixel rings on the ground that show how far a turret or healer reaches: a pulsing
/// preview around the local player while a placeable is selected in the bag, and a short flash
/// around a placeable put down near the local player. Client only, on the persistent object
/// "RangeRing"; a headless World has none and every call then does nothing.
class RangeRing final : public engine::Component {
public:
    static constexpr float PixelsPerUnit = 32.0f;
    static constexpr int SortingOrder = 50;
    static constexpr float FlashFadeIn = 0.15f;
    static constexpr float FlashAlpha = 0.75f;

    struct Ring {
        engine::Handle<engine::SpriteRenderer> sr;
        engine::Handle<engine::Object> follow;
        engine::Color color;
        float duration = 0.0f;
        float age = 0.0f;
    };

    /// Start-up hook: makes the component once; nothing when headless.
    static void Boot(engine::World& world);
    [[nodiscard]] static RangeRing* Instance(const engine::World& world);
    /// The item whose effect radius the preview shows (null for an empty slot).
    static void SetPreview(engine::World& world, const ItemSO* item);
    /// Starts a flash around `follow`; nothing without the component, without a target or for a
    /// radius of 0 or less.
    static void Flash(engine::World& world, engine::Object* follow, float radius, engine::Color color, float duration);

    /// The dashed ring for a world radius, made once per pixel radius and kept for the run.
    [[nodiscard]] static engine::SpritePtr RingSprite(float radius);
    /// A flash's opacity at `age`: fades in over 0.15 s, out over the last 0.5 s, 0.75 at most.
    [[nodiscard]] static float FlashAlphaAt(float age, float duration);

    void Awake() override;
    void LateUpdate() override;

    [[nodiscard]] const std::vector<Ring>& Flashes() const { return flashes; }
    [[nodiscard]] engine::SpriteRenderer* Preview() const { return preview.Get(); }
    [[nodiscard]] const ItemSO* PreviewItem() const { return previewItem; }

private:
    void StartFlash(engine::Object& follow, float radius, engine::Color color, float duration);
    void UpdatePreview();
    void UpdateFlashes(float deltaTime);
    engine::SpriteRenderer& NewRenderer(const char* name);

    std::vector<Ring> flashes;
    engine::Handle<engine::SpriteRenderer> preview;
    const ItemSO* previewItem = nullptr;
};

}  // namespace game
