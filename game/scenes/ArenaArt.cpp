/*
 * Paints arena pictures in code and keeps them in maps, so a second request returns the stored
 * sprites. Ground cuts the zone grid into chunks and asks a GroundPainter for the colour of each
 * pixel; Walls repeats a small brick pattern; Decor turns character rows into a sprite. Randomness
 * comes from hashing coordinates, so no generator state exists and the order of painting does not
 * matter. Ground and walls are stored under the layout's name, so two layouts with one name would
 * share the first one's pictures.
 */
#include "game/scenes/ArenaArt.hpp"

#include "engine/math/Color.hpp"
#include "engine/render/Texture.hpp"

#include "game/match/Zone.hpp"
#include "game/scenes/ArenaLayout.hpp"

#include <array>
#include <cstdint>

namespace game {
namespace {

using engine::Color32;

constexpr int CellPixels = 8;
// Period of the brick pattern in both directions; WallTileRows needs this many rows and this many
// letters in each, because WallStrip wraps its indices by it.
constexpr int WallTilePixels = 16;

// clang-format off
constexpr std::array<std::string_view, 16> WallTileRows{
    "mmmmmmmmmmmmmmmm",
    "HHHHHHHmHHHHHHHm",
    "BBBBBBBmBBBBBBBm",
    "BBBBBBBmBBBBBBBm",
    "bbbbbbbmbbbbbbbm",
    "mmmmmmmmmmmmmmmm",
    "HHHmHHHHHHHmHHHH",
    "BBBmBBBBBBBmBBBB",
    "BBBmBBBBBBBmBBBB",
    "bbbmbbbbbbbmbbbb",
    "mmmmmmmmmmmmmmmm",
    "HHHHHHHmHHHHHHHm",
    "BBBBBBBmBBBBBBBm",
    "BBBBBBBmBBBBBBBm",
    "bbbbbbbmbbbbbbbm",
    "mmmmmmmmmmmmmmmm",
};

constexpr std::array<std::string_view, 16> RockRows{
    "................",
    ".....oooooo.....",
    "...ooHHHhhhoo...",
    "..oHHHhhhhhhso..",
    "..oHhhhhhhhhso..",
    ".oHhhhhhhhhhsso.",
    ".ohhhhhhhhhhsso.",
    ".ohhhhhhhhhssso.",
    ".ohhhhhhhhsssso.",
    ".oshhhhhhhsssso.",
    ".ossshhhssssso..",
    "..osssssssssso..",
    "..oossssssssoo..",
    "...ooossssooo...",
    ".....oooooo.....",
    "................",
};

constexpr std::array<std::string_view, 24> PillarRows{
    "..oooooooooooo..",
    ".oHHHHHHHHHHHHo.",
    ".oHhhhhhhhhhhso.",
    "..oooooooooooo..",
    "...oHhhhhhhso...",
    "...oHhhshhhso...",
    "...oHhhshhhso...",
    "...oHhhhhhhso...",
    "...oHhhshhhso...",
    "...oHhhshhhso...",
    "...oHhhhhhhso...",
    "...oHhhshhhso...",
    "...oHhhshhhso...",
    "...oHhhhhhhso...",
    "...oHhhshhhso...",
    "...oHhhshhhso...",
    "...oHhhhhhhso...",
    "...oHhhhhhhso...",
    "..oooooooooooo..",
    ".oHhhhhhhhhhhso.",
    ".oHhhhhhhhhhhso.",
    ".osssssssssssso.",
    "oooooooooooooooo",
    "oooooooooooooooo",
};
// clang-format on

const std::map<char, Color32> WallPalette{
    {'m', {58, 54, 52, 255}}, {'H', {152, 148, 140, 255}}, {'B', {122, 118, 112, 255}}, {'b', {92, 88, 84, 255}}};
const std::map<char, Color32> RockPalette{
    {'o', {40, 38, 42, 255}}, {'H', {176, 172, 164, 255}}, {'h', {140, 136, 130, 255}}, {'s', {100, 96, 94, 255}}};
const std::map<char, Color32> PillarPalette{
    {'o', {60, 56, 54, 255}}, {'H', {230, 226, 214, 255}}, {'h', {200, 196, 184, 255}}, {'s', {150, 146, 138, 255}}};

// A fixed scramble of a pixel's place, so every client paints the same ground.
std::uint32_t Scramble(int x, int y) {
    // Unsigned arithmetic wraps without undefined behaviour, which signed products of this size
    // would not. The shifts below fold high bits into the low ones, which the callers' remainders
    // depend on.
    auto value = static_cast<std::uint32_t>(x) * 0x9E3779B1u ^ static_cast<std::uint32_t>(y) * 0x85EBCA77u;
    value ^= value >> 15;
    value *= 0xC2B2AE3Du;
    value ^= value >> 13;
    return value;
}

Color32 Shade(Color32 base, int amount) {
    const auto channel = [amount](std::uint8_t value) {
        // The sum is an int, so it can leave the byte range before it is clamped: 10 with an
        // amount of -24 gives -14 and becomes 0 instead of wrapping to 242.
        const int shaded = value + amount;
        return static_cast<std::uint8_t>(shaded < 0 ? 0 : (shaded > 255 ? 255 : shaded));
    };
    return {channel(base.r), channel(base.g), channel(base.b), 255};
}

// Gives the colour of a ground pixel from its position alone. It holds only a reference, so the
// layout must outlive the painter.
class GroundPainter {
public:
    explicit GroundPainter(const ArenaLayout& grid) : layout(grid) {}

