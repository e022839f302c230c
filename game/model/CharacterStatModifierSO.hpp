/*
 * Declares the effects a consumable can carry. A ModifierData record pairs a shared, read-only
 * modifier with its own value, so one modifier can serve several records at different strengths.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace engine {
class Object;
}

namespace game {

/// An effect a consumable applies to a character, with its panel line.
class CharacterStatModifierSO {
public:
    // Being virtual, it also makes the type polymorphic, which the dynamic_cast in
    // EdibleItemSO::HealAmount needs.
    virtual ~CharacterStatModifierSO() = default;

    virtual void AffectCharacter(engine::Object& character, int value) const = 0;
    [[nodiscard]] virtual std::string Describe(int value) const;

    std::string assetName;
};

class CharacterStatHealthModifierSO : public CharacterStatModifierSO {
public:
    void AffectCharacter(engine::Object& character, int value) const override;
    [[nodiscard]] std::string Describe(int value) const override;
};

class CharacterStatBuffModifierSO : public CharacterStatModifierSO {
public:
    enum class BuffKind : std::int32_t { Haste = 0, Guard = 1 };

    void AffectCharacter(engine::Object& character, int value) const override;
    [[nodiscard]] std::string Describe(int value) const override;

    BuffKind kind = BuffKind::Haste;
    float duration = 8.0f;
};

/// One effect record of a consumable.
struct ModifierData {
    // May be null; EdibleItemSO skips such records.
    std::shared_ptr<const CharacterStatModifierSO> statModifier;
    // The unit depends on the modifier: hit points, percent of speed or points of defense.
    int value = 0;
};

}  // namespace game
