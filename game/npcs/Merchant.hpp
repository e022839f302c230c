#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/ui/EventHandlers.hpp"

#include "game/model/MerchantInventorySO.hpp"

#include <memory>
#include <vector>

namespace engine {
class World;
}  // namespace engine

namespace game {

/// A character of the lobby who sells gear. A click (or a tap) on it opens the shop with its stock;
/// on clients a sign floats above its head when the local player is near, when the pointer is on
/// it, or, bouncing, while the onboarding still wants the player to visit it. Every enabled
/// merchant is listed, and the server asks that list what may be bought.
class Merchant final : public engine::Component,
                       public engine::ui::IPointerEnterHandler,
                       public engine::ui::IPointerExitHandler,
                       public engine::ui::IPointerDownHandler {
public:
    static constexpr const char* HintName = "ShopHint";
    static constexpr float SignLift = 0.35f;

    /// How the sign shows this frame.
    enum class SignState { Hidden, Calm, Bounce };

    std::shared_ptr<const MerchantInventorySO> inventoryData;
    float hintRange = 3.5f;
    [[nodiscard]] float HintRange() const { return hintRange; }

    /// The enabled merchants of the World.
    [[nodiscard]] static std::vector<Merchant*> All(engine::World& world);
    [[nodiscard]] static bool AnySells(engine::World& world, int itemId);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    void OpenShop();
    void OnPointerEnter(engine::ui::PointerEventData& eventData) override;
    void OnPointerExit(engine::ui::PointerEventData& eventData) override;
    void OnPointerDown(engine::ui::PointerEventData& eventData) override;

    [[nodiscard]] bool IsHovered() const { return hovered; }
    [[nodiscard]] SignState CurrentSignState() const;
    /// Pixels the sign sits above its rest height at that game time (whole pixels).
    [[nodiscard]] static int SignLiftPixels(SignState state, double time);
    [[nodiscard]] engine::SpriteRenderer* Hint() const { return hint.Get(); }

private:
    struct Registry {
        std::vector<engine::Handle<Merchant>> all;
    };

    engine::Handle<engine::SpriteRenderer> body;
    engine::Handle<engine::SpriteRenderer> hint;
    bool hovered = false;
};

}  // namespace game