    [[nodiscard]] Zone ZoneAt(int column, int row) const {
        // Cells beyond the grid count as forest. This fills the part of the last chunks that
        // sticks out past the grid and lets WaterPixel look at neighbours without its own range
        // check.
        if (column < 0 || row < 0 || column >= layout.size || row >= layout.size) return Zone::Forest;
        // Cells are stored row by row: in a grid of 100, column 3 of row 2 is at index 203.
        return static_cast<Zone>(layout.zones[static_cast<std::size_t>(column + row * layout.size)]);
    }

    // x and y are pixels of the whole grid, from its top-left corner.
    [[nodiscard]] Color32 Pixel(int x, int y) const {
        // Pixel x = 19 lies in column 2, at inX = 3 within that cell.
        const int column = x / CellPixels;
        const int row = y / CellPixels;
        const int inX = x % CellPixels;
        const int inY = y % CellPixels;
        const std::uint32_t noise = Scramble(x, y) % 100;
        // Halving the coordinates gives each 2 x 2 block one value, so path specks are two pixels
        // wide, while noise differs from pixel to pixel.
        const std::uint32_t speckle = Scramble(x / 2, y / 2) % 100;
        switch (ZoneAt(column, row)) {
            case Zone::Path:
                // The thresholds are cumulative percentages: about 8 in 100 blocks are light, the
                // next 14 dark and the remaining 78 plain.
                return speckle < 8 ? Color32{184, 152, 108, 255}
                                   : (speckle < 22 ? Color32{138, 108, 72, 255} : Color32{160, 128, 86, 255});
            case Zone::Plaza: {
                // The first pixel row and column of each cell form the joint, which leaves a slab
                // of 7 x 7 pixels.
                if (inX == 0 || inY == 0) return {118, 112, 104, 255};
                // Hashing the cell gives the whole slab one tone from -10 to 10; pixels with noise
                // below 8 drop another 14, so the darkest shift is -24.
                const int tone = static_cast<int>(Scramble(column, row) % 21) - 10;
                return Shade({170, 164, 152, 255}, noise < 8 ? tone - 14 : tone);
            }
            case Zone::Water:
                return WaterPixel(column, row, inX, inY, noise);
            case Zone::Forest:
                return ForestPixel(x, y, noise);
            case Zone::Decor:
                return noise < 20 ? Color32{92, 80, 64, 255} : Color32{112, 98, 78, 255};
            case Zone::Grass:
            default: {
                // Tufts two pixels across, a few single light blades between them.
                const std::uint32_t tuft = Scramble(x / 2, y / 2) % 100;
                // Blades are tested before tufts, so they can also appear on top of one.
                if (noise < 2) return {118, 172, 82, 255};
                return tuft < 6 ? Color32{102, 156, 70, 255}
                                : (tuft < 20 ? Color32{74, 124, 52, 255} : Color32{84, 138, 60, 255});
            }
        }
    }

private:
    // Tree tops on a 12-pixel lattice, each a disc shifted at random and lit from the top left,
    // over a dark floor.
    [[nodiscard]] static Color32 ForestPixel(int x, int y, std::uint32_t noise) {
        constexpr int Lattice = 12;
        const int tileX = x / Lattice;
        const int tileY = y / Lattice;
        // Looking one tile around is enough: a centre stays inside its own tile and a radius is at
        // most 7, less than the 12 pixels of a tile, so no disc from farther away can reach this
        // pixel.
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                // The added constants move the inputs away from the small coordinates hashed
                // elsewhere; without them tile 0, 0 would hash to 0.
                const std::uint32_t seed = Scramble(tileX + dx + 7919, tileY + dy + 104729);
                // Different bits of one seed give the shift in x, the shift in y (0 to 11 each)
                // and the radius (5 to 7).
                const int centreX = (tileX + dx) * Lattice + static_cast<int>(seed % Lattice);
                const int centreY = (tileY + dy) * Lattice + static_cast<int>((seed >> 8) % Lattice);
                const int radius = 5 + static_cast<int>((seed >> 16) % 3);
                const int offX = x - centreX;
                const int offY = y - centreY;
                // Where discs overlap, the first one found wins, so trees from upper tiles cover
                // those from lower ones, and left covers right within a row.
                if (offX * offX + offY * offY > radius * radius) continue;
                // The sum of the offsets grows towards the bottom right. With radius 6, offset
                // (-3, -2) sums to -5, below -3, and is lit; (4, 3) sums to 7, above 6, and is
                // shaded.
                if (offX + offY < -radius / 2) return {66, 112, 56, 255};
                if (offX + offY > radius) return {28, 58, 32, 255};
                return noise < 10 ? Color32{56, 100, 50, 255} : Color32{44, 86, 44, 255};
            }
        }
        return noise < 30 ? Color32{24, 44, 28, 255} : Color32{32, 54, 34, 255};
    }

