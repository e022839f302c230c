/*
 * Turns small character drawings into outlined sprites and keeps them in a map under their
 * resource paths. The constructor does all the drawing: Outlined pads and outlines the strokes,
 * Draw maps the resulting letters to colours, and the sprite goes into the map. After that Find
 * only reads the map, so a lookup draws nothing.
 */
#include "game/combat/CombatKit.hpp"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace game {
namespace {

using Strokes = std::array<std::string_view, 7>;

// 5 x 7 strokes of each glyph; the outline is added around them.
const std::vector<std::pair<std::string_view, Strokes>>& GlyphStrokes() {
    // Built once, on the first call; the string views point at literals, so they stay valid for
    // the whole run.
    static const std::vector<std::pair<std::string_view, Strokes>> glyphs{
        {"num_0", {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
        {"num_1", {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
        {"num_2", {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
        {"num_3", {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
        {"num_4", {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
        {"num_5", {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
        {"num_6", {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."}},
        {"num_7", {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
        {"num_8", {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
        {"num_9", {".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."}},
        {"num_plus", {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
        {"num_bang", {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    };
    return glyphs;
}

// The word, letter by letter with one column between the letters.
constexpr Strokes MissStrokes{
    "#...#.###..####..####",
    "##.##..#..#.....#....",
    "#.#.#..#..#.....#....",
    "#...#..#...###...###.",
    "#...#..#......#.....#",
    "#...#..#......#.....#",
    "#...#.###.####..####.",
};

// The strokes padded by one pixel on every side, the padding drawn as outline wherever it
// touches a stroke (diagonals too).
std::vector<std::string> Outlined(const Strokes& strokes) {
    // The first row sets the width for all rows, so the others must be at least as long. A 5 x 7
    // glyph becomes 7 x 9, and the 21-column word becomes 23 x 9.
    const int width = static_cast<int>(strokes[0].size()) + 2;
    const int height = static_cast<int>(strokes.size()) + 2;
    std::vector<std::string> rows(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), '.'));
    // Takes padded coordinates, one more than those of the strokes, and answers false outside
    // them. The neighbour search below can therefore step over the edge without a check of its
    // own.
    const auto isStroke = [&](int x, int y) {
        return y >= 1 && y <= static_cast<int>(strokes.size()) && x >= 1 && x <= static_cast<int>(strokes[0].size()) &&
               strokes[static_cast<std::size_t>(y - 1)][static_cast<std::size_t>(x - 1)] == '#';
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            char& pixel = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            if (isStroke(x, y)) {
                pixel = 'W';
                continue;
            }
            for (int dy = -1; dy <= 1 && pixel == '.'; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (isStroke(x + dx, y + dy)) pixel = 'O';
        }
    }
    return rows;
}

engine::SpritePtr Draw(const Strokes& strokes, std::string name) {
    const std::vector<std::string> rows = Outlined(strokes);
    // The views point into rows, which must stay alive until SpriteFromRows returns.
    const std::vector<std::string_view> views(rows.begin(), rows.end());
    return engine::SpriteFromRows(views, {{'W', engine::Color32{255, 255, 255, 255}}, {'O', CombatKit::Outline}},
                                  std::move(name));
}

}  // namespace

CombatKit::CombatKit() {
    // The map key carries the folder prefix, while the sprite itself is named without it.
    for (const auto& [name, strokes] : GlyphStrokes()) sprites.emplace("CombatKit/" + std::string(name), Draw(strokes, std::string(name)));
    sprites.emplace("CombatKit/num_miss", Draw(MissStrokes, "num_miss"));
}

engine::SpritePtr CombatKit::Find(std::string_view resourcePath) const {
    // The map's transparent comparison lets the view be looked up without building a string.
    const auto found = sprites.find(resourcePath);
    return found == sprites.end() ? nullptr : found->second;
}

}  // namespace game
