#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Texture.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/UiRenderer.hpp"

#include "game/data/ItemDatabase.hpp"
#include "game/model/EquippableItemSO.hpp"
#include "game/model/PlaceableItemSO.hpp"
#include "game/ui/HudBuilder.hpp"
#include "game/ui/KitAssets.hpp"

#include "tests/game/lobby/screens/ScreenSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Counts over the whole texture, not the sprite's rect, so the number describes one picture only
// if the sprite has its texture to itself. Half-transparent pixels count as well.
int OpaquePixels(const engine::Sprite& sprite) {
    const auto& pixels = sprite.texture->Pixels();
    return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [](engine::Color32 pixel) { return pixel.a > 0; }));
}

}  // namespace

// Every picture an item names is drawn: its icon in the bag, shop and quick slots, the sprite of
// the item lying in the world and, for a placed object, its placement preview.
TEST(ItemArt, EveryItemsIconAndDropSpriteResolvesToADrawnPicture) {
    // Created before the World so that lines logged while the database is set up are captured too.
    engine::log::CaptureSink log;
    engine::World world;
    world.CreateObject("Database").Add<game::ItemDatabase>();
    const auto& items = game::ItemDatabase::Instance(world)->AllItems();
    ASSERT_FALSE(items.empty());
    for (const game::ItemPtr& item : items) {
        SCOPED_TRACE(item->ItemID);
        std::vector<std::string> names{item->SlotSprite, item->DropSprite};
        if (const auto* placeable = dynamic_cast<const game::PlaceableItemSO*>(item.get()))
            names.push_back(placeable->PlaceableSprite);
        for (const std::string& name : names) {
            const engine::SpritePtr sprite = game::KitAssets::Sprite(world, name);
            ASSERT_NE(sprite, nullptr) << name;
            EXPECT_EQ(sprite->name, name);
            EXPECT_EQ(sprite->rect.width, 16);
            EXPECT_EQ(sprite->rect.height, 16);
            // A picture has 16 x 16 = 256 pixels; more than 40 must be visible, so an empty or
            // nearly empty one fails.
            EXPECT_GT(OpaquePixels(*sprite), 40) << name;
        }
    }
    EXPECT_FALSE(log.Contains("item picture missing"));
}

// Every wearable's worn pictures, for both sides and for the attack, are drawn files of their own
// (never the icon standing in): each carries the pivot that places it on the character.
TEST(ItemArt, EveryWornSpriteAWearableNamesResolvesToItsOwnPicture) {
    engine::log::CaptureSink log;
    engine::World world;
    world.CreateObject("Database").Add<game::ItemDatabase>();
    // Counted so that the test cannot pass by finding no wearables at all.
    int wearables = 0;
    for (const game::ItemPtr& item : game::ItemDatabase::Instance(world)->AllItems()) {
        const auto* worn = dynamic_cast<const game::EquippableItemSO*>(item.get());
        if (!worn) continue;
        ++wearables;
        SCOPED_TRACE(item->ItemID);
        EXPECT_FALSE(worn->spriteLeft.empty());
        EXPECT_FALSE(worn->spriteRight.empty());
        for (const std::string& name :
             {worn->spriteLeft, worn->spriteRight, worn->spriteLeftAttack, worn->spriteRightAttack}) {
            // Only the attack pictures may be left out; the two side names were checked above.
            if (name.empty()) continue;
            const engine::SpritePtr sprite = game::KitAssets::Sprite(world, name);
            ASSERT_NE(sprite, nullptr) << name;
            EXPECT_EQ(sprite->name, name);
            // A pivot of exactly (0.5, 0.5) is the centre and counts as not set. Being off centre
            // on one axis is enough.
            EXPECT_TRUE(sprite->pivot.x != 0.5f || sprite->pivot.y != 0.5f) << name;
            EXPECT_GT(OpaquePixels(*sprite), 20) << name;
        }
    }
    EXPECT_GT(wearables, 0);
    EXPECT_FALSE(log.Contains("item picture missing"));
}

TEST(ItemArt, AHeadlessWorldDrawsNoItemPictures) {
    engine::World world;
    // Set before the database is added and any sprite is asked for. In this mode the lookup gives
    // null, so code that also runs headless must expect that.
    world.app.isBatchMode = true;
    world.CreateObject("Database").Add<game::ItemDatabase>();
    const game::ItemPtr first = game::ItemDatabase::Instance(world)->AllItems().front();
    EXPECT_EQ(game::KitAssets::Sprite(world, first->SlotSprite), nullptr);
}

// Every icon on one sheet, eleven to a row, to look at.
TEST(ItemArt, TheSheetOfEveryIcon) {
    engine::World world;
    engine::Renderer* renderer = screentest::OpenScreen(world, 2);
    ASSERT_NE(renderer, nullptr);
    ASSERT_TRUE(engine::ui::UiRenderer::Attach(world));
    world.CreateObject("Database").Add<game::ItemDatabase>();
    const game::HudObjects hud = game::HudBuilder::Build(world);
    ASSERT_NE(hud.canvas, nullptr);
    constexpr int Columns = 11;
    constexpr float Cell = 34.0f;
    int index = 0;
    for (const game::ItemPtr& item : game::ItemDatabase::Instance(world)->AllItems()) {
        engine::Object& icon = world.CreateObject(item->SlotSprite, hud.canvas);
        icon.SetLayer(hud.canvas->Layer());
        // Item 12 lands in column 1 of row 1, at (58, -58). A cell of 34 leaves 2 units between
        // icons 32 wide.
        const engine::Vec2 place{24.0f + Cell * static_cast<float>(index % Columns),
                                 -24.0f - Cell * static_cast<float>(index / Columns)};
        engine::ui::RectOf(icon).Place({0.0f, 1.0f}, place, {32.0f, 32.0f});
        icon.Add<engine::ui::Image>().sprite = game::KitAssets::Sprite(world, item->SlotSprite);
        ++index;
    }
    // The icons have to go through a frame before the screen is saved.
    world.Step(0.02);
    // This only proves that a sheet was written; wrong artwork has to be spotted by eye.
    EXPECT_FALSE(screentest::SaveScreen(*renderer, "item_icons").empty());
}
