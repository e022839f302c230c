/*
 * Checks the order in which a World's drawables are painted, and the mapping between sorting layer
 * names and ids. Objects are created with a layer and an order, DrawOrder sorts them, and the
 * resulting names are compared back to front, so no pixels are involved.
 */
#include "engine/core/World.hpp"
#include "engine/render/DrawOrder.hpp"
#include "engine/render/SortingGroup.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Names(const engine::World& world) {
    std::vector<std::string> names;
    engine::DrawOrder order;
    for (const engine::WorldDrawable* drawable : order.Sort(world)) names.push_back(drawable->GetObject().Name());
    return names;
}

// Leaves the new renderer enabled and returns it, so a caller can still change it, as the "hidden"
// object does.
engine::SpriteRenderer& Add(engine::World& world, const std::string& name, const char* layer, std::int32_t order,
                            engine::Object* parent = nullptr) {
    auto& sprite = world.CreateObject(name, parent).Add<engine::SpriteRenderer>();
    sprite.SetSortingLayerName(layer);
    sprite.sortingOrder = order;
    return sprite;
}

}  // namespace

// Sorting needs no renderer: it runs in any World.
TEST(DrawOrder, LayerThenOrderThenCreationWithNestedGroups) {
    engine::World world;
    world.app.isNoGraphics = true;
    // The lowest 32-bit order, written as a subtraction because 2147483648 does not fit an int.
    // Even so it is painted last, since the layer is compared first.
    Add(world, "effects", "Effects", -2147483647 - 1);
    Add(world, "floor", "Default", -32001);
    Add(world, "spawnHole", "Default", -31990);
    Add(world, "lava", "Default", -32001);
    engine::Object& character = world.CreateObject("character");
    auto& outer = character.Add<engine::SortingGroup>();
    outer.SetSortingLayerName("World");
    outer.sortingOrder = 3;
    Add(world, "bodyFront", "Effects", 5, &character);
    Add(world, "bodyBack", "Player", -5, &character);
    engine::Object& weapon = world.CreateObject("weapon", &character);
    // The weapon is a group within a group. It ranks as Player 0 among the character's parts,
    // after bodyBack at Player -5 and before bodyFront in Effects; the blade's Effects 100 counts
    // only inside the weapon.
    weapon.Add<engine::SortingGroup>().sortingLayer = engine::SortingLayer::Player;
    Add(world, "blade", "Effects", 100, &weapon);
    Add(world, "tree", "World", 2);
    Add(world, "canopy", "World", 4);
    Add(world, "hidden", "World", 4).SetEnabled(false);
    EXPECT_EQ(Names(world), (std::vector<std::string>{"floor", "lava", "spawnHole", "tree", "bodyBack", "blade",
                                                      "bodyFront", "canopy", "effects"}));
}

TEST(SortingLayer, NamesMapToIdsAndUnknownNamesToDefault) {
    EXPECT_EQ(engine::SortingLayer::FromName("Effects"), engine::SortingLayer::Effects);
    EXPECT_EQ(engine::SortingLayer::FromName("Player"), 2);
    EXPECT_EQ(engine::SortingLayer::FromName("Sky"), engine::SortingLayer::Default);
    EXPECT_EQ(engine::SortingLayer::Name(engine::SortingLayer::World), "World");
    EXPECT_EQ(engine::SortingLayer::Name(42), "Default");
}
