// One client frame at 640×360 scaled ×2 (1280×720) in the software renderer: 2,000 world sprites
// over four sorting layers, a tenth of them inside sorting groups; then the same with a full
// screen-space canvas (a grid of framed panels with labels) drawn over them.
#include "engine/core/World.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SortingGroup.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/text/FontLibrary.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiRenderer.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <map>
#include <string>

namespace {

constexpr int SpriteCount = 2000;

// Draws one 16 by 16 blob from rows of palette letters. The outline and the eyes are fixed; body
// replaces the letter b, which is the one difference between the four sprites of the scene.
engine::SpritePtr MakeSprite(engine::Color32 body) {
    const std::map<char, engine::Color32> palette{{'o', {20, 12, 28, 255}}, {'b', body}, {'w', {255, 255, 255, 255}}};
    return engine::SpriteFromRows({"....oooooooo....", "..oobbbbbbbboo..", ".obbbbbbbbbbbbo.", ".obbwwbbbbwwbbo.",
                                   "obbbwwbbbbwwbbbo", "obbbbbbbbbbbbbbo", "obbbbbbbbbbbbbbo", "obbbbbbbbbbbbbbo",
                                   "obbbbbbbbbbbbbbo", "obbbbbbbbbbbbbbo", "obbbbboooobbbbbo", ".obbbbbbbbbbbbo.",
                                   ".obbbbbbbbbbbbo.", "..oobbbbbbbboo..", "....oooooooo....", "................"},
                                  palette, "blob");
}

// Builds the world that both benchmarks draw. The constructor does not stop when no renderer can
// be opened, so callers must test renderer for null before they use it.
class RenderScene {
public:
    RenderScene() {
        engine::RendererOptions options;
        options.width = 1280;
        options.height = 720;
        options.isOffscreen = true;
        renderer = engine::Renderer::Open(world, options);
        engine::Object& cameraObject = world.CreateObject("Main Camera");
        cameraObject.SetTag("MainCamera");
        cameraObject.SetPosition({0.0f, 0.0f, -10.0f});
        // 5.625 times the 16:9 aspect is 10, in line with the ±10 by ±5.6 area over which the
        // sprites are scattered.
        cameraObject.Add<engine::Camera>().orthographicSize = 5.625f;
        const std::array<engine::SpritePtr, 4> sprites{MakeSprite({200, 60, 60, 255}), MakeSprite({60, 200, 60, 255}),
                                                       MakeSprite({60, 60, 200, 255}), MakeSprite({220, 200, 40, 255})};
        engine::Object* group = nullptr;
        for (int i = 0; i < SpriteCount; ++i) {
            // Starts a new group at every 20th sprite, 100 in all. The even indices of each run of
            // 20 become its children and the odd ones get no parent, so each group holds ten
            // sprites. Index 0 creates the first group before any sprite needs it.
            if (i % 20 == 0) {
                group = &world.CreateObject("group");
                group->Add<engine::SortingGroup>().sortingLayer = engine::SortingLayer::World;
            }
            engine::Object& object = world.CreateObject("sprite", i % 2 == 0 ? group : nullptr);
            object.SetPosition({world.random.Range(-10.0f, 10.0f), world.random.Range(-5.6f, 5.6f), 0.0f});
            auto& sprite = object.Add<engine::SpriteRenderer>();
            sprite.sprite = sprites[static_cast<std::size_t>(i) % sprites.size()];
            // Layer and picture both follow i % 4, so each layer shows a single colour. Grouped
            // sprites have even indices and so carry layer 0 or 2.
            sprite.sortingLayer = i % 4;
            // Each layer has 500 sprites for about 200 order values, so ties are certain and the
            // sort has to deal with them.
            sprite.sortingOrder = world.random.RangeExclusive(-100, 100);
            sprite.isFlippedX = i % 3 == 0;
        }
    }

