/*
 * Hangs a pulsing glow, and for some rarities a beam, on an item's object and keeps both in step
 * with that item. Awake finds the item and its renderer, or disables the component on a headless
 * process. LateUpdate compares the item's definition with the last one applied, runs Setup on a
 * change, then rewrites colour, alpha and sorting. The child renderers are created when first
 * needed; later changes move them, and the beam is switched on or off.
 */
#include "game/drop_loot/LootGlow.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "game/drop_loot/Item.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/model/RarityStyle.hpp"

#include <cmath>
#include <string>

namespace game {
namespace {

constexpr float DefaultBottom = -0.2f;
constexpr float DefaultBeamHalfHeight = 1.125f;

}  // namespace

void LootGlow::Awake() {
    if (LootKit::Headless(GetWorld())) {
        SetEnabled(false);
        return;
    }
    item = GetObject().Get<Item>();
    engine::SpriteRenderer* own = GetObject().Get<engine::SpriteRenderer>();
    itemRenderer = own ? own : GetObject().GetInChildren<engine::SpriteRenderer>(true);
    // An offset between 0 and 10 seconds, added to the time in both pulses, so that items lying
    // together do not pulse in step.
    phase = 10.0f * GetWorld().random.Value01Exclusive();
}

float LootGlow::GlowAlpha(ItemRarity rarity, float t, float phase) {
    // The sine factor runs from 0.5 to 1, so a Common item swings between 0.2 and 0.4 and other
    // rarities between 0.375 and 0.75.
    return (0.75f + 0.25f * std::sin(3.0f * (t + phase))) * (rarity == ItemRarity::Common ? 0.4f : 0.75f);
}

float LootGlow::BeamAlpha(ItemRarity rarity, float t, float phase) {
    // Swings between 0.24 and 0.6 for Legendary and between 0.18 and 0.45 otherwise; the slower
    // rate and the shift of 1 radian keep it out of step with the glow.
    return (0.7f + 0.3f * std::sin(2.0f * (t + phase) + 1.0f)) * (rarity == ItemRarity::Legendary ? 0.6f : 0.45f);
}

void LootGlow::LateUpdate() {
    const Item* owner = item.Get();
    const ItemPtr definition = owner ? owner->InventoryItem : nullptr;
    if (definition != applied) Setup(definition);
    engine::SpriteRenderer* glowRenderer = glow.Get();
    const engine::SpriteRenderer* renderer = itemRenderer.Get();
    if (!applied || !glowRenderer || !renderer) return;
    const engine::Color color = RarityStyle::ColorOf(applied->Rarity);
    const float t = static_cast<float>(GetWorld().GetTime().time);
    glowRenderer->color = color.WithAlpha(GlowAlpha(applied->Rarity, t, phase));
    glowRenderer->sortingLayer = renderer->sortingLayer;
    // Two below the item leaves room for the beam at one below, so the order from the back is
    // glow, beam, item.
    glowRenderer->sortingOrder = renderer->sortingOrder - 2;
    if (engine::SpriteRenderer* beamRenderer = beam.Get()) {
        beamRenderer->color = color.WithAlpha(BeamAlpha(applied->Rarity, t, phase));
        beamRenderer->sortingLayer = renderer->sortingLayer;
        beamRenderer->sortingOrder = renderer->sortingOrder - 1;
    }
}

void LootGlow::Setup(const ItemPtr& definition) {
    applied = definition;
    const engine::SpriteRenderer* renderer = itemRenderer.Get();
    if (!definition || !renderer) return;
    float bottom = DefaultBottom;
    if (renderer->sprite) {
        const engine::Vec2 size = renderer->sprite->WorldSize();
        // Lower edge of the sprite relative to the object, equal to -pivot.y * size.y: a sprite 1
        // unit high gives -0.5 with a centred pivot and 0 with the pivot at its foot.
        bottom = (0.5f - renderer->sprite->pivot.y) * size.y - size.y / 2.0f;
    }
    if (!glow) glow = &NewChild(GlowName, "loot_glow");
    glow->GetObject().SetLocalPosition({0.0f, LootKit::Snap(bottom + 0.06f), 0.0f});
    const bool hasBeam = RarityStyle::HasBeam(definition->Rarity);
    if (hasBeam && !beam) beam = &NewChild(BeamName, "loot_beam");
    if (engine::SpriteRenderer* beamRenderer = beam.Get()) {
        // A beam made for an earlier definition is kept and only hidden when the new rarity has
        // none.
        beamRenderer->GetObject().SetActive(hasBeam);
        const float half = beamRenderer->sprite ? beamRenderer->sprite->WorldSize().y / 2.0f : DefaultBeamHalfHeight;
        beamRenderer->GetObject().SetLocalPosition({0.0f, LootKit::Snap(bottom + half), 0.0f});
    }
}

engine::SpriteRenderer& LootGlow::NewChild(std::string_view name, std::string_view sprite) {
    engine::Object& child = GetWorld().CreateObject(std::string(name), &GetObject());
    auto& renderer = child.Add<engine::SpriteRenderer>();
    renderer.sprite = LootKit::Get(GetWorld(), sprite);
    return renderer;
}

}  // namespace game
