/*
 * Checks how sprites and fonts are looked up by name, and how buttons are dressed with them. A
 * lookup that misses makes the kit scan its sources again, at most once a frame, so the tests
 * count scans and step the world to open a new frame. The fixture's kit reads from lists that a
 * test can change between lookups, while later tests use the kit a world provides by itself. The
 * KitStyle tests build on that kit and cover both a style it has and one it lacks.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/text/Font.hpp"
#include "engine/text/FontLibrary.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"

#include "game/ui/KitAssets.hpp"
#include "game/ui/KitStyle.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

namespace {

using game::KitAssets;

// A one-cell picture: the tests care only about its name and which object it is.
engine::SpritePtr Named(const char* name) { return engine::SpriteFromRows({"O"}, {{'O', {1, 2, 3, 255}}}, name); }

/// A kit with one sprite source and one font source that the test fills.
class KitAssetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sources read the fixture's lists anew at each scan, so a test can add or drop assets
        // after SetUp. The kit sees such a change only when it scans again.
        kit.AddSpriteSource([this] { return loadedSprites; });
        kit.AddFontSource([this] {
            std::vector<const engine::text::Font*> fonts;
            // The kit gets bare pointers; the fixture keeps ownership of the fonts.
            for (const auto& font : loadedFonts) fonts.push_back(font.get());
            return fonts;
        });
    }

    engine::World world;
    // Declared after the world because it is constructed from it.
    KitAssets kit{world};
    std::vector<engine::SpritePtr> loadedSprites;
    std::vector<std::unique_ptr<engine::text::Font>> loadedFonts;
};

TEST_F(KitAssetsTest, AHitIsAMapLookupAndTheFirstSpriteOfANameWins) {
    const auto first = Named("ui_panel");
    loadedSprites = {first, Named("ui_panel"), Named("ui_badge")};
    EXPECT_EQ(kit.FindSprite("ui_panel"), first);
    world.Step(0.02);
    EXPECT_EQ(kit.FindSprite("ui_panel"), first);
    EXPECT_NE(kit.FindSprite("ui_badge"), nullptr);
    // Still the one scan of the first lookup, although a frame has passed: names already in the
    // map never cause another.
    EXPECT_EQ(kit.SpriteScans(), 1);
}

TEST_F(KitAssetsTest, AMissRebuildsAtMostOnceAFrame) {
    loadedSprites = {Named("ui_panel")};
    EXPECT_EQ(kit.FindSprite("nothing"), nullptr);
    // The second miss in the same frame is answered without a scan; the count stays at 1 until the
    // world steps.
    EXPECT_EQ(kit.FindSprite("nothing"), nullptr);
    EXPECT_NE(kit.FindSprite("ui_panel"), nullptr);  // entered by that scan: a hit
    EXPECT_EQ(kit.SpriteScans(), 1);
    world.Step(0.02);
    EXPECT_EQ(kit.FindSprite("nothing"), nullptr);
    EXPECT_EQ(kit.SpriteScans(), 2);
    EXPECT_NE(kit.FindSprite("ui_panel"), nullptr);
    EXPECT_EQ(kit.SpriteScans(), 2);
}

TEST_F(KitAssetsTest, AnEmptyNameGivesNoneWithoutAScan) {
    EXPECT_EQ(kit.FindSprite(""), nullptr);
    EXPECT_EQ(kit.FindFont(""), nullptr);
    EXPECT_EQ(kit.SpriteScans(), 0);
    EXPECT_EQ(kit.FontScans(), 0);
}

TEST_F(KitAssetsTest, ASpriteThatWasLetGoCountsAsAMiss) {
    loadedSprites = {Named("ui_slot_normal")};
    ASSERT_NE(kit.FindSprite("ui_slot_normal"), nullptr);
    // Drops the last owner of the sprite. The kit's entry must not keep it alive, or the next
    // lookup would be a hit and no second scan would happen.
    loadedSprites.clear();
    world.Step(0.02);
    EXPECT_EQ(kit.FindSprite("ui_slot_normal"), nullptr);
    EXPECT_EQ(kit.SpriteScans(), 2);
}

TEST_F(KitAssetsTest, AFontLoadedAfterAFailedLookupIsFoundInALaterFrame) {
    EXPECT_EQ(kit.FindFont("PixelOperator8 Raster 8"), nullptr);
    // The failed lookup above has used up this frame's scan, so the new font stays unseen until
    // the world steps.
    loadedFonts.push_back(std::make_unique<engine::text::Font>("PixelOperator8 Raster 8", 8,
                                                               std::unordered_map<char32_t, engine::text::Glyph>{}));
    EXPECT_EQ(kit.FindFont("PixelOperator8 Raster 8"), nullptr);  // same frame
    world.Step(0.02);
    EXPECT_EQ(kit.FindFont("PixelOperator8 Raster 8"), loadedFonts.front().get());
    EXPECT_EQ(kit.FontScans(), 2);
}

TEST(KitAssetsOfWorld, AClientFindsEveryKitSpriteAndTheFourPixelFonts) {
    engine::World world;
    // Only the green style is listed with a disabled picture; nothing is claimed here about one
    // for dark or red.
    constexpr std::string_view SpriteNames[] = {
        "ui_panel",
        "ui_panel_inset",
        "ui_separator",
        "ui_badge",
        "ui_slot_normal",
        "ui_slot_hover",
        "ui_slot_selected",
        "ui_btn_dark_normal",
        "ui_btn_dark_hover",
        "ui_btn_dark_pressed",
        "ui_btn_green_normal",
        "ui_btn_green_hover",
        "ui_btn_green_pressed",
        "ui_btn_green_disabled",
        "ui_btn_red_normal",
        "ui_btn_red_hover",
        "ui_btn_red_pressed",
        "icon_close_small",
        "icon_coins",
        "icon_logout",
        "icon_swords",
        "icon_team",
        "ui_rarity_frame",
    };
    for (std::string_view name : SpriteNames) EXPECT_NE(KitAssets::Sprite(world, name), nullptr) << name;
    // The first lookup's scan enters the whole kit. The world isn't stepped in between, so every
    // name has to come from that one scan.
    EXPECT_EQ(KitAssets::Of(world).SpriteScans(), 1);
    for (std::string_view name : {engine::text::FontLibrary::Regular8, engine::text::FontLibrary::Bold8,
                                  engine::text::FontLibrary::Heading16, engine::text::FontLibrary::Bold16}) {
        const engine::text::Font* font = KitAssets::Font(world, name);
        ASSERT_NE(font, nullptr) << name;
        EXPECT_EQ(font->Name(), name);
    }
    // The border decides how a picture is drawn: panels and buttons have one and are sliced, icons
    // have none and are drawn simply.
    EXPECT_FALSE(KitAssets::Sprite(world, "ui_panel")->border.IsZero());
    EXPECT_FALSE(KitAssets::Sprite(world, "ui_btn_green_normal")->border.IsZero());
    EXPECT_TRUE(KitAssets::Sprite(world, "icon_coins")->border.IsZero());
}

TEST(KitAssetsOfWorld, AHeadlessWorldHasNoKit) {
    engine::World world;
    // Set before the first lookup, so the kit is never asked for in a world that still counts as a
    // client.
    world.app.isBatchMode = true;
    EXPECT_EQ(KitAssets::Sprite(world, "ui_panel"), nullptr);
    EXPECT_EQ(KitAssets::Font(world, "PixelOperator8 Raster 8"), nullptr);
}

}  // namespace

namespace {

TEST(KitStyle, ButtonsSwapToTheirHoverAndPressedPicturesWhereTheKitHasThem) {
    engine::World world;
    engine::Object& object = world.CreateObject("Button");
    auto& image = object.Add<engine::ui::Image>();
    auto& button = object.Add<engine::ui::Button>();
    // The style is a prefix to which the state is added: _normal goes on the image, and _hover,
    // _pressed and _disabled into the sprite state. The result is true when the kit has the style.
    EXPECT_TRUE(game::KitStyle::ApplyButton(world, button, image, "ui_btn_green", engine::Color::Red));
    EXPECT_EQ(image.sprite->name, "ui_btn_green_normal");
    EXPECT_EQ(image.type, engine::ui::Image::Type::Sliced);
    // White leaves the picture's own colours untinted; the red passed in is only for a style that
    // is lacking.
    EXPECT_EQ(image.color, engine::Color::White);
    EXPECT_EQ(button.transition, engine::ui::Selectable::Transition::SpriteSwap);
    EXPECT_EQ(button.spriteState.highlightedSprite->name, "ui_btn_green_hover");
    EXPECT_EQ(button.spriteState.pressedSprite->name, "ui_btn_green_pressed");
    EXPECT_EQ(button.spriteState.disabledSprite->name, "ui_btn_green_disabled");
    EXPECT_EQ(button.targetGraphic.Get(), &image);
}

TEST(KitStyle, AStyleTheKitLacksShowsTheFallbackColour) {
    engine::World world;
    engine::Object& object = world.CreateObject("Button");
    auto& image = object.Add<engine::ui::Image>();
    auto& button = object.Add<engine::ui::Button>();
    // With no picture to swap, the call returns false, the image becomes a plain red area and the
    // button shows its states by tint.
    EXPECT_FALSE(game::KitStyle::ApplyButton(world, button, image, "ui_btn_purple", engine::Color::Red));
    EXPECT_EQ(image.sprite, nullptr);
    EXPECT_EQ(image.type, engine::ui::Image::Type::Simple);
    EXPECT_EQ(image.color, engine::Color::Red);
    EXPECT_EQ(button.transition, engine::ui::Selectable::Transition::ColorTint);
    // Reuses the image that is now red, which shows that applying a picture also resets the
    // fallback colour to white.
    game::KitStyle::ApplyPicture(image, game::KitAssets::Sprite(world, "icon_coins"), engine::Color::Red);
    EXPECT_EQ(image.type, engine::ui::Image::Type::Simple);  // no border: simple
    EXPECT_EQ(image.color, engine::Color::White);
}

}  // namespace
