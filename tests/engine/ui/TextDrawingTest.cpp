/*
 * Renders text offscreen at several screen sizes and judges the result from the pixels themselves,
 * with no stored reference images. The fixture opens a renderer and a scaled canvas for the screen
 * under test; a test places labels, draws, and turns a label's rect into a pixel box with
 * PixelsOf. InkMask reads that box back and reduces it to shape measures, which are compared with
 * the measures ShapeOf takes from the font's own bitmap or with positions worked out from the
 * layout. Drawing has to come before a mask is built, because the mask copies its pixels once.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/strings/Utf8.hpp"
#include "engine/text/Font.hpp"
#include "engine/text/FontLibrary.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

using engine::Color;
using engine::Color32;
using engine::Object;
using engine::Vec2;
using engine::text::FontLibrary;
using namespace engine::ui;

namespace {

constexpr Color32 Background{10, 20, 30, 255};
constexpr Color32 FieldColor{60, 50, 40, 255};

// Uses the build directory from the environment when it is set and the system's temporary folder
// otherwise. An existing output folder is no error, so repeated runs reuse it.
std::string OutputPath(const std::string& file) {
    const char* buildDir = std::getenv("QUORVANE_BUILD_DIR");
    const auto folder =
        (buildDir ? std::filesystem::path(buildDir) : std::filesystem::temp_directory_path()) / "test-output";
    std::filesystem::create_directories(folder);
    return (folder / file).string();
}

struct Screen {
    int width;
    int height;
};

// Serves as part of a file name and as a test name suffix; the latter may hold only letters,
// digits and underscores, which the x between the sizes respects.
std::string Describe(const Screen& screen) {
    return std::to_string(screen.width) + "x" + std::to_string(screen.height);
}

/// Target pixels, y down: left and top inclusive, right and bottom exclusive.
struct PixelBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

/// One pixel more on every side: edges may round either way.
PixelBox Grown(const PixelBox& box) { return {box.left - 1, box.top - 1, box.right + 1, box.bottom + 1}; }

/// Ink of one rendered area: which pixels differ from the colour behind the text.
class InkMask {
public:
    // Pixels are stored row by row from the top left, and At relies on this order for its index.
    // In a box 10 wide that starts at (5, 3), pixel (7, 4) is entry 10 + 2 = 12.
    InkMask(const engine::Renderer& renderer, const PixelBox& box, Color32 behind) : area(box) {
        for (int y = box.top; y < box.bottom; ++y) {
            for (int x = box.left; x < box.right; ++x) ink.push_back(!(renderer.ReadPixel(x, y) == behind));
        }
    }

    // Anything outside the box counts as blank. The run and letter scans rely on this when they
    // look one column past an edge.
    [[nodiscard]] bool At(int x, int y) const {
        if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) return false;
        return ink[static_cast<std::size_t>((y - area.top) * (area.right - area.left) + (x - area.left))];
    }
    [[nodiscard]] bool RowHasInk(int y) const {
        for (int x = area.left; x < area.right; ++x) {
            if (At(x, y)) return true;
        }
        return false;
    }
    // Counts the pixels that start a run: inked, with a blank to their left. A row ##.#.## gives
    // 3.
    [[nodiscard]] int RunsInRow(int y) const {
        int runs = 0;
        for (int x = area.left; x < area.right; ++x) runs += At(x, y) && !At(x - 1, y);
        return runs;
    }
    /// Groups of inked rows parted by blank rows.
    [[nodiscard]] int Bands() const {
        int bands = 0;
        for (int y = area.top; y < area.bottom; ++y) bands += RowHasInk(y) && (y == area.top || !RowHasInk(y - 1));
        return bands;
    }
    [[nodiscard]] int MostRuns() const {
        int most = 0;
        for (int y = area.top; y < area.bottom; ++y) most = std::max(most, RunsInRow(y));
        return most;
    }
    // The distance from the first inked row to the last, blank rows between them included: ink in
    // rows 12 and 15 gives 4. Without ink the start values leave bottom - top at or below zero,
    // and the result is 0.
    [[nodiscard]] int InkHeight() const {
        int top = area.bottom;
        int bottom = area.top;
        for (int y = area.top; y < area.bottom; ++y) {
            if (!RowHasInk(y)) continue;
            top = std::min(top, y);
            bottom = y + 1;
        }
        return std::max(0, bottom - top);
    }
    [[nodiscard]] bool HasInkOutside(const PixelBox& inner) const {
        for (int y = area.top; y < area.bottom; ++y) {
            for (int x = area.left; x < area.right; ++x) {
                const bool isInside = x >= inner.left && x < inner.right && y >= inner.top && y < inner.bottom;
                if (At(x, y) && !isInside) return true;
            }
        }
        return false;
    }
    /// Each letter's ink, letters parted by blank columns, as rows of '#' and '.'.
    [[nodiscard]] std::vector<std::string> Letters() const {
        std::vector<std::string> letters;
        std::string letter;
        // Runs one column past the box: that column reads as blank and closes a letter which
        // touches the right edge.
        for (int x = area.left; x <= area.right; ++x) {
            std::string column;
            for (int y = area.top; y < area.bottom; ++y) column += At(x, y) ? '#' : '.';
            if (column.find('#') != std::string::npos) {
                // Columns span the full height of the box, so two letters match only if their
                // vertical position agrees too.
                letter += column + "|";
            } else if (!letter.empty()) {
                letters.push_back(letter);
                letter.clear();
            }
        }
        return letters;
    }
    /// The longest vertical run of ink in one column.
    [[nodiscard]] int TallestColumn(int fromX, int toX) const {
        int tallest = 0;
        for (int x = fromX; x < toX; ++x) {
            int run = 0;
            for (int y = area.top; y < area.bottom; ++y) {
                // A blank pixel resets the run, so the dot and the stem of an i do not add up.
                run = At(x, y) ? run + 1 : 0;
                tallest = std::max(tallest, run);
            }
        }
        return tallest;
    }

private:
    PixelBox area;
    std::vector<bool> ink;
};

/// The same shape measures of a glyph as drawn in the font.
struct GlyphShape {
    int bands = 0;
    int mostRuns = 0;
    int inkRows = 0;
};

// Measures the unscaled bitmap the way InkMask measures the screen, with any coverage above zero
// as ink. Ink in row 1 and in rows 3 to 5 gives 2 bands and 5 ink rows. A glyph without ink keeps
// firstInk at -1 and reports 0 rows.
GlyphShape ShapeOf(const engine::text::Glyph& glyph) {
    GlyphShape shape;
    int firstInk = -1;
    int lastInk = -1;
    bool wasInk = false;
    for (int y = 0; y < glyph.height; ++y) {
        int runs = 0;
        for (int x = 0; x < glyph.width; ++x) runs += glyph.At(x, y) > 0 && (x == 0 || glyph.At(x - 1, y) == 0);
        const bool isInk = runs > 0;
        shape.bands += isInk && !wasInk;
        shape.mostRuns = std::max(shape.mostRuns, runs);
        if (isInk && firstInk < 0) firstInk = y;
        if (isInk) lastInk = y;
        wasInk = isInk;
    }
    shape.inkRows = firstInk < 0 ? 0 : lastInk - firstInk + 1;
    return shape;
}

class TextOnScreen : public ::testing::TestWithParam<Screen> {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use renderer and
    // canvas without checking them for null.
    void SetUp() override {
        const Screen screen = GetParam();
        world.Service<engine::input::Input>().SetScreenSize(screen.width, screen.height);
        renderer = engine::Renderer::Open(world, {.width = screen.width, .height = screen.height, .isOffscreen = true});
        ASSERT_NE(renderer, nullptr);
        renderer->clearColor = Background.ToColor();
        canvasObject = &world.CreateObject("Canvas");
        canvas = &canvasObject->Add<Canvas>();
        canvas->isPixelPerfect = true;
        canvasObject->Add<CanvasScaler>();  // 640 × 360, matching the width
        EventSystem::For(world).isReadingInput = false;
    }

    // Takes x and y from the top left of the parent, y down, in canvas units; negating y turns it
    // into an offset from the top-left anchor with y up. A null parent means the canvas.
    Object& Box(const std::string& name, float x, float y, float width, float height, Object* parent = nullptr) {
        Object& object = world.CreateObject(name, parent ? parent : canvasObject);
        RectOf(object).Place({0.0f, 1.0f}, {x, -y}, {width, height});
        return object;
    }

    Text& Label(Object& object, const std::string& content, std::string_view font) {
        auto& text = object.Add<Text>();
        text.text = content;
        // EXPECT, not ASSERT: a fatal assertion returns without a value and so cannot stand in a
        // function that returns a reference.
        EXPECT_TRUE(text.SetFontName(font));
        text.fontSize = text.ResolvedFont().NativeSize();
        text.enableWordWrapping = false;
        text.raycastTarget = false;
        return text;
    }

    // World corners have y up and the box has y down, so the highest corner becomes the top. At
    // 1280 × 720, a 14-unit box at (6, 6) spans x 12 to 40 and y 680 to 708, which gives {12, 12,
    // 40, 40}. At fractional scales the edges round to the nearest pixel.
    [[nodiscard]] PixelBox PixelsOf(const RectTransform& rect) const {
        const auto corners = rect.WorldCorners();
        float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
        for (const Vec2 corner : corners) {
            minX = std::min(minX, corner.x);
            maxX = std::max(maxX, corner.x);
            minY = std::min(minY, corner.y);
            maxY = std::max(maxY, corner.y);
        }
        const float height = static_cast<float>(GetParam().height);
        return {static_cast<int>(std::lround(minX)), static_cast<int>(std::lround(height - maxY)),
                static_cast<int>(std::lround(maxX)), static_cast<int>(std::lround(height - minY))};
    }

    void Draw(int frames = 2) {
        for (int i = 0; i < frames; ++i) world.Step(0.02);
    }

    std::string Save(const std::string& name) {
        const std::string path = OutputPath(name + "_" + Describe(GetParam()) + ".png");
        EXPECT_TRUE(renderer->SaveScreenshot(path));
        return path;
    }

    [[nodiscard]] float Scale() const { return canvas->ScaleFactor(); }

    engine::World world;
    engine::Renderer* renderer = nullptr;
    Object* canvasObject = nullptr;
    Canvas* canvas = nullptr;
};

}  // namespace

TEST_P(TextOnScreen, GlyphTableKeepsItsGapsInEveryFaceAtTheCanvasScale) {
    const std::u32string table = U"mw\u2026\u00EB\u00F6\u00DF\u00C4\u00E9\u00FCMg%";
    const std::string_view faces[] = {FontLibrary::Regular8, FontLibrary::Bold8, FontLibrary::Heading16,
                                      FontLibrary::Bold16};
    struct Cell {
        Text* text;
        char32_t codePoint;
    };
    std::vector<Cell> cells;
    std::vector<Text*> paragraphs;
    float y = 6.0f;
    for (const std::string_view face : faces) {
        const bool isLarge = face == FontLibrary::Heading16 || face == FontLibrary::Bold16;
        // The twelve large cells end at 6 + 12 × 26 = 318, clear of the line samples at 340; the
        // small ones end at 174, which leaves room for the repeats at 190.
        const float cell = isLarge ? 26.0f : 14.0f;
        for (std::size_t i = 0; i < table.size(); ++i) {
            Object& box = Box("Cell", 6.0f + static_cast<float>(i) * cell, y, cell, cell);
            Text& text = Label(box, engine::strings::EncodeUtf8(std::u32string(1, table[i])), face);
            text.horizontalAlignment = engine::text::HorizontalAlignment::Center;
            text.verticalAlignment = engine::text::VerticalAlignment::Middle;
            cells.push_back({&text, table[i]});
        }
        Object& box = Box("Lines", 340.0f, y - 4.0f, 200.0f, isLarge ? 64.0f : 34.0f);
        paragraphs.push_back(&Label(box, "Hg Wiese\nTypo gyp\nTHE END", face));
        y += isLarge ? 70.0f : 40.0f;
    }
    // Beside the small rows and below the large ones, inside the shortest canvas (288 units at 3.75).
    std::vector<Text*> repeats;
    // The rows advance by 40, 40, 70 and 70 from 6, so the large repeats start at 226 and the
    // second one ends at 250 + 20 = 270, inside the 288 units.
    float repeatY = y;
    for (std::size_t i = 0; i < std::size(faces); ++i) {
        const bool isLarge = i >= 2;
        const Vec2 at = isLarge ? Vec2{6.0f, repeatY} : Vec2{190.0f, 6.0f + 40.0f * static_cast<float>(i)};
        repeats.push_back(&Label(Box("Repeat", at.x, at.y, 140.0f, isLarge ? 20.0f : 10.0f), "mmmmmmmmm", faces[i]));
        if (isLarge) repeatY += 24.0f;
    }
    Draw();
    Save("glyph_table");
    const FontLibrary& library = world.Service<FontLibrary>();

    for (const Cell& cell : cells) {
        const Text& text = *cell.text;
        SCOPED_TRACE(text.ResolvedFont().Name() + " U+" + std::to_string(static_cast<int>(cell.codePoint)));
        // The regular drawing at the face's size: what every face must keep apart.
        const GlyphShape drawn = ShapeOf(library.Default().GlyphFor(cell.codePoint, text.fontSize));
        // The glyph has to fit its cell whole, because ink beyond the box is not read. For a
        // drawing 7 rows high at scale 1.5625, the height check below expects 10.94 and accepts 10
        // or 11.
        const InkMask ink(*renderer, PixelsOf(text.Rect()), Background);
        EXPECT_EQ(ink.Bands(), drawn.bands);        // marks stand apart from their letters
        EXPECT_EQ(ink.MostRuns(), drawn.mostRuns);  // no two strokes of a row run together
        // Drawn at the canvas scale, not at one pixel per drawn pixel.
        EXPECT_NEAR(ink.InkHeight(), static_cast<float>(drawn.inkRows) * Scale(), 1.0f);
    }
    for (const Text* text : paragraphs) {
        SCOPED_TRACE(text->ResolvedFont().Name());
        // The capital that starts each line has a full-height stem, which bridges the gap under
        // the dot of an i; only the space between lines parts the bands.
        const InkMask ink(*renderer, PixelsOf(text->Rect()), Background);
        EXPECT_EQ(ink.Bands(), 3);  // three lines with blank rows between them
        EXPECT_EQ(text->Layout().lines.size(), 3u);
        EXPECT_LE(text->Layout().bounds.height, text->Rect().Size().y);
    }
    for (const Text* text : repeats) {
        SCOPED_TRACE(text->ResolvedFont().Name());
        // At a fractional scale too, a letter looks the same wherever it stands.
        const std::vector<std::string> letters = InkMask(*renderer, PixelsOf(text->Rect()), Background).Letters();
        ASSERT_EQ(letters.size(), 9u);
        for (const std::string& letter : letters) EXPECT_EQ(letter, letters.front());
    }
}

TEST_P(TextOnScreen, LongTypedNameStaysInsideItsFieldWithTheCaretVisible) {
    Object& fieldObject = Box("Field", 100.0f, 100.0f, 120.0f, 20.0f);
    fieldObject.Add<Image>().color = FieldColor.ToColor();
    auto& field = fieldObject.Add<InputField>();
    field.colors.selectedColor = Color::White;  // no tint: one colour behind the text
    Object& textObject = world.CreateObject("Text", &fieldObject);
    // Margins of 6 on both sides leave 108 of the field's 120 units for the text.
    RectOf(textObject).Stretch({6.0f, 0.0f}, {-6.0f, 0.0f});
    Text& shown = Label(textObject, "", FontLibrary::Regular8);
    shown.verticalAlignment = engine::text::VerticalAlignment::Middle;
    field.textComponent = shown;
    EventSystem::For(world).SetSelectedGameObject(&fieldObject);
    ASSERT_TRUE(field.IsFocused());

    // ASCII only, so name.size() equals the number of caret steps in the loops below, 35.
    const std::string name = "Wilhelmina Wolkenstein-Wurmberg WWW";
    field.SendText(name);
    Draw();
    const std::string end = Save("field_long_name_end");
    const PixelBox fieldBox = PixelsOf(RectOf(fieldObject));
    const PixelBox textBox = PixelsOf(RectOf(textObject));
    const PixelBox around{fieldBox.left - 40, fieldBox.top - 10, fieldBox.right + 80, fieldBox.bottom + 10};
    // The caret is the one mark taller than a letter (7 drawn rows).
    const int caretHeight = static_cast<int>(7.0f * Scale()) + 2;
    const PixelBox fieldEdge = Grown(fieldBox);
    const PixelBox textEdge = Grown(textBox);
    {
        SCOPED_TRACE(end);
        // Around the field only the field and its text: nothing of the name runs out of it.
        const InkMask outside(*renderer, around, Background);
        EXPECT_FALSE(outside.HasInkOutside(fieldEdge));
        const InkMask inside(*renderer, fieldBox, FieldColor);
        EXPECT_FALSE(inside.HasInkOutside(textEdge));
        // The caret stands at the right end, inside the text's rect.
        const int rightQuarter = textBox.right - (textBox.right - textBox.left) / 4;
        // At scale 2 the text spans x 212 to 428, so this searches from 374 on for a vertical run
        // of 16 pixels; a letter is 14 high there.
        EXPECT_GE(inside.TallestColumn(rightQuarter, textBox.right), caretHeight);
        EXPECT_GT(shown.horizontalScroll, 0.0f);
        const float caretX = shown.CaretOffset(field.CaretPosition()) - shown.horizontalScroll;
        EXPECT_GE(caretX, 0.0f);
        EXPECT_LE(caretX + Text::CaretWidth, shown.Rect().Size().x);
    }

    // Back to the start: the view follows the caret and shows the first letter at the left edge.
    for (std::size_t i = 0; i < name.size(); ++i) field.SendKey(engine::input::KeyCode::LeftArrow);
    Draw();
    const std::string start = Save("field_long_name_start");
    {
        SCOPED_TRACE(start);
        EXPECT_EQ(field.CaretPosition(), 0);
        EXPECT_FLOAT_EQ(shown.horizontalScroll, 0.0f);
        const InkMask inside(*renderer, fieldBox, FieldColor);
        EXPECT_FALSE(inside.HasInkOutside(textEdge));
        EXPECT_GE(inside.TallestColumn(textBox.left, textBox.left + 2), caretHeight);
    }

    // Shortened from the end, the text slides back so that no blank space is left behind it.
    for (std::size_t i = 0; i < name.size(); ++i) field.SendKey(engine::input::KeyCode::RightArrow);
    for (int i = 0; i < 20; ++i) field.SendKey(engine::input::KeyCode::Backspace);
    Draw();
    // The caret sits at the end of the remaining 15 characters, so its offset is the width of the
    // text. Text that fits together with its caret needs no scroll; longer text scrolls by just
    // the excess.
    const float textWidth = shown.CaretOffset(field.CaretPosition());
    EXPECT_FLOAT_EQ(shown.horizontalScroll, std::max(0.0f, textWidth + Text::CaretWidth - shown.Rect().Size().x));
}

// Against a width of 640 units these give scales of 2, 1.5625 and 3.75: one whole and two
// fractional, the last on a canvas only 288 units high.
INSTANTIATE_TEST_SUITE_P(Screens, TextOnScreen,
                         ::testing::Values(Screen{1280, 720}, Screen{1000, 562}, Screen{2400, 1080}),
                         [](const ::testing::TestParamInfo<Screen>& info) { return Describe(info.param); });
