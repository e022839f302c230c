/*
 * Draws the tavern's fires from letter grids and places them as child objects of an area. Build is
 * the entry: it makes one hearth and any number of torches, each a glow driven by LightFlicker and
 * a flame driven by SpriteFlipbook. The sprites are made on first use, kept in function statics
 * and shared by every later fire. Build keeps no record of what it placed, so a second call on the
 * same area adds a second set.
 */
#include "game/visuals/TavernProps.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Texture.hpp"

#include "game/visuals/LightFlicker.hpp"
#include "game/visuals/SpriteFlipbook.hpp"

#include <array>
#include <map>
#include <string_view>

namespace game {
namespace {

using Rows = std::vector<std::string_view>;

// Each letter in the rows below needs an entry here; the dot around the torch shapes has none.
// Every colour is fully opaque, so soft edges come only from the glow sprites.
const std::map<char, engine::Color32> FirePalette{
    {'O', {30, 21, 18, 255}},   {'K', {22, 14, 12, 255}},   {'R', {210, 70, 40, 255}},  {'F', {242, 140, 50, 255}},
    {'Y', {252, 214, 96, 255}}, {'M', {122, 118, 126, 255}}, {'m', {78, 74, 84, 255}}, {'W', {140, 86, 44, 255}},
    {'w', {96, 58, 30, 255}},
};

// clang-format off
const std::array<Rows, 4> HearthRows{{
    {"KKKKKKKKKKKKKKKK", "KKKKKKRKKKKKKKKK", "KKKKKRFKKKRKKKKK", "KKKKRFFKKRFKKRKK", "KKKRFYFKRFFRKRFK",
     "KKRFYYFRFYYFRFFK", "KKRFYYYFFYYYFFRK", "KRFFYYYYYYYYFFRK", "KRFYYYYYYYYYYFRK"},
    {"KKKKKKKKKKKRKKKK", "KKKKKKKKKKRFKKKK", "KKKKRKKKKRFFKKKK", "KKKRFKKKRFYFKRKK", "KKRFFKKRFYFRKRFK",
     "KKRFYFRFYYFKRFFK", "KRFYYFFYYYYFRFRK", "KRFYYYYYYYYYFFRK", "KRFYYYYYYYYYYFRK"},
    {"KKKKKKKRKKKKKKKK", "KKKRKKRFKKKKKKKK", "KKRFKKRFKKKKRKKK", "KKRFKRFYFKKRFKKK", "KRFYFRFYFKRFFKKK",
     "KRFYYFYYFRFYFRKK", "KRFYYYYYYFYYFFRK", "KRFFYYYYYYYYYFRK", "KRFYYYYYYYYYYFRK"},
    {"KKKKKKKKKKKKKKKK", "KKKKKRKKKKKKRKKK", "KKKKRFKKKRKRFKKK", "KKKRFFKKRFKRFKKK", "KKRFYFKRFYFRFRKK",
     "KKRFYYFFYYFFYFRK", "KRFYYYYYYYYYYFRK", "KRFFYYYYYYYYFFRK", "KRFYYYYYYYYYYFRK"},
}};

// All four frames end in the same bottom row. With the pivot at the bottom, the flame stays seated
// in the cup while its tip moves.
const std::array<Rows, 4> TorchFlameRows{{
    {"...R..", "..RF..", "..RFR.", ".RFYFR", ".RFYFR", "RFYYYR", "RFYYFR", ".RFFR."},
    {"..R...", "..FR..", ".RFR..", ".RYFR.", "RFYFR.", "RFYYFR", "RFYYFR", ".RFFR."},
    {"......", "...R..", "..RFR.", ".RFYR.", ".RFYFR", "RFYYFR", "RFYYFR", ".RFFR."},
    {"..R.R.", "..RFR.", ".RFYR.", ".RFYFR", "RFYYFR", "RFYYYR", "RFYYFR", ".RFFR."},
}};

// An iron cup on a wooden handle, held to the wall by a bracket.
const Rows TorchRows{
    "..OOOO..", ".OmMMmO.", ".OMmmMO.", "..OMMO..", "..OWwO..", "..OWwO..",
    "OOOWwOOO", "OMmWwmMO", "OOOWwOOO", "..OWwO..", "..OwwO..", "...OO...",
};
// clang-format on

constexpr int TorchHeight = 12;
// HearthFlamesHeight in the header divides by a literal 32, so a change here has to be made there
// too.
constexpr float PixelsPerUnit = 32.0f;
// The flame stands in the cup: one pixel below the cup's rim.
constexpr float TorchFlameBase = (TorchHeight - 2) / PixelsPerUnit;

// The fire's own orders on the fireplace's layer: the glow over the stone, the flames above it.
constexpr int GlowOrder = 1;
// The torch bracket uses order 0 on the same layer, which puts it behind both its glow and its
// flame.
constexpr int FlameOrder = 2;
// LightFlicker takes this alpha as its upper limit: with its default share of 0.35, noise 1 brings
// 0.5 down to 0.325.
constexpr engine::Color HearthGlowColor{1.0f, 0.62f, 0.25f, 0.5f};
constexpr engine::Color TorchGlowColor{1.0f, 0.7f, 0.32f, 0.45f};

// Sprite names are the given name plus the frame's index, such as "hearth_fire0" to
// "hearth_fire3". FirePalette and the rows are set up at program start, so this must not run from
// another file's static initialiser.
std::vector<engine::SpritePtr> Frames(const std::array<Rows, 4>& rows, std::string_view name, engine::Vec2 pivot) {
    std::vector<engine::SpritePtr> frames;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        frames.push_back(
            engine::SpriteFromRows(rows[i], FirePalette, std::string(name) + std::to_string(i), PixelsPerUnit, pivot));
    }
    return frames;
}

engine::SpriteRenderer& NewRenderer(engine::Object& parent, const char* name, engine::Vec3 at, int order) {
    engine::Object& object = parent.GetWorld().CreateObject(name, &parent);
    object.SetLocalPosition(at);
    auto& renderer = object.Add<engine::SpriteRenderer>();
    renderer.SetSortingLayerName("World");
    renderer.sortingOrder = order;
    return renderer;
}

// Needs at least one frame, as front() is taken without a check. That first frame is shown until
// the flipbook's first Update, and the flipbook gets its own copy of the list.
void AddFlames(engine::Object& parent, const char* name, engine::Vec3 at, const std::vector<engine::SpritePtr>& frames) {
    engine::SpriteRenderer& renderer = NewRenderer(parent, name, at, FlameOrder);
    renderer.sprite = frames.front();
    renderer.GetObject().Add<SpriteFlipbook>().frames = frames;
}

void AddGlow(engine::Object& parent, const char* name, engine::Vec3 at, engine::SpritePtr sprite, engine::Color color) {
    engine::SpriteRenderer& renderer = NewRenderer(parent, name, at, GlowOrder);
    renderer.sprite = std::move(sprite);
    renderer.color = color;
    // Added last: LightFlicker looks for an existing renderer in Awake and takes its colour as the
    // base in Start, so both have to be in place by then.
    renderer.GetObject().Add<LightFlicker>();
}

}  // namespace

