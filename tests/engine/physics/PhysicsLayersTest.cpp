/*
 * Checks the layer table: looking up names, registering layers up to the limit, building masks
 * from names and editing the collision matrix. Each test builds its own PhysicsLayers and so
 * starts from the built-in layers. Where a message is expected, the CaptureSink is created before
 * the call that logs it.
 */
#include "engine/log/Log.hpp"
#include "engine/physics/PhysicsLayers.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::LayerMask;
using engine::PhysicsLayers;

TEST(PhysicsLayers, BuiltInLayersHaveFixedIndices) {
    const PhysicsLayers layers;
    EXPECT_EQ(layers.IndexOf("Default"), 0);
    EXPECT_EQ(layers.IndexOf("World"), 1);
    EXPECT_EQ(layers.IndexOf("Chests"), 2);
    EXPECT_EQ(layers.IndexOf("Hittable"), 3);
    EXPECT_EQ(layers.IndexOf("Player"), 4);
    EXPECT_EQ(layers.IndexOf("Nope"), -1);
}

TEST(PhysicsLayers, RegisterReturnsExistingIndexAndRefusesPastSixteen) {
    engine::log::CaptureSink capture;
    PhysicsLayers layers;
    EXPECT_EQ(layers.RegisterLayer("Player"), 4);
    // Starting at Count() fills exactly the free slots, and each new layer must get the next index
    // in turn. The name after that has no slot left, so it gets -1 and an error.
    for (int i = layers.Count(); i < PhysicsLayers::MaxLayers; ++i) {
        EXPECT_EQ(layers.RegisterLayer("Extra" + std::to_string(i)), i);
    }
    EXPECT_EQ(layers.RegisterLayer("OneTooMany"), -1);
    EXPECT_TRUE(capture.Contains(engine::log::Level::Error, "layer=OneTooMany"));
}

TEST(PhysicsLayers, MaskOfNamesSkipsUnknownNames) {
    engine::log::CaptureSink capture;
    const PhysicsLayers layers;
    const LayerMask mask = layers.MaskOf({"World", "Hittable", "Missing"});
    // World is 1 and Hittable is 3, so the bits are 2 + 8 = 10. The unknown name adds no bit.
    EXPECT_EQ(mask.bits, (1u << 1) | (1u << 3));
    EXPECT_TRUE(mask.Contains(1));
    EXPECT_FALSE(mask.Contains(0));
    EXPECT_TRUE(capture.Contains("name=Missing"));
}

TEST(PhysicsLayers, CollisionMatrixIsSymmetric) {
    PhysicsLayers layers;
    EXPECT_TRUE(layers.DoLayersCollide(1, 4));
    layers.SetLayersCollide(1, 4, false);
    EXPECT_FALSE(layers.DoLayersCollide(1, 4));
    EXPECT_FALSE(layers.DoLayersCollide(4, 1));
    EXPECT_TRUE(layers.DoLayersCollide(4, 4));
    EXPECT_FALSE(layers.CollisionMask(4).Contains(1));
    layers.SetLayersCollide(4, 1, true);
    EXPECT_TRUE(layers.DoLayersCollide(1, 4));
}

TEST(PhysicsLayers, LayerOutsideTheTableReadsAsDefault) {
    PhysicsLayers layers;
    // Only the pair 0 and 2 is switched off, so a false answer for 12 or -3 shows that the index
    // was read as layer 0.
    layers.SetLayersCollide(0, 2, false);
    EXPECT_FALSE(layers.DoLayersCollide(12, 2));
    EXPECT_FALSE(layers.DoLayersCollide(-3, 2));
}

}  // namespace
