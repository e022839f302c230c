/*
 * Draws UI scenes into a 640 × 360 offscreen target and compares single pixels, or a whole row
 * across a bar, with colours worked out from the layout. One test puts a sample of the widgets on
 * a screen canvas, a popup canvas and a world-space canvas in one frame; the other draws a table
 * of partly filled bars. Both build their objects through the fixture's helpers, step the world,
 * save a screenshot for the eye and then read pixels with At. The canvas scale is 1 at this size,
 * so coordinates in the calls are target pixels, y down.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/log/Log.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/text/FontLibrary.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/LayoutElement.hpp"
#include "engine/ui/RawImage.hpp"
#include "engine/ui/RectMask.hpp"
#include "engine/ui/ScrollRect.hpp"
#include "engine/ui/Slider.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Toggle.hpp"
#include "engine/ui/UiRenderer.hpp"
#include "engine/ui/VerticalLayoutGroup.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

using engine::Color;
using engine::Color32;
using engine::Object;
using engine::Vec2;
using namespace engine::ui;

namespace engine {
// GoogleTest finds this by argument-dependent lookup, so it has to live in the namespace of
// Color32. The casts make the channels print as numbers; a byte-sized channel would otherwise
// print as a character.
inline void PrintTo(const Color32& color, std::ostream* stream) {
    *stream << "(" << int(color.r) << ", " << int(color.g) << ", " << int(color.b) << ", " << int(color.a) << ")";
}
}  // namespace engine

namespace {

constexpr Color32 Background{10, 20, 30, 255};
constexpr Color32 Red{255, 0, 0, 255};
constexpr Color32 Green{0, 255, 0, 255};
constexpr Color32 Blue{0, 0, 255, 255};
constexpr Color32 White{255, 255, 255, 255};
constexpr Color32 Yellow{255, 235, 4, 255};  // the engine's warm yellow

std::string OutputPath(const std::string& file) {
    const char* buildDir = std::getenv("QUORVANE_BUILD_DIR");
    const auto folder =
        (buildDir ? std::filesystem::path(buildDir) : std::filesystem::temp_directory_path()) / "test-output";
    std::filesystem::create_directories(folder);
    return (folder / file).string();
}

class UiOffscreenTest : public ::testing::Test {
protected:
    // The screen size comes first, then the renderer, then UiRenderer on the same world.
    // GoogleTest skips the test body after a fatal failure here, so a running test can rely on
    // renderer and canvasObject.
    void SetUp() override {
        world.Service<engine::input::Input>().SetScreenSize(640, 360);
        engine::RendererOptions options;
        options.width = 640;
        options.height = 360;
        options.isOffscreen = true;
        renderer = engine::Renderer::Open(world, options);
        ASSERT_NE(renderer, nullptr);
        renderer->clearColor = Background.ToColor();
        ASSERT_TRUE(UiRenderer::Attach(world));
        canvasObject = &world.CreateObject("Canvas");
        canvasObject->Add<Canvas>().isPixelPerfect = true;
        canvasObject->Add<CanvasScaler>();
        EventSystem::For(world).isReadingInput = false;
    }

    // A rect whose top-left corner is at target pixel (x, y) at scale 1.
    Object& Box(const std::string& name, float x, float y, float width, float height, Object* parent = nullptr) {
        Object& object = world.CreateObject(name, parent ? parent : canvasObject);
        RectOf(object).Place({0.0f, 1.0f}, {x, -y}, {width, height});
        return object;
    }

    Image& Filled(const std::string& name, float x, float y, float width, float height, Color color,
                  Object* parent = nullptr) {
        auto& image = Box(name, x, y, width, height, parent).Add<Image>();
        image.color = color;
        return image;
    }

    Text& Label(const std::string& name, float x, float y, float width, float height, const std::string& content,
                std::string_view font, int size, Object* parent = nullptr) {
        auto& text = Box(name, x, y, width, height, parent).Add<Text>();
        text.text = content;
        text.SetFontName(font);
        text.fontSize = size;
        text.raycastTarget = false;
        return text;
    }

    [[nodiscard]] Color32 At(int x, int y) const { return renderer->ReadPixel(x, y); }

    engine::World world;
    engine::Renderer* renderer = nullptr;
    Object* canvasObject = nullptr;
};

}  // namespace

TEST_F(UiOffscreenTest, SampleCanvasWithEveryWidget) {
    const std::map<char, Color32> palette{{'r', Red}, {'g', Green}, {'b', Blue}, {'w', White}};
    // A 6 × 6 panel with a red outer ring, a green ring inside it and a 2 × 2 blue centre. The
    // border of 2 on every side keeps both rings one pixel thick when sliced, while the blue
    // centre stretches.
    auto panelSprite = engine::SpriteFromRows({"rrrrrr", "rggggr", "rgbbgr", "rgbbgr", "rggggr", "rrrrrr"}, palette,
                                              "ui_panel", 32.0f, {0.5f, 0.5f}, {2, 2, 2, 2});

    // Images: plain, sliced, half filled, radial quarter, raw.
    Filled("Plain", 10, 10, 20, 20, Color::Red);
    Image& sliced = Filled("Sliced", 40, 10, 60, 30, Color::White);
    sliced.sprite = panelSprite;
    sliced.type = Image::Type::Sliced;
    // No fill method or origin is set: the checks rely on the defaults filling from left to right,
    // here 20 of 40 pixels.
    Image& bar = Filled("Bar", 110, 10, 40, 10, Color::Blue);
    bar.type = Image::Type::Filled;
    bar.fillAmount = 0.5f;
    Image& radial = Filled("Radial", 160, 10, 40, 40, Color::Green);
    radial.sprite = engine::SpriteFromTexture(engine::Texture::Filled(4, 4, White), "white");
    radial.type = Image::Type::Filled;
    radial.fillMethod = Image::FillMethod::Radial360;
    radial.fillAmount = 0.25f;
    auto& raw = Box("Raw", 210, 10, 20, 20).Add<RawImage>();
    // Texels run row by row from the top left: red ends up in the top left corner and white in the
    // bottom right, as the checks at (210, 10) and (229, 29) expect.
    raw.texture = engine::Texture::FromPixels(2, 2, {Red, Green, Blue, White});

    // Text in the three sizes and rich text.
    Label("Small", 10, 60, 200, 10, "I regular 8 \u00C4\u00E9\u00DF \u2026", engine::text::FontLibrary::Regular8, 8);
    Label("Bold", 10, 72, 200, 10, "Bold 8 \u25CF", engine::text::FontLibrary::Bold8, 8);
    Label("Title", 10, 84, 300, 18, "Heading 16 \u2013 title", engine::text::FontLibrary::Heading16, 16);
    Text& rich =
        Label("Rich", 10, 106, 300, 10, "<color=#ffff00>I</color> <b>bold</b> <u>link</u> <color=red>red</color>",
              engine::text::FontLibrary::Regular8, 8);
    rich.hasOutline = true;
    Label("Large", 330, 60, 300, 26, "I 24", engine::text::FontLibrary::Regular8, 24);
    // Cyrillic and Chinese characters asked of the regular face. No pixel of this label is
    // checked; it shows only in the saved picture.
    Label("Fallback", 330, 90, 300, 18, "\u0416\u0443\u043A \u4E2D", engine::text::FontLibrary::Regular8, 16);

    // Controls.
    Image& buttonImage = Filled("Button", 10, 130, 80, 20, Color::White);
    buttonImage.sprite = panelSprite;
    buttonImage.type = Image::Type::Sliced;
    buttonImage.GetObject().Add<Button>();
    Label("Caption", 0, 6, 80, 10, "PLAY", engine::text::FontLibrary::Bold8, 8, &buttonImage.GetObject())
        .horizontalAlignment = engine::text::HorizontalAlignment::Center;

    Image& toggleBack = Filled("Toggle", 100, 130, 16, 16, Color::Gray);
    auto& toggle = toggleBack.GetObject().Add<Toggle>();
    // The toggle's state is left as created, so the green pixel expected at (108, 138) also pins
    // that a new toggle is on. The mark covers x 104 to 111 and y 134 to 141.
    toggle.graphic = &Filled("Check", 4, 4, 8, 8, Color::Green, &toggleBack.GetObject());

    Image& sliderBack = Filled("Slider", 130, 134, 100, 8, Color::Black);
    auto& slider = sliderBack.GetObject().Add<Slider>();
    // Stretch replaces the size of zero; the slider then drives this rect, and 0.3 of 100 pixels
    // fills x 130 to 159.
    Image& fill = Filled("Fill", 0, 0, 0, 0, Color::Yellow, &sliderBack.GetObject());
    RectOf(fill.GetObject()).Stretch();
    slider.fillRect = &RectOf(fill.GetObject());
    slider.SetValueWithoutNotify(0.3f);

    Image& fieldBack = Filled("Field", 240, 130, 120, 16, Color{0.2f, 0.2f, 0.2f, 1.0f});
    auto& field = fieldBack.GetObject().Add<InputField>();
    Text& fieldText = Label("Text", 4, 4, 112, 10, "", engine::text::FontLibrary::Regular8, 8, &fieldBack.GetObject());
    fieldText.enableWordWrapping = false;
    field.textComponent = &fieldText;
    // Changes what is shown, not what is entered: six letters become six asterisks in
    // DisplayedText.
    field.contentType = InputField::ContentType::Password;
    field.SetText("secret");

    // A clipped, scrolled list laid out by a vertical group, and a half-transparent group.
    Image& view = Filled("Scroll", 10, 160, 100, 40, Color::Black);
    view.GetObject().Add<RectMask>();
    auto& scroll = view.GetObject().Add<ScrollRect>();
    Object& content = Box("Content", 0, 0, 100, 0, &view.GetObject());
    auto& column = content.Add<VerticalLayoutGroup>();
    column.spacing = 2.0f;
    column.childForceExpandHeight = false;
    for (int row = 0; row < 6; ++row) {
        Image& item =
            Filled("Row" + std::to_string(row), 0, 0, 100, 18, row % 2 ? Color::Blue : Color::Green, &content);
        item.GetObject().Add<engine::ui::LayoutElement>().preferredHeight = 18.0f;
    }
    // Six rows of 18 with five gaps of 2 make 118, taller than the viewport's 40. Row 0 covers y
    // 160 to 177, the gap 178 and 179, row 1 180 to 197. Row 2 starts at 200, where the viewport
    // ends, so without the mask its green would show at (50, 201).
    RectOf(content).SetSizeDelta({100.0f, 6 * 18.0f + 5 * 2.0f});
    scroll.content = &RectOf(content);

    Image& faded = Filled("Faded", 130, 160, 30, 30, Color::White);
    // White at half opacity over the background's red of 10 comes to about 132, inside the range
    // of 100 to 160 accepted below.
    faded.GetObject().Add<CanvasGroup>().alpha = 0.5f;

    // A second canvas drawn above the first where they overlap.
    Object& popupObject = world.CreateObject("Popup");
    // This canvas has no scaler, yet at this screen size its units are pixels too: the panel
    // covers 20 to 29 both ways, the lower right quarter of Plain.
    popupObject.Add<Canvas>().sortingOrder = 10;
    Object& popup = world.CreateObject("PopupPanel", &popupObject);
    RectOf(popup).Place({0.0f, 1.0f}, {20.0f, -20.0f}, {10.0f, 10.0f});
    popup.Add<Image>().color = Color::Yellow;

    // A world-space health bar under the main camera (32 pixels a unit, origin at the centre).
    Object& cameraObject = world.CreateObject("Main Camera");
    cameraObject.SetTag("MainCamera");
    cameraObject.SetPosition({0.0f, 0.0f, -10.0f});
    auto& camera = cameraObject.Add<engine::Camera>();
    // Matches the renderer's clear colour, so that pixels nothing covers still equal Background
    // once a camera is in the scene.
    camera.backgroundColor = Background.ToColor();
    Object& healthBar = world.CreateObject("HealthBar");
    auto& barCanvas = healthBar.Add<Canvas>();
    barCanvas.renderMode = RenderMode::WorldSpace;
    barCanvas.SetWorldCamera(camera);
    healthBar.SetPosition({5.0f, -3.0f, 0.0f});
    // Cancels the 32 pixels a unit, so the size of 24 × 4 counts in pixels. The position (5, -3)
    // lies 160 pixels right of the screen centre and 96 below it, so the bar covers x 468 to 491
    // and y 274 to 277.
    healthBar.SetLocalScale({1.0f / 32.0f, 1.0f / 32.0f, 1.0f});
    RectOf(healthBar).SetSizeDelta({24.0f, 4.0f});
    healthBar.Add<Image>().color = Color::Red;

    world.Step(1.0 / 60.0);
    world.Step(1.0 / 60.0);
    const std::string path = OutputPath("ui_sample.png");
    ASSERT_TRUE(renderer->SaveScreenshot(path));
    engine::log::Info("ui-test", "sample canvas saved to {}", path);

    EXPECT_EQ(At(10, 10), Red);
    EXPECT_EQ(At(15, 15), Red);
    EXPECT_EQ(At(29, 19), Red);
    EXPECT_EQ(At(30, 30), Background);
    EXPECT_EQ(At(25, 25), Yellow);  // the popup canvas sorts above
    // Nine-slice with a 2-pixel border: corners as drawn (red edge, green ring), blue centre stretched.
    EXPECT_EQ(At(40, 10), Red);
    EXPECT_EQ(At(41, 11), Green);
    EXPECT_EQ(At(42, 12), Blue);
    EXPECT_EQ(At(40, 25), Red);
    EXPECT_EQ(At(41, 25), Green);
    // The last column and row of the 60 × 30 image, 40 + 59 and 10 + 29: the far border is 2
    // pixels thick as well.
    EXPECT_EQ(At(99, 39), Red);
    EXPECT_EQ(At(98, 38), Green);
    EXPECT_EQ(At(70, 25), Blue);
    // Horizontal fill at one half.
    EXPECT_EQ(At(110, 15), Blue);
    EXPECT_EQ(At(129, 15), Blue);
    EXPECT_EQ(At(131, 15), Background);
    // Radial quarter from the bottom, clockwise: the lower-left quadrant only.
    EXPECT_EQ(At(170, 45), Green);
    // The rect's centre is (180, 30), so this point lies in the upper right quadrant.
    EXPECT_EQ(At(190, 20), Background);
    EXPECT_EQ(At(210, 10), Red);
    EXPECT_EQ(At(229, 29), White);
    // "I" of the small text: its 3-pixel top bar at (10..12, 60), its stem at x = 11.
    EXPECT_EQ(At(10, 60), White);
    EXPECT_EQ(At(12, 60), White);
    EXPECT_EQ(At(11, 63), White);
    EXPECT_EQ(At(10, 63), Background);
    // The same "I" at 24 pixels: every pixel a 3 × 3 block.
    EXPECT_EQ(At(330, 60), White);
    // The bar is now nine columns by three rows, so 330 + 8 and 60 + 2 is its last pixel; the stem
    // takes columns 333 to 335.
    EXPECT_EQ(At(338, 62), White);
    EXPECT_EQ(At(333, 69), White);
    EXPECT_EQ(At(332, 69), Background);
    // Rich text: a yellow "I" with a black outline.
    EXPECT_EQ(At(11, 109), (Color32{255, 255, 0, 255}));
    // The plain letter is blank at the matching place, (10, 63); here the outline fills it.
    EXPECT_EQ(At(10, 109), (Color32{0, 0, 0, 255}));
    // Slider fill at 30 %, the toggle's check mark, the list clipped at the viewport's bottom.
    EXPECT_EQ(At(131, 137), Yellow);
    EXPECT_EQ(At(165, 137), (Color32{0, 0, 0, 255}));
    EXPECT_EQ(At(108, 138), Green);
    EXPECT_EQ(At(50, 170), Green);
    EXPECT_EQ(At(50, 179), (Color32{0, 0, 0, 255}));  // the spacing shows the viewport
    EXPECT_EQ(At(50, 185), Blue);
    EXPECT_EQ(At(50, 201), Background);
    const Color32 half = At(140, 170);
    EXPECT_GT(half.r, 100);
    EXPECT_LT(half.r, 160);
    EXPECT_EQ(field.DisplayedText(), "******");
    EXPECT_EQ(At(320 + 160 - 12, 180 + 96 - 2), Red);
    EXPECT_EQ(At(320 + 160 + 11, 180 + 96 + 1), Red);
    EXPECT_EQ(At(320 + 160 + 12, 180 + 96), Background);
}

TEST_F(UiOffscreenTest, AHorizontalFillDrawsWholeTexelsAndStretchesOnlyTheOneItCuts) {
    // Each bar is 40 pixels wide: a one-texel sprite fills any part of it; a four-texel sprite keeps
    // its texels 10 pixels wide and stretches only the cut one over what the fill leaves of it.
    const std::map<char, Color32> palette{{'r', Red}, {'g', Green}, {'b', Blue}, {'w', White}, {'.', Background}};
    const auto run = [](char colour, int length) { return std::string(static_cast<std::size_t>(length), colour); };
    const engine::SpritePtr oneTexel = engine::SpriteFromRows({"b"}, palette, "one_texel");
    const engine::SpritePtr fourTexels = engine::SpriteFromRows({"rgbw"}, palette, "four_texels");
    struct Case {
        const char* name;
        engine::SpritePtr sprite;
        float amount;
        Image::FillOrigin origin;
        std::string columns;
    };
    // The expected strings hold 40 characters, one per pixel from left to right. At 60 % the fill
    // is 24 pixels: two whole texels of 10 and 4 pixels of the third. From the right, the same cut
    // falls on the second texel, green.
    const std::vector<Case> cases{
        {"one texel, 30 % from the left", oneTexel, 0.3f, Image::FillOrigin::Left, run('b', 12) + run('.', 28)},
        {"one texel, 30 % from the right", oneTexel, 0.3f, Image::FillOrigin::Right, run('.', 28) + run('b', 12)},
        {"one texel, 80 %", oneTexel, 0.8f, Image::FillOrigin::Left, run('b', 32) + run('.', 8)},
        {"no sprite, 25 %", nullptr, 0.25f, Image::FillOrigin::Left, run('b', 10) + run('.', 30)},
        {"four texels, 60 % from the left", fourTexels, 0.6f, Image::FillOrigin::Left,
         run('r', 10) + run('g', 10) + run('b', 4) + run('.', 16)},
        {"four texels, 60 % from the right", fourTexels, 0.6f, Image::FillOrigin::Right,
         run('.', 16) + run('g', 4) + run('b', 10) + run('w', 10)},
        {"four texels, 5 %", fourTexels, 0.05f, Image::FillOrigin::Left, run('r', 2) + run('.', 38)},
        {"four texels, exactly half", fourTexels, 0.5f, Image::FillOrigin::Left,
         run('r', 10) + run('g', 10) + run('.', 20)},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // A white image shows the texels in their own colours; without a sprite the image colour
        // is all there is, so that bar is blue. Bars are 4 high and start 8 apart, which keeps
        // background between them.
        Image& bar = Filled(cases[i].name, 10, 10 + 8 * static_cast<float>(i), 40, 4,
                            cases[i].sprite ? Color::White : Color::Blue);
        bar.sprite = cases[i].sprite;
        bar.type = Image::Type::Filled;
        bar.fillAmount = cases[i].amount;
        bar.fillOrigin = static_cast<int>(cases[i].origin);
    }
    world.Step(1.0 / 60.0);
    ASSERT_TRUE(renderer->SaveScreenshot(OutputPath("ui_horizontal_fills.png")));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::string drawn;
        for (int x = 10; x < 50; ++x) {
            const Color32 pixel = At(x, 12 + 8 * static_cast<int>(i));
            char name = '?';
            // Maps the colour back to its letter; the palette's colours differ, so at most one
            // matches. No match leaves a ?, and a failure then prints the whole bar as readable
            // text.
            for (const auto& [letter, colour] : palette) name = colour == pixel ? letter : name;
            drawn += name;
        }
        EXPECT_EQ(drawn, cases[i].columns) << cases[i].name;
    }
}