const std::vector<engine::SpritePtr>& TavernProps::HearthFrames() {
    static const std::vector<engine::SpritePtr> frames = Frames(HearthRows, "hearth_fire", {0.5f, 0.5f});
    return frames;
}

const std::vector<engine::SpritePtr>& TavernProps::TorchFrames() {
    static const std::vector<engine::SpritePtr> frames = Frames(TorchFlameRows, "torch_fire", {0.5f, 0.0f});
    return frames;
}

engine::SpritePtr TavernProps::Glow(int width, int height) {
    constexpr std::array<std::pair<float, std::uint8_t>, 4> Steps{{{0.35f, 150}, {0.6f, 100}, {0.8f, 56}, {1.0f, 24}}};
    std::vector<engine::Color32> pixels(static_cast<std::size_t>(width * height), engine::Color32{255, 255, 255, 0});
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Pixel centres are mapped to -1..1 on each axis, so a circle test gives an oval when
            // width and height differ. At 40 × 40, pixel (32, 20) gives dx 0.625, dy 0.025 and
            // reach 0.391. That is beyond 0.6² = 0.36 but within 0.8² = 0.64, so its alpha is 56.
            // Corners lie beyond 1 and keep alpha 0.
            const float dx = (static_cast<float>(x) + 0.5f) / static_cast<float>(width) * 2.0f - 1.0f;
            const float dy = (static_cast<float>(y) + 0.5f) / static_cast<float>(height) * 2.0f - 1.0f;
            const float reach = dx * dx + dy * dy;
            for (const auto& [within, alpha] : Steps) {
                // Steps must stay sorted from the smallest radius up, because the first one that
                // holds the pixel wins.
                if (reach > within * within) continue;
                pixels[static_cast<std::size_t>(y * width + x)].a = alpha;
                break;
            }
        }
    }
    return engine::SpriteFromTexture(engine::Texture::FromPixels(width, height, std::move(pixels)), "tavern_glow",
                                     PixelsPerUnit);
}

void TavernProps::Build(engine::Object& area, engine::Vec2 hearth, std::span<const engine::Vec2> torches) {
    // Leaving here also keeps a headless World from creating any of the static sprites.
    if (area.GetWorld().app.IsHeadless()) return;
    BuildHearth(area, hearth);
    for (const engine::Vec2 at : torches) BuildTorch(area, at);
}

void TavernProps::BuildHearth(engine::Object& area, engine::Vec2 hearth) {
    static const engine::SpritePtr glow = Glow(96, 48);
    // The frames are 9 pixels high with a centred pivot, so the flames cover pixels 5 to 14 above
    // the fireplace's bottom edge.
    const engine::Vec3 centre{hearth.x, hearth.y + HearthFlamesHeight, 0.0f};
    AddGlow(area, HearthGlowName, centre, glow, HearthGlowColor);
    AddFlames(area, HearthFlamesName, centre, HearthFrames());
}

void TavernProps::BuildTorch(engine::Object& area, engine::Vec2 at) {
    static const engine::SpritePtr bracket =
        engine::SpriteFromRows(TorchRows, FirePalette, "wall_torch", PixelsPerUnit, {0.5f, 0.0f});
    static const engine::SpritePtr glow = Glow(40, 40);
    engine::SpriteRenderer& torch = NewRenderer(area, TorchName, {at.x, at.y, 0.0f}, 0);
    torch.sprite = bracket;
    engine::Object& holder = torch.GetObject();
    // Positions are local to the bracket, so glow and flame follow it. The flame starts 10 pixels
    // up and is 8 high; the extra 4 pixels put the glow at its middle.
    AddGlow(holder, TorchGlowName, {0.0f, TorchFlameBase + 4.0f / PixelsPerUnit, 0.0f}, glow, TorchGlowColor);
    AddFlames(holder, TorchFlameName, {0.0f, TorchFlameBase, 0.0f}, TorchFrames());
}

}  // namespace game
