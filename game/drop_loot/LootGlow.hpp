#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "game/drop_loot/Item.hpp"
#include "game/model/ItemSO.hpp"

#include <string_view>

namespace engine {
class SpriteRenderer;
}

namespace game {

/// A rarity-coloured glow under a world item and, for the rarities that have one, a light beam;
/// rebuilt when the item's definition changes.
class LootGlow final : public engine::Component {
public:
    static constexpr const char* GlowName = "LootGlow";
    static constexpr const char* BeamName = "LootBeam";

    void Awake() override;
    void LateUpdate() override;

    [[nodiscard]] engine::SpriteRenderer* Glow() const { return glow.Get(); }
    [[nodiscard]] engine::SpriteRenderer* Beam() const { return beam.Get(); }
    /// Glow and beam alpha at game time t for that rarity and phase.
    [[nodiscard]] static float GlowAlpha(ItemRarity rarity, float t, float phase);
    [[nodiscard]] static float BeamAlpha(ItemRarity rarity, float t, float phase);

private:
    void Setup(const ItemPtr& definition);
    engine::SpriteRenderer& NewChild(std::string_view name, std::string_view sprite);

    engine::Handle<Item> item;
    engine::Handle<engine::SpriteRenderer> itemRenderer;
    engine::Handle<engine::SpriteRenderer> glow;
    engine::Handle<engine::SpriteRenderer> beam;
    ItemPtr applied;
    float phase = 0.0f;
};

}  // namespace game
