#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiRenderer.hpp"

#include "game/drop_loot/LootKitSprites.hpp"
#include "game/model/ItemSO.hpp"
#include "game/ui/KitArt.hpp"
#include "game/ui/KitAssets.hpp"
#include "game/ui/UIRarityFrame.hpp"


#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

constexpr int Scale = 3;
constexpr engine::Color32 Background{10, 20, 30, 255};

/// Every kit sprite on one 640 × 360 reference canvas drawn at ×3: sliced pictures at sizes other
/// than their own, so the nine-slice borders show, and a rarity frame behind an icon in a slot.
class KitArtRender : public ::testing::Test {
protected:
    void SetUp() override {
        world.Service<engine::input::Input>().SetScreenSize(640 * Scale, 360 * Scale);
        renderer = engine::Renderer::Open(world, {.width = 640 * Scale, .height = 360 * Scale, .isOffscreen = true});
        ASSERT_NE(renderer, nullptr);
        renderer->clearColor = Background.ToColor();
        ASSERT_TRUE(engine::ui::UiRenderer::Attach(world));
        game::LootKitSprites::Boot(world);
        canvasObject = &world.CreateObject("KitCanvas");
        canvas = &canvasObject->Add<engine::ui::Canvas>();
        canvas->isPixelPerfect = true;
        canvasObject->Add<engine::ui::CanvasScaler>();
    }

    /// An image whose top-left corner sits at reference pixel (x, y) from the canvas's top-left.
    engine::ui::Image& Picture(std::string_view sprite, float x, float y, float width, float height,
                               engine::Object* parent = nullptr) {
        engine::Object& object = world.CreateObject(std::string(sprite), parent ? parent : canvasObject);
        engine::ui::RectOf(object).Place({0.0f, 1.0f}, {x, -y}, {width, height});
        auto& image = object.Add<engine::ui::Image>();
        image.sprite = game::KitAssets::Sprite(world, sprite);
        image.type = image.sprite && !image.sprite->border.IsZero() ? engine::ui::Image::Type::Sliced
                                                                    : engine::ui::Image::Type::Simple;
        return image;
    }

    void BuildSheet() {
        Picture("ui_panel", 8, 8, 200, 120);
        Picture("ui_panel_inset", 16, 16, 90, 40);
        Picture("ui_separator", 16, 64, 184, 3);
        Picture("ui_badge", 110, 16, 20, 12);
        float x = 16;
        for (const char* slot : {"ui_slot_normal", "ui_slot_hover", "ui_slot_selected"}) {
            Picture(slot, x, 76, 24, 24);
            x += 30;
        }
        float y = 140;
        for (const char* style : {"ui_btn_dark", "ui_btn_green", "ui_btn_red"}) {
            x = 8;
            for (const char* state : {"_normal", "_hover", "_pressed", "_disabled"}) {
                const std::string name = std::string(style) + state;
                if (game::KitAssets::Sprite(world, name)) Picture(name, x, y, 56, 18);
                x += 64;
            }
            y += 24;
        }
        x = 220;
        for (const char* icon : {"icon_close_small", "icon_coins", "icon_logout", "icon_swords", "icon_team"}) {
            Picture(icon, x, 8, 9, 9);
            Picture(icon, x, 24, 18, 18);
            x += 24;
        }
        engine::ui::Image& slot = Picture("ui_slot_normal", 220, 60, 24, 24);
        engine::ui::Image& icon = Picture("icon_swords", 4, 4, 16, 16, &slot.GetObject());
        game::ItemSO epic;
        epic.Rarity = game::ItemRarity::Epic;
        game::UIRarityFrame::Apply(&icon, &epic);
        engine::Object& label = world.CreateObject("Label", canvasObject);
        engine::ui::RectOf(label).Place({0.0f, 1.0f}, {220, -96}, {200, 16});
        auto& text = label.Add<engine::ui::Text>();
        text.text = "Quorvane kit";
        text.font = game::KitAssets::Font(world, "PixelOperatorHB Raster 16");
        text.fontSize = 16;
        text.color = engine::Color32{242, 196, 90, 255}.ToColor();
    }

    [[nodiscard]] engine::Color32 At(int referenceX, int referenceY) const {
        return renderer->ReadPixel(referenceX * Scale + 1, referenceY * Scale + 1);
    }

    engine::World world;
    engine::Renderer* renderer = nullptr;
    engine::Object* canvasObject = nullptr;
    engine::ui::Canvas* canvas = nullptr;
};

TEST_F(KitArtRender, DrawsTheKitWithNineSliceBordersAndSavesThePicture) {
    BuildSheet();
    canvas->UpdateLayout();
    world.Step(1.0 / 60.0);
    const char* buildDir = std::getenv("QUORVANE_BUILD_DIR");
    const std::filesystem::path png = std::filesystem::path(buildDir ? buildDir : ".") / "screens" / "kit_art_x3.png";
    std::filesystem::create_directories(png.parent_path());
    ASSERT_TRUE(renderer->SaveScreenshot(png.string()));
    std::cout << "kit art: " << png.string() << "\n";

    const engine::Color32 outline = game::KitArt::Outline;
    // Panel: the rounded corner lets the background through, the outline follows, the fill is even.
    EXPECT_EQ(At(8, 8), Background);
    EXPECT_EQ(At(9, 8), outline);
    EXPECT_EQ(At(8, 9), outline);
    EXPECT_EQ(At(120, 110), (engine::Color32{38, 28, 25, 255}));
    // The panel's border stays 4 pixels wide however large the panel: ring colours at 1 and 2 px in.
    EXPECT_EQ(At(207, 60), outline);
    EXPECT_EQ(At(206, 60), (engine::Color32{126, 96, 70, 255}));
    EXPECT_EQ(At(205, 60), (engine::Color32{46, 34, 30, 255}));
    // Green button: highlight row on top, face, shadow rows at the bottom; the corners are cut.
    EXPECT_EQ(At(72, 164), Background);
    EXPECT_EQ(At(20, 165), (engine::Color32{150, 220, 110, 255}));
    EXPECT_EQ(At(30, 172), (engine::Color32{100, 176, 72, 255}));
    EXPECT_EQ(At(30, 172 + 24), (engine::Color32{196, 76, 60, 255}));  // red below it
    EXPECT_EQ(At(30, 180), (engine::Color32{50, 104, 44, 255}));
    // Disabled green is grey.
    EXPECT_EQ(At(220, 172), (engine::Color32{96, 90, 86, 255}));
    // Close icon: its red cross at native size.
    EXPECT_EQ(At(224, 12), (engine::Color32{224, 90, 72, 255}));
    // The Epic frame behind the icon: its white ring tinted with the rarity colour.
    EXPECT_EQ(At(221, 61), (engine::Color32{192, 107, 255, 255}));
}

}  // namespace