    engine::World world;
    engine::Renderer* renderer = nullptr;
};

void BM_RenderFrame2000Sprites(benchmark::State& state) {
    RenderScene scene;
    if (!scene.renderer) {
        // SkipWithError only marks the run as failed; the return is what keeps the loop from using
        // a null renderer.
        state.SkipWithError("no offscreen renderer");
        return;
    }
    for (auto _ : state) {
        scene.world.Step(1.0 / 60.0);
        // Reads the centre pixel of the finished picture and hands it to DoNotOptimize, so the
        // result counts as used.
        benchmark::DoNotOptimize(scene.renderer->ReadPixel(640, 360));
    }
    state.counters["sprites"] = SpriteCount;
    // kIsRate divides the frame count by the measured time, which turns it into frames per second.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderFrame2000Sprites)->Unit(benchmark::kMillisecond);

// 16 columns of 40 and 12 rows of 30 fill the 640x360 canvas exactly, with 192 panels.
constexpr int PanelColumns = 16;
constexpr int PanelRows = 12;

/// Fills the 640x360 reference canvas with framed panels, each with a label.
void AddFullCanvas(engine::World& world) {
    engine::ui::UiRenderer::Attach(world);
    engine::Object& canvasObject = world.CreateObject("Canvas");
    canvasObject.Add<engine::ui::Canvas>();
    canvasObject.Add<engine::ui::CanvasScaler>();
    const std::map<char, engine::Color32> palette{{'o', {20, 12, 28, 255}}, {'f', {90, 70, 50, 230}}};
    // The final argument gives a border of 2 on each side of a 6 by 6 picture, which leaves a 2 by
    // 2 middle for the Sliced image type to enlarge to panel size.
    const auto frame = engine::SpriteFromRows({"oooooo", "offffo", "offffo", "offffo", "offffo", "oooooo"}, palette,
                                              "panel", 32.0f, {0.5f, 0.5f}, {2, 2, 2, 2});
    for (int row = 0; row < PanelRows; ++row) {
        for (int column = 0; column < PanelColumns; ++column) {
            engine::Object& panel = world.CreateObject("panel", &canvasObject);
            // Anchored at the top left, so y goes negative on the way down. Cells are 40 by 30 and
            // panels 38 by 28, which leaves a gap of 2 between neighbours.
            engine::ui::RectOf(panel).Place({0.0f, 1.0f}, {column * 40.0f, -row * 30.0f}, {38.0f, 28.0f});
            auto& image = panel.Add<engine::ui::Image>();
            image.sprite = frame;
            image.type = engine::ui::Image::Type::Sliced;
            engine::Object& label = world.CreateObject("label", &panel);
            // The label is a child of its panel and is inset by 3 on each side, which leaves 32 by
            // 22 for the text.
            engine::ui::RectOf(label).Stretch({3.0f, 3.0f}, {-3.0f, -3.0f});
            auto& text = label.Add<engine::ui::Text>();
            // Numbers run along the rows: row 2, column 5 is 2 * 16 + 5 = "Slot 37". Different
            // texts keep the labels from all being the same string.
            text.text = "Slot " + std::to_string(row * PanelColumns + column);
            text.SetFontName(engine::text::FontLibrary::Regular8);
            text.fontSize = 8;
        }
    }
}

void BM_RenderFrame2000SpritesAndFullCanvas(benchmark::State& state) {
    RenderScene scene;
    if (!scene.renderer) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    // Added after the null check and before the loop, so building the canvas is not timed; the
    // loop matches the one above, and the gap between the two results is the cost of the canvas.
    AddFullCanvas(scene.world);
    for (auto _ : state) {
        scene.world.Step(1.0 / 60.0);
        benchmark::DoNotOptimize(scene.renderer->ReadPixel(640, 360));
    }
    state.counters["panels"] = PanelColumns * PanelRows;
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderFrame2000SpritesAndFullCanvas)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
