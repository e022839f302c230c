/*
 * Checks LootKit's static helpers: rounding positions to a pixel grid, telling whether a world
 * runs headless, and fetching sprites by name through a service held in that world. The cache test
 * installs its own loader before the first Get, so it can record lookups and decide which paths
 * exist. A capturing log sink shows what a miss reports.
 */
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/render/Sprite.hpp"

#include "game/drop_loot/LootKit.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using game::LootKit;

TEST(LootKit, SnapRoundsToThePixelGridHalvesToEven) {
    struct Case {
        engine::Vec3 position;
        engine::Vec3 expected;
    };
    // The grid step is 1/32: 0.05 x 32 = 1.6 rounds to 2, giving 0.0625, while the ties 0.5 and
    // 1.5 go to 0 and 2. The z values must come back as given.
    const std::vector<Case> cases = {
        {{0.015625f, -0.015625f, 5.0f}, {0.0f, 0.0f, 5.0f}},
        {{0.05f, 0.1f, 0.0f}, {0.0625f, 0.09375f, 0.0f}},
        {{0.046875f, -0.046875f, 1.0f}, {0.0625f, -0.0625f, 1.0f}},
        {{10.0f, -3.5f, -2.0f}, {10.0f, -3.5f, -2.0f}},
    };
    for (const Case& testCase : cases) {
        const engine::Vec3 snapped = LootKit::Snap(testCase.position);
        EXPECT_EQ(snapped, testCase.expected) << snapped.x << ", " << snapped.y << ", " << snapped.z;
    }
    EXPECT_EQ(LootKit::Snap(0.03f), 0.03125f);
}

TEST(LootKit, HeadlessInBatchModeOrWithoutGraphics) {
    engine::World world;
    EXPECT_FALSE(LootKit::Headless(world));
    world.app.isBatchMode = true;
    EXPECT_TRUE(LootKit::Headless(world));
    world.app.isBatchMode = false;
    world.app.isNoGraphics = true;
    EXPECT_TRUE(LootKit::Headless(world));
}

TEST(LootKit, FoundSpritesAreCachedAndMissesLookedUpAgain) {
    engine::World world;
    std::vector<std::string> lookups;
    const auto glow = std::make_shared<const engine::Sprite>();
    world.Service<LootKit>().SetSpriteLoader([&](std::string_view path) -> LootKit::SpritePtr {
        lookups.emplace_back(path);
        return path == "LootKit/loot_glow" ? glow : nullptr;
    });
    engine::log::CaptureSink log;

    EXPECT_EQ(LootKit::Get(world, "loot_glow"), glow);
    EXPECT_EQ(LootKit::Get(world, "loot_glow"), glow);
    EXPECT_EQ(LootKit::Get(world, "loot_beam"), nullptr);
    EXPECT_EQ(LootKit::Get(world, "loot_beam"), nullptr);

    // A single glow entry proves that the second Get was served from the cache. Two beam entries
    // show that a miss is not remembered, so a later Get asks the loader again.
    EXPECT_EQ(lookups, (std::vector<std::string>{"LootKit/loot_glow", "LootKit/loot_beam", "LootKit/loot_beam"}));
    EXPECT_EQ(log.Count("[LootKit] Sprite 'loot_beam' fehlt (Resources/LootKit). Generator ausführen: "
                        "scripts/lootkit-sprites.sh"),
              2);
}

TEST(LootKit, WorldsKeepTheirOwnCaches) {
    engine::World first;
    engine::World second;
    const auto sprite = std::make_shared<const engine::Sprite>();
    first.Service<LootKit>().SetSpriteLoader([&](std::string_view) { return sprite; });
    engine::log::CaptureSink log;
    EXPECT_EQ(LootKit::Get(first, "chest_aura"), sprite);
    // No loader was set on this world, so getting the first world's sprite would mean that the two
    // share state.
    EXPECT_EQ(LootKit::Get(second, "chest_aura"), nullptr);
}

}  // namespace