    [[nodiscard]] Color32 WaterPixel(int column, int row, int inX, int inY, std::uint32_t noise) const {
        // Only the outermost pixel line of a cell can be shore, and only on sides that touch
        // another zone. Water at the grid's edge gets a shore too, since ZoneAt answers forest
        // there.
        const bool isShore = (inY == 0 && ZoneAt(column, row - 1) != Zone::Water) ||
                             (inY == CellPixels - 1 && ZoneAt(column, row + 1) != Zone::Water) ||
                             (inX == 0 && ZoneAt(column - 1, row) != Zone::Water) ||
                             (inX == CellPixels - 1 && ZoneAt(column + 1, row) != Zone::Water);
        if (isShore) return {150, 190, 220, 255};
        return noise < 6 ? Color32{96, 146, 210, 255} : Color32{50, 98, 170, 255};
    }

    const ArenaLayout& layout;
};

engine::SpritePtr Chunk(const GroundPainter& painter, int chunkColumn, int chunkRow) {
    // 32 cells of 8 pixels make 256 pixels a side, or 16 units at 16 pixels per unit. That equals
    // 32 cells of 0.5 units, so neighbouring chunks meet exactly.
    constexpr int Side = ArenaArt::ChunkCells * CellPixels;
    std::vector<Color32> pixels;
    pixels.reserve(static_cast<std::size_t>(Side) * Side);
    for (int y = 0; y < Side; ++y) {
        // Coordinates count from the grid's corner, not the chunk's, so chunk 1 starts at pixel
        // 256 and trees and specks continue across the seam.
        for (int x = 0; x < Side; ++x) pixels.push_back(painter.Pixel(chunkColumn * Side + x, chunkRow * Side + y));
    }
    return engine::SpriteFromTexture(engine::Texture::FromPixels(Side, Side, std::move(pixels)), "arena_ground",
                                     ArenaArt::GroundPixelsPerUnit);
}

