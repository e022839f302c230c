/*
 * Puts a pulsing glow and rising sparks on a character's weapon while it is legendary and visible.
 * Awake finds the equipment and the weapon renderer; LateUpdate checks both, asks IsWanted, and
 * makes the glow the first time it is needed. Place then refits it to the weapon's current bounds,
 * so weapon swaps and swings are followed without any event.
 */
#include "game/visuals/LegendaryWeaponFX.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "game/combat/CombatFX.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/model/WeaponItemSO.hpp"
#include "game/player/NetworkEquipment.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

namespace game {
namespace {

// In radians per second, so one pulse takes about 2 seconds.
constexpr float PulseRate = 3.2f;
constexpr float SparkWhiteChance = 0.35f;

constexpr engine::Color Rgb(int red, int green, int blue) {
    return {static_cast<float>(red) / 255.0f, static_cast<float>(green) / 255.0f, static_cast<float>(blue) / 255.0f,
            1.0f};
}

// Covers the weapon with 15 to 30 % to spare whatever the weapon's own scale or flip.
float GlowScale(float halfSize, float pulse, float glowSize, float worldScale) {
    // For a half size of 0.5, a full pulse and a glow 1 unit wide this gives 1.3. The floor of 0.3
    // keeps tiny weapons visible, and the 0.01 prevents division by zero.
    const float wanted = std::max(0.3f, 2.0f * halfSize * (1.15f + 0.15f * pulse) / std::max(glowSize, 0.01f));
    // The glow is a child of the weapon and inherits its scale, so that is divided out: 1.3 under
    // a scale of 2 becomes 0.65. A scale near zero is left out of the division.
    return std::abs(worldScale) > 0.001f ? wanted / std::abs(worldScale) : wanted;
}

}  // namespace

engine::Color LegendaryWeaponFX::EffectColor(WeaponEffect effect) {
    switch (effect) {
        case WeaponEffect::Poison: return Rgb(123, 216, 90);
        case WeaponEffect::Frost: return Rgb(143, 212, 255);
        case WeaponEffect::Burn: return Rgb(255, 154, 60);
        case WeaponEffect::Lifesteal: return Rgb(255, 74, 90);
        // Legendary weapons with an effect not listed above glow gold.
        default: return Rgb(242, 196, 90);
    }
}

void LegendaryWeaponFX::Awake() {
    equipment = GetObject().Get<NetworkEquipment>();
    for (engine::SpriteRenderer* renderer : GetObject().GetAllInChildren<engine::SpriteRenderer>(true)) {
        // The first renderer on an object with this exact name is taken; if there is none,
        // LateUpdate does nothing.
        if (renderer->GetObject().Name() != "Weapon") continue;
        weapon = renderer;
        break;
    }
    // A random offset keeps characters from pulsing in step.
    phase = GetWorld().random.Range(0.0f, 9.999f);
}

// Needs both handles to be live, which LateUpdate checks before calling. The cast yields null for
// an empty hand or an item that is no weapon, and a weapon faded to half alpha or less also loses
// its glow.
bool LegendaryWeaponFX::IsWanted() const {
    const NetworkEquipment* worn = equipment.Get();
    const engine::SpriteRenderer* shown = weapon.Get();
    const auto item = std::dynamic_pointer_cast<const WeaponItemSO>(worn->CurrentWeapon());
    return item && item->Rarity == ItemRarity::Legendary && shown->IsEnabled() && shown->sprite &&
           shown->GetObject().IsActiveInHierarchy() && shown->color.a > 0.5f;
}

void LegendaryWeaponFX::LateUpdate() {
    engine::SpriteRenderer* shown = weapon.Get();
    if (!shown || !equipment.Get()) return;
    if (!IsWanted()) {
        // The glow is hidden and kept, so the next legendary weapon can reuse it.
        if (engine::SpriteRenderer* existing = glow.Get(); existing && existing->IsEnabled()) existing->SetEnabled(false);
        return;
    }
    // Can't be null here, since IsWanted has just passed the same cast.
    const auto item = std::dynamic_pointer_cast<const WeaponItemSO>(equipment->CurrentWeapon());
    const engine::Color color = EffectColor(item->effect);
    if (!glow.Get()) {
        auto& made = GetWorld().CreateObject("LegendaryGlow", &shown->GetObject()).Add<engine::SpriteRenderer>();
        made.sprite = LootKit::Get(GetWorld(), "loot_glow");
        glow = &made;
    }
    Place(*shown, color);
}

void LegendaryWeaponFX::Place(engine::SpriteRenderer& shown, engine::Color color) {
    engine::World& world = GetWorld();
    engine::SpriteRenderer& halo = *glow.Get();
    halo.SetEnabled(true);
    halo.sortingLayer = shown.sortingLayer;
    // Copied again on each placement, so the glow stays directly behind the weapon when its
    // sorting changes.
    halo.sortingOrder = shown.sortingOrder - 1;
    const engine::Rect bounds = shown.Bounds();
    const engine::Vec2 centre = bounds.Center();
    const engine::Vec2 half = bounds.Size() * 0.5f;
    const engine::Vec3 scale = shown.GetObject().LossyScale();
    const engine::Vec2 glowSize = halo.sprite ? halo.sprite->WorldSize() : engine::Vec2{1.0f, 1.0f};
    const float pulse = 0.5f + 0.5f * std::sin((static_cast<float>(world.GetTime().time) + phase) * PulseRate);
    halo.GetObject().SetPosition({centre.x, centre.y, shown.GetObject().Position().z});
    // The axes are scaled apart, so the round glow stretches along a long weapon.
    halo.GetObject().SetLocalScale({GlowScale(half.x, pulse, glowSize.x, scale.x),
                                    GlowScale(half.y, pulse, glowSize.y, scale.y), 1.0f});
    halo.color = {color.r, color.g, color.b, 0.35f + 0.25f * pulse};
    sparkTimer -= world.GetTime().deltaTime;
    if (sparkTimer > 0.0f) return;
    sparkTimer = world.random.Range(0.12f, 0.28f);
    // Any point of the bounding box may be picked, so on a slanted weapon sparks can also start
    // beside the blade.
    const engine::Vec2 from{world.random.Range(centre.x - half.x, centre.x + half.x),
                            world.random.Range(centre.y - half.y, centre.y + half.y)};
    CombatFX::Sparks(world, from, {0.0f, 1.0f}, 1, world.random.Value() < SparkWhiteChance ? engine::Color::White : color);
}

}  // namespace game
