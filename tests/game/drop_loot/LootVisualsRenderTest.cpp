/*
 * Draws chests and world items offscreen and checks them two ways: by the effect objects that hang
 * in the tree and by a few pixels of the finished frame, with two pictures saved for the eye. The
 * fixture builds its scene on a single World without a server, from the game's own templates, and
 * adds the effect components itself. Effects take shape while the World steps, so their checks
 * come after a step. The two tests at the end need no World at all: they sample pure functions of
 * time for the glow, the beam and the merchant's sign.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "game/data/ItemDatabase.hpp"
#include "game/drop_loot/ChestFX.hpp"
#include "game/drop_loot/Item.hpp"
#include "game/drop_loot/LootGlow.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/drop_loot/LootKitSprites.hpp"
#include "game/drop_loot/LootTemplates.hpp"
#include "game/drop_loot/NetworkChest.hpp"
#include "game/npcs/Merchant.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

// Enlarges the 640 by 360 picture to 1280 by 720. The coordinates given to ReadPixel below are in
// enlarged pixels, so they have to move when this changes.
constexpr int Scale = 2;

/// An item's own look for the picture: a small gem of one colour.
engine::SpritePtr GemSprite(engine::Color32 color) {
    // Each letter is looked up in the palette that follows; the dots have no entry there. Only C
    // changes with the caller, so gems differ in their fill but share outline and highlight.
    return engine::SpriteFromRows({"..OOOO..", ".OCCCCO.", "OCCWCCCO", "OCCCCCCO", ".OCCCCO.", "..OOOO.."},
                                  {{'O', {42, 30, 20, 255}}, {'C', color}, {'W', {255, 255, 255, 255}}}, "gem");
}

/// Chests and world items on a client World that draws offscreen, with the loot sprites of the
/// assets folder.
class LootVisualsRender : public ::testing::Test {
protected:
    void SetUp() override {
        world.Service<engine::input::Input>().SetScreenSize(640 * Scale, 360 * Scale);
        renderer = engine::Renderer::Open(world, {.width = 640 * Scale, .height = 360 * Scale, .isOffscreen = true});
        // A fatal failure in SetUp keeps the test body from running, so nothing below works with a
        // null renderer.
        ASSERT_NE(renderer, nullptr);
        engine::Object& eye = world.CreateObject("Main Camera");
        eye.SetTag("MainCamera");
        eye.Add<engine::Camera>().backgroundColor = engine::Color{0.16f, 0.13f, 0.11f, 1.0f};
        // WorldItem dereferences the World's database, so it has to exist before the first item is
        // built.
        world.CreateObject("Database").Add<game::ItemDatabase>();
        game::LootKitSprites::Boot(world);
    }

    // Does by hand what a spawn would otherwise bring: scale, bonus flags and tint. The effect
    // component goes on last, when everything it may read from the chest is already set.
    game::NetworkChest& Chest(engine::Vec2 at, float scale, bool hasBeacon) {
        engine::Object& object = world.Build("Chest", &game::LootTemplates::BuildChest, {at.x, at.y, 0.0f});
        object.SetLocalScale({scale, scale, 1.0f});
        auto& chest = *object.Get<game::NetworkChest>();
        chest.bonus = hasBeacon;
        chest.beacon = hasBeacon;
        object.FindChild("Sprite")->Get<engine::SpriteRenderer>()->color =
            hasBeacon ? engine::Color{1.0f, 0.86f, 0.45f, 1.0f} : engine::Color::White;
        object.Add<game::ChestFX>();
        return chest;
    }

    game::Item& WorldItem(engine::Vec2 at, int itemID, engine::Color32 color) {
        engine::Object& object = world.Build("WorldItem", &game::LootTemplates::BuildWorldItem, {at.x, at.y, 0.0f});
        auto& item = *object.Get<game::Item>();
        // The item, and with it the rarity, is in place before LootGlow is added.
        item.InventoryItem = game::ItemDatabase::Instance(world)->GetItem(itemID);
        object.Get<engine::SpriteRenderer>()->sprite = GemSprite(color);
        object.Add<game::LootGlow>();
        return item;
    }

    std::filesystem::path Save(const std::string& name) {
        // Without the environment variable the pictures land in "screens" under the current
        // directory. A failed save is reported but doesn't stop the test, so the checks after it
        // still run.
        const char* buildDir = std::getenv("QUORVANE_BUILD_DIR");
        const std::filesystem::path png = std::filesystem::path(buildDir ? buildDir : ".") / "screens" / name;
        std::filesystem::create_directories(png.parent_path());
        EXPECT_TRUE(renderer->SaveScreenshot(png.string()));
        std::cout << "loot visuals: " << png.string() << "\n";
        return png;
    }

    engine::World world;
    engine::Renderer* renderer = nullptr;
};

TEST_F(LootVisualsRender, ChestsClosedAndBurstingAndItemsWithGlowAndBeam) {
    game::NetworkChest& plain = Chest({-6.0f, 2.0f}, 1.0f, false);
    game::NetworkChest& beacon = Chest({-2.5f, 2.0f}, 1.0f, true);
    // Differs from the plain chest only in place and scale, so the aura expected below must come
    // from the size.
    game::NetworkChest& giant = Chest({3.5f, 1.5f}, 3.0f, false);
    WorldItem({-5.0f, -3.0f}, 1001, {200, 200, 200, 255});  // common
    WorldItem({-1.0f, -3.0f}, 1004, {190, 110, 240, 255});  // epic
    WorldItem({3.0f, -3.0f}, 2101, {255, 180, 60, 255});    // legendary
    world.Step(0.3);
    world.Step(1.0 / 60.0);

    // What the tree holds: one effect root per chest, the aura only on the giant, the beam only on
    // the beacon; glows under every item, beams only for epic and legendary ones.
    for (game::NetworkChest* chest : {&plain, &beacon, &giant}) {
        ASSERT_NE(chest->GetObject().FindChild(game::ChestFX::RootName), nullptr);
    }
    EXPECT_NE(giant.GetObject().Get<game::ChestFX>()->Aura(), nullptr);
    EXPECT_EQ(plain.GetObject().Get<game::ChestFX>()->Aura(), nullptr);
    EXPECT_NE(beacon.GetObject().Get<game::ChestFX>()->Beam(), nullptr);
    EXPECT_EQ(plain.GetObject().Get<game::ChestFX>()->Beam(), nullptr);
    // The indices used below follow creation order: 0 is the common item, 1 the epic and 2 the
    // legendary one.
    const auto glows = world.FindAll<game::LootGlow>();
    ASSERT_EQ(glows.size(), 3u);
    for (const game::LootGlow* glow : glows) {
        ASSERT_NE(glow->Glow(), nullptr);
        EXPECT_NE(glow->Glow()->sprite, nullptr);
    }
    EXPECT_EQ(glows[0]->Beam(), nullptr);
    EXPECT_NE(glows[1]->Beam(), nullptr);
    EXPECT_NE(glows[2]->Beam(), nullptr);
    Save("loot_closed_x2.png");
    // Just below the giant chest the golden aura lightens the floor.
    const engine::Color32 floor = renderer->ReadPixel(20, 20);
    // At 64 pixels a unit, x = 640 + 3.5 * 64 = 864 is the middle column of the giant chest. The
    // floor sample comes from a corner, far from every effect.
    const engine::Color32 aura = renderer->ReadPixel(864, 311);
    // Brighter than the floor alone could be any light; red above green above blue makes it
    // golden.
    EXPECT_GT(aura.r, floor.r + 30);
    EXPECT_GT(aura.r, aura.g);
    EXPECT_GT(aura.g, aura.b);

    // Opening is imitated in three steps, flag, sprite and burst, because no server opens these
    // chests.
    for (game::NetworkChest* chest : {&plain, &beacon, &giant}) {
        chest->isOpened = true;
        chest->GetObject().FindChild("Sprite")->Get<engine::SpriteRenderer>()->sprite = chest->chestOpen;
        chest->GetObject().Get<game::ChestFX>()->PlayOpenBurst();
    }
    // Eight frames are about 0.13 seconds, early enough to count the burst's particles before they
    // fade.
    for (int frame = 0; frame < 8; ++frame) world.Step(1.0 / 60.0);
    // Sparks and dust of the burst, and the idle sparkles still fading.
    EXPECT_GE(plain.GetObject().Get<game::ChestFX>()->ParticlesInUse(), 14 + 5);
    // Twice the plain chest's numbers: 38 against 19. These are lower bounds, since leftover idle
    // sparkles count too.
    EXPECT_GE(giant.GetObject().Get<game::ChestFX>()->ParticlesInUse(), 28 + 10);
    Save("loot_burst_x2.png");
}

TEST(LootVisuals, GlowAndBeamAlphaPulseWithinTheirBands) {
    // Lows start at 1 and highs at 0, so the first sample replaces them. The 2000 samples cover
    // about 20 seconds in steps of 0.01, fine enough to hit both ends of each pulse within 0.001.
    // Checking both ends shows that the band is reached as well as kept.
    float commonLow = 1.0f;
    float commonHigh = 0.0f;
    float beamLow = 1.0f;
    float beamHigh = 0.0f;
    for (int step = 0; step < 2000; ++step) {
        const float t = static_cast<float>(step) * 0.01f;
        const float glow = game::LootGlow::GlowAlpha(game::ItemRarity::Common, t, 0.0f);
        const float beam = game::LootGlow::BeamAlpha(game::ItemRarity::Legendary, t, 0.0f);
        commonLow = std::min(commonLow, glow);
        commonHigh = std::max(commonHigh, glow);
        beamLow = std::min(beamLow, beam);
        beamHigh = std::max(beamHigh, beam);
    }
    EXPECT_NEAR(commonLow, 0.2f, 1e-3f);
    EXPECT_NEAR(commonHigh, 0.4f, 1e-3f);
    EXPECT_NEAR(beamLow, 0.24f, 1e-3f);
    EXPECT_NEAR(beamHigh, 0.6f, 1e-3f);
}

TEST(Merchant, TheSignBobsInWholePixels) {
    struct Case {
        game::Merchant::SignState state;
        double time;
        int pixels;
    };
    // The times sit on turning points of the two curves. Calm swings both ways: 4 * 1.1781 is
    // about 4.712, where the sine is -1, and -1.5 becomes -2, so halves round away from zero.
    // Bounce takes the absolute value and never dips below the rest position: 5 * 0.3142 is about
    // 1.571 for the full 5 pixels, and 5 * 0.6283 is about 3.142, back at 0.
    const Case cases[] = {
        {game::Merchant::SignState::Calm, 0.0, 0},
        {game::Merchant::SignState::Calm, 0.3927, 2},  // sin(4t) = 1: 1.5 rounds to 2
        {game::Merchant::SignState::Calm, 1.1781, -2},
        {game::Merchant::SignState::Bounce, 0.3142, 5},  // |sin(5t)| = 1
        {game::Merchant::SignState::Bounce, 0.6283, 0},
        {game::Merchant::SignState::Bounce, 0.1, 2},  // 5 sin(0.5) = 2.397
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(game::Merchant::SignLiftPixels(c.state, c.time), c.pixels);
    }
}

}  // namespace
