/*
 * Builds small worlds by hand and checks the draw orders that two components write into renderers
 * and sorting groups. The Y sorting is read after one world step, while the equipment orders
 * change directly in ApplySorting and SetFacing, with no step between call and check. Each test
 * owns its World, so no order carries over from one test to the next.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/SortingGroup.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "game/layer_sorting/EquipmentLayering.hpp"
#include "game/layer_sorting/YSortRoot.hpp"
#include "game/player/PlayerTemplate.hpp"

#include <gtest/gtest.h>

namespace {

TEST(YSortRoot, LowerObjectsGetHigherOrdersRoundedHalfToEven) {
    struct Case {
        float y;
        float offset;
        int order;
    };
    // The order is (y + offset) * -100: 1.0 with offset -0.5 gives -50. In float, 1.005 and 1.015
    // give -100.5 and -101.5, and both ties go to the even neighbour, -100 and -102.
    for (const Case c : {Case{1.005f, 0.0f, -100}, Case{1.015f, 0.0f, -102}, Case{-2.0f, 0.0f, 200},
                         Case{1.0f, -0.5f, -50}, Case{0.0f, 0.0f, 0}}) {
        SCOPED_TRACE(c.y);
        engine::World world;
        engine::Object& tree = world.CreateObject("Tree");
        auto& group = tree.Add<engine::SortingGroup>();
        auto& sorter = tree.Add<game::YSortRoot>();
        sorter.sortOffsetY = c.offset;
        tree.SetPosition({4.0f, c.y, 0.0f});
        world.Step(0.02);
        EXPECT_EQ(sorter.GetSortingGroup(), &group);
        EXPECT_EQ(group.sortingOrder, c.order);
    }
}

TEST(YSortRoot, ThePlayerSortsByItsVisualChildNotItsRoot) {
    engine::World world;
    world.app.isNoGraphics = true;
    engine::Object& player = world.Build("Player", &game::PlayerTemplate::Build, {0.0f, 2.0f, 0.0f});
    auto* sorter = player.GetInChildren<game::YSortRoot>(true);
    ASSERT_NE(sorter, nullptr);
    // The sorter must sit on an object below the root, so that its height is the drawn figure's.
    EXPECT_NE(&sorter->GetObject(), &player);
    EXPECT_NE(sorter->GetSortingGroup(), nullptr);
}

TEST(EquipmentLayering, WeaponAndShieldSwapSidesWhenTheCharacterTurns) {
    engine::World world;
    engine::Object& character = world.CreateObject("Character");
    auto part = [&](const char* name, int order) {
        auto& renderer = world.CreateObject(name, &character).Add<engine::SpriteRenderer>();
        renderer.sortingOrder = order;
        return &renderer;
    };
    engine::SpriteRenderer* legLeft = part("LegLeft", 0);
    engine::SpriteRenderer* legRight = part("LegRight", 0);
    engine::SpriteRenderer* body = part("Body", 0);
    engine::SpriteRenderer* armor = part("Armor", 0);
    engine::SpriteRenderer* weapon = part("Weapon", 0);
    engine::SpriteRenderer* shield = part("Shield", 0);
    // The helmet alone starts at its expected order; the other parts start at 0, so their values
    // must come from the layering.
    engine::SpriteRenderer* helmet = part("Helmet", 11);
    auto& layering = character.Add<game::EquipmentLayering>();
    layering.legLeft = legLeft;
    layering.legRight = legRight;
    layering.body = body;
    layering.armor = armor;
    layering.weapon = weapon;
    layering.shield = shield;
    layering.helmet = helmet;
    layering.ApplySorting();

    struct Step {
        bool right;
        int weapon;
        int shield;
    };
    // The repeated right turn must leave the pair at 7 and -7, not swap it again.
    for (const Step step : {Step{false, -7, 7}, Step{true, 7, -7}, Step{true, 7, -7}, Step{false, -7, 7}}) {
        SCOPED_TRACE(step.right);
        layering.SetFacing(step.right);
        EXPECT_EQ(weapon->sortingOrder, step.weapon);
        EXPECT_EQ(shield->sortingOrder, step.shield);
        EXPECT_EQ(legLeft->sortingOrder, 2);
        EXPECT_EQ(legRight->sortingOrder, 2);
        EXPECT_EQ(body->sortingOrder, 4);
        EXPECT_EQ(armor->sortingOrder, 5);
        EXPECT_EQ(helmet->sortingOrder, 11);
    }
    // Facing the same side again leaves orders changed by hand alone.
    weapon->sortingOrder = 99;
    // The last step above already faced left, so nothing is rewritten.
    layering.SetFacing(false);
    EXPECT_EQ(weapon->sortingOrder, 99);
    // A character without a shield or armour is sorted all the same.
    layering.shield = nullptr;
    layering.armor = nullptr;
    // A real turn does write again: the 99 gives way to 7, with both null parts passed over.
    layering.SetFacing(true);
    EXPECT_EQ(weapon->sortingOrder, 7);
}

}  // namespace