// The wall tile repeated over a strip of the given size in pixels.
engine::SpritePtr WallStrip(int width, int height) {
    std::vector<Color32> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const std::string_view row = WallTileRows[static_cast<std::size_t>(y % WallTilePixels)];
        for (int x = 0; x < width; ++x)
            pixels.push_back(WallPalette.at(row[static_cast<std::size_t>(x % WallTilePixels)]));
    }
    return engine::SpriteFromTexture(engine::Texture::FromPixels(width, height, std::move(pixels)), "arena_wall",
                                     ArenaArt::GroundPixelsPerUnit);
}

}  // namespace

const std::vector<ArenaArt::Piece>& ArenaArt::Ground(const ArenaLayout& layout) {
    // Map entries stay in place when others are added, so references returned earlier remain
    // valid.
    if (const auto found = grounds.find(layout.name); found != grounds.end()) return found->second;
    std::vector<Piece> pieces;
    const GroundPainter painter(layout);
    // Rounds up so a partial chunk is still painted: 40 cells give (40 + 31) / 32 = 2 chunks a
    // side.
    const int chunks = (layout.size + ChunkCells - 1) / ChunkCells;
    const float chunkUnits = static_cast<float>(ChunkCells) * layout.cellSize;
    const float half = static_cast<float>(layout.size) * layout.cellSize / 2.0f;
    for (int row = 0; row < chunks; ++row) {
        for (int column = 0; column < chunks; ++column) {
            // Offsets point to chunk centres, and y falls as the row grows because row 0 is on
            // top. For 64 cells of 0.5 units, half is 16 and a chunk is 16 units, so the first
            // centre is (-8, 8).
            const engine::Vec2 offset{-half + (static_cast<float>(column) + 0.5f) * chunkUnits,
                                      half - (static_cast<float>(row) + 0.5f) * chunkUnits};
            pieces.push_back({Chunk(painter, column, row), offset});
        }
    }
    return grounds.emplace(layout.name, std::move(pieces)).first->second;
}

const std::vector<ArenaArt::Piece>& ArenaArt::Walls(const ArenaLayout& layout) {
    if (const auto found = walls.find(layout.name); found != walls.end()) return found->second;
    const float side = static_cast<float>(layout.size) * layout.cellSize;
    const float thickness = 2.0f * layout.cellSize;
    const int length = static_cast<int>(side * GroundPixelsPerUnit);
    const int depth = static_cast<int>(thickness * GroundPixelsPerUnit);
    // Moves the strips inwards by half their thickness, so their outer side lies on the grid's
    // edge. With 64 cells of 0.5 units, side is 32, thickness 1 and edge 15.5, so a wall covers 15
    // to 16. The strips run the full side and overlap in the corners.
    const float edge = (side - thickness) / 2.0f;
    const engine::SpritePtr across = WallStrip(length, depth);
    const engine::SpritePtr along = WallStrip(depth, length);
    std::vector<Piece> pieces{
        {across, {0.0f, edge}}, {across, {0.0f, -edge}}, {along, {-edge, 0.0f}}, {along, {edge, 0.0f}}};
    return walls.emplace(layout.name, std::move(pieces)).first->second;
}

engine::SpritePtr ArenaArt::Decor(std::string_view kind) {
    // Unknown kinds become "rock" before the lookup, so they share one stored sprite instead of
    // adding an entry each.
    const std::string_view name = kind == "pillar" ? "pillar" : "rock";
    if (const auto found = decor.find(name); found != decor.end()) return found->second;
    // The pillar is 24 rows tall, so its pivot at a third of the height is 8 pixels from the end,
    // half a unit.
    engine::SpritePtr sprite = name == "pillar"
                                   ? engine::SpriteFromRows({PillarRows.begin(), PillarRows.end()}, PillarPalette,
                                                            "arena_pillar", GroundPixelsPerUnit, {0.5f, 1.0f / 3.0f})
                                   : engine::SpriteFromRows({RockRows.begin(), RockRows.end()}, RockPalette,
                                                            "arena_rock", GroundPixelsPerUnit);
    return decor.emplace(std::string(name), std::move(sprite)).first->second;
}

}  // namespace game
