/*
 * Checks the pet kind table and the static lookups and random draws built on it, in bare Worlds
 * without a network or a match. Out-of-range kinds are tried on both sides of the table, since the
 * lookups answer them differently: texts come back empty, while abilities clamp to the nearest
 * end. The draws use fixed seeds and large samples, so that observed shares can be held against
 * the expected ones within a tolerance.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "game/pets/PetCompanion.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <vector>

namespace {

using game::PetCompanion;

TEST(PetKinds, TheTableWeighsTwentyFourAndNamesEachKindInTwoWays) {
    int weights = 0;
    for (const PetCompanion::PetKind& kind : PetCompanion::Kinds) weights += kind.weight;
    EXPECT_EQ(weights, 24);
    struct Case {
        int kind;
        const char* shortName;
        const char* abilityText;
    };
    // Valid kinds run from 0 to 10, so -1 and 11 are the nearest values outside and must give
    // empty texts.
    const Case cases[] = {
        {0, "Little Dragon", "Breathes fire at nearby enemies"},
        {7, "Raccoon", "Sometimes finds items"},
        {8, "Golden Raccoon", "Often finds good items"},
        {10, "Mouse", "+10% move speed"},
        {-1, "", ""},
        {11, "", ""},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(PetCompanion::ShortName(test.kind), test.shortName) << test.kind;
        EXPECT_EQ(PetCompanion::AbilityText(test.kind), test.abilityText) << test.kind;
    }
    // -3 becomes kind 0, the fire breather, and 40 becomes kind 10, the mouse.
    EXPECT_EQ(PetCompanion::AbilityOf(-3), PetCompanion::Ability::Fireball) << "clamped into the table";
    EXPECT_EQ(PetCompanion::AbilityOf(40), PetCompanion::Ability::Swift);
    EXPECT_STREQ(PetCompanion::Kinds[7].sheet, "pet_racoon");

    engine::World world;
    auto& pet = world.CreateObject("Pet").Add<PetCompanion>();
    pet.kind = 8;
    EXPECT_EQ(pet.KindName(), "a golden raccoon");
    EXPECT_FALSE(pet.Flies());
    pet.kind = 200;
    EXPECT_EQ(pet.KindName(), "a pet");
    EXPECT_TRUE(pet.Flies()) << "an unknown kind is drawn hovering";
}

TEST(PetKinds, RandomKindDrawsByWeightAmongTheKindsNotYetPlaced) {
    engine::World world;
    world.random = engine::Random(77);
    // With nothing left to draw, the result falls back to kind 0 even though 0 itself is excluded,
    // so a caller can't tell this from a real draw.
    EXPECT_EQ(PetCompanion::RandomKind(world, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 0) << "all excluded";
    EXPECT_EQ(PetCompanion::RandomKind(world, {0, 1, 2, 3, 4, 5, 6, 7, 9, 10}), 8) << "only the golden raccoon";
    constexpr int Draws = 24000;
    std::vector<int> seen(PetCompanion::KindCount, 0);
    for (int draw = 0; draw < Draws; ++draw) ++seen[static_cast<std::size_t>(PetCompanion::RandomKind(world, {}))];
    for (int kind = 0; kind < PetCompanion::KindCount; ++kind) {
        // The divisor is the weight sum checked in the first test. 24000 draws give 1000 per unit
        // of weight, so a kind of weight 1 may come up 880 to 1120 times. A changed weight sum has
        // to be carried over here.
        const double expected = Draws * PetCompanion::Kinds[static_cast<std::size_t>(kind)].weight / 24.0;
        EXPECT_NEAR(seen[static_cast<std::size_t>(kind)], expected, 0.12 * expected) << "kind " << kind;
    }
}

TEST(PetKinds, TheFindingAbilitiesDrawTheirItemsAtTheirOdds) {
    engine::World world;
    world.random = engine::Random(4242);
    constexpr int Draws = 20000;
    std::map<int, int> treasure;
    for (int draw = 0; draw < Draws; ++draw) ++treasure[PetCompanion::PickTreasure(world)];
    const std::map<int, double> expected{{5002, 0.35}, {5003, 0.20}, {5004, 0.20}, {2002, 0.05},
                                         {3002, 0.05}, {7002, 0.05}, {10001, 0.05}, {1002, 0.05}};
    // Must precede the loop, whose treasure[item] would add missing ids to the map. The eight
    // shares sum to 1, so a draw always yields an item.
    EXPECT_EQ(treasure.size(), expected.size()) << "nothing else is ever found";
    for (const auto& [item, share] : expected) {
        EXPECT_NEAR(treasure[item] / static_cast<double>(Draws), share, 0.015) << "item " << item;
    }
}

TEST(PetKinds, HasAbilityAsksThePetOfThatPlayerAndNeverForIdZero) {
    engine::World world;
    // The mouse keeps its default owner id of 0. A lookup for player 0 that merely compared ids
    // would match it and grant its ability.
    auto& mouse = world.CreateObject("Pet").Add<PetCompanion>();
    mouse.kind = 10;
    auto& ghost = world.CreateObject("Pet").Add<PetCompanion>();
    ghost.kind = 3;
    ghost.ownerNetId = 7;
    for (int ability = 0; ability < PetCompanion::KindCount; ++ability) {
        EXPECT_FALSE(PetCompanion::HasAbility(world, 0, static_cast<PetCompanion::Ability>(ability))) << "wild pets own 0";
    }
    EXPECT_TRUE(PetCompanion::HasAbility(world, 7, PetCompanion::Ability::Phase));
    EXPECT_FALSE(PetCompanion::HasAbility(world, 7, PetCompanion::Ability::Swift));
    EXPECT_EQ(PetCompanion::OwnedKind(world, 8), PetCompanion::NoPet);
    world.Destroy(ghost.GetObject());
    // The lookup is repeated after a step has followed the destroy. The ability is gone, so it
    // hangs on the living pet and is not remembered for the player.
    world.Step(0.02);
    EXPECT_FALSE(PetCompanion::HasAbility(world, 7, PetCompanion::Ability::Phase)) << "gone with its pet";
}

}  // namespace
