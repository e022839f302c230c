/*
 * Draws the interface sprites from character grids when a KitArt is constructed and keeps them in
 * one list. A grid is either written out below or generated by Framed; a palette gives each letter
 * its colour, and Draw passes both to the engine with a name and a border. Letters are the only
 * link between grid and palette, so a new letter in a grid needs an entry in the palette it is
 * drawn with. Find searches the finished list by name.
 */
#include "game/ui/KitArt.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <string_view>

namespace game {

namespace {

using Palette = std::map<char, engine::Color32>;
using Rows = std::vector<std::string>;

// Alpha is fixed at 255, so these colours are opaque; a pixel that should stay empty is marked '.'
// in the grid, a letter that no palette here defines.
constexpr engine::Color32 Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, 255}; }

/// A box `width` × `height` whose rings, from the edge inwards, take the letters of `rings`, and
/// whose inside takes `fill`; the corner pixel of each side is left out so the box reads rounded.
Rows Framed(int width, int height, std::string_view rings, char fill) {
    // Each pixel starts as the fill, so the loops only have to overwrite corners and rings. Width
    // and height must not be negative, because the cast would turn them into huge sizes.
    Rows rows(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), fill));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The distance to the nearest edge, 0 on the edge itself. In a 16 × 16 box with rings
            // "OLM", pixel (2, 5) gives min(2, 5, 13, 10) = 2 and takes 'M', while (3, 5) gives 3,
            // past the last ring, and keeps the fill.
            const int ring = std::min({x, y, width - 1 - x, height - 1 - y});
            const bool isCorner = (x == 0 || x == width - 1) && (y == 0 || y == height - 1);
            char& pixel = rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            // Corners are tested first because they also lie on ring 0 and would otherwise take
            // the outline letter.
            if (isCorner)
                pixel = '.';
            else if (ring < static_cast<int>(rings.size()))
                pixel = rings[static_cast<std::size_t>(ring)];
        }
    }
    return rows;
}

// clang-format off
// A raised button: highlight on top and left, shadow below; 'F' is the face.
constexpr std::array<std::string_view, 12> ButtonUp{{
    ".OOOOOOOOOO.",
    "OHHHHHHHHHHO",
    "OHFFFFFFFFSO",
    "OHFFFFFFFFSO",
    "OHFFFFFFFFSO",
    "OHFFFFFFFFSO",
    "OHFFFFFFFFSO",
    "OHFFFFFFFFSO",
    "OHFFFFFFFFSO",
    "OSSSSSSSSSSO",
    "OSSSSSSSSSSO",
    ".OOOOOOOOOO.",
}};

// The same button pushed in: shadow on top, the face one pixel lower.
constexpr std::array<std::string_view, 12> ButtonDown{{
    ".OOOOOOOOOO.",
    "OSSSSSSSSSSO",
    "OSSSSSSSSSSO",
    "OSFFFFFFFFFO",
    "OSFFFFFFFFFO",
    "OSFFFFFFFFFO",
    "OSFFFFFFFFFO",
    "OSFFFFFFFFFO",
    "OSFFFFFFFFFO",
    "OSFFFFFFFFFO",
    "OFFFFFFFFFFO",
    ".OOOOOOOOOO.",
}};

// 'L' and 'H' are browns from the separator's own palette here; the 'H' of the icons is a pale
// yellow.
constexpr std::array<std::string_view, 3> SeparatorRows{{
    ".LLLLLL.",
    "LHHHHHHL",
    ".OOOOOO.",
}};

// The five icons are 9 × 9 and share the palette of IconColors, so a letter means the same colour
// in each of them and changing an entry recolours every icon that uses it.
constexpr std::array<std::string_view, 9> CloseIcon{{
    "OO.....OO",
    "OXO...OXO",
    ".OXO.OXO.",
    "..OXOXO..",
    "...OXO...",
    "..OXOXO..",
    ".OXO.OXO.",
    "OXO...OXO",
    "OO.....OO",
}};

// 'H' lights the upper left and 'd' darkens the right and lower rim, which makes the disc look
// round.
constexpr std::array<std::string_view, 9> CoinsIcon{{
    "..OOOOO..",
    ".OYYYYYO.",
    "OYYHHYYdO",
    "OYHYYYYdO",
    "OYYYYYYdO",
    "OYYYYYYdO",
    "OYYYYYddO",
    ".OddddddO",
    "..OOOOOO.",
}};

// The red 'X' arrow breaks through the right side of the pale panel, so the outline is open in the
// middle row.
constexpr std::array<std::string_view, 9> LogoutIcon{{
    "OOOOOO...",
    "OWWWWO...",
    "OWWWWO.O.",
    "OWWWOOOXO",
    "OWWWXXXXX",
    "OWWWOOOXO",
    "OWWWWO.O.",
    "OWWWWO...",
    "OOOOOO...",
}};

// The pale blades cross in the middle row; below it 'b' and 'Y' colour the grips and their ends.
constexpr std::array<std::string_view, 9> SwordsIcon{{
    "OO.....OO",
    "OWO...OWO",
    ".OWO.OWO.",
    "..OWOWO..",
    "...OWO...",
    "..OWOWO..",
    ".ObO.ObO.",
    "OYO...OYO",
    "OO.....OO",
}};

// Two figures side by side, told apart only by 'W' on the left and 'B' on the right.
constexpr std::array<std::string_view, 9> TeamIcon{{
    "..OO.OO..",
    ".OWWOBBO.",
    ".OWWOBBO.",
    "..OOOOO..",
    ".OWWOBBO.",
    "OWWWOBBBO",
    "OWWWOBBBO",
    "OWWWOBBBO",
    "OOOOOOOOO",
}};
// clang-format on

constexpr engine::Border ButtonBorder{3.0f, 4.0f, 3.0f, 3.0f};

// Keys are case-sensitive: 'b' is a brown and 'B' a blue, so the case of a letter in an icon grid
// matters.
Palette IconColors() {
    return {
        {'O', KitArt::Outline},   {'X', Rgb(224, 90, 72)},   {'Y', Rgb(242, 196, 90)}, {'H', Rgb(255, 236, 170)},
        {'d', Rgb(176, 124, 48)}, {'W', Rgb(236, 227, 207)}, {'b', Rgb(120, 84, 52)},  {'B', Rgb(74, 163, 255)},
    };
}

// Adds the given letters to a palette that already holds the outline. Inserting into a map keeps
// existing keys, so an 'O' among the letters would be ignored and the shared outline colour stays.
Palette Colors(std::initializer_list<std::pair<const char, engine::Color32>> letters) {
    Palette palette{{'O', KitArt::Outline}};
    palette.insert(letters);
    return palette;
}

/// Highlight, face and shadow of one button state.
Palette ButtonColors(engine::Color32 highlight, engine::Color32 face, engine::Color32 shadow) {
    // Normal and pressed states can share one set of colours, because the grid and not the palette
    // moves the shadow. ButtonDown has no 'H' pixel, so the highlight does not show in a pressed
    // picture.
    return Colors({{'H', highlight}, {'F', face}, {'S', shadow}});
}

// A template because generated grids are vectors of strings and the written ones are arrays of
// string views.
template <class RowList>
engine::SpritePtr Draw(const RowList& rows, const Palette& palette, std::string name, engine::Border border = {}) {
    // The views point into the caller's rows without copying the text. A temporary from Framed
    // lives until the whole Draw call ends, so the views stay valid while the sprite is made.
    const std::vector<std::string_view> views(rows.begin(), rows.end());
    return engine::SpriteFromRows(views, palette, std::move(name), 32.0f, {0.5f, 0.5f}, border);
}

}  // namespace

// The names are lookup keys. KitStyle::ApplyButton joins a style such as "ui_btn_dark" with
// "_normal", "_hover", "_pressed" or "_disabled", so a renamed button sprite is no longer found.
// Of the three button styles only the green one has a disabled picture here.
KitArt::KitArt() {
    const engine::Color32 wood = Rgb(72, 54, 44);
    const engine::Color32 woodLight = Rgb(110, 84, 64);
    const engine::Color32 woodDark = Rgb(46, 34, 30);
    const engine::Color32 hollow = Rgb(28, 20, 18);
    const engine::Color32 gold = Rgb(242, 196, 90);
    const Palette panel = Colors({{'L', Rgb(126, 96, 70)}, {'M', woodDark}, {'D', Rgb(38, 28, 25)}});
    const Palette inset = Colors({{'S', Rgb(20, 14, 12)}, {'K', hollow}});
    const Palette separator = Colors({{'L', woodLight}, {'H', Rgb(150, 118, 86)}});
    const Palette badge = Colors({{'R', Rgb(224, 90, 72)}, {'P', Rgb(240, 140, 120)}});
    const Palette frame = Colors({{'W', Rgb(255, 255, 255)}, {'w', Rgb(200, 200, 200)}});
    sprites = {
        Draw(Framed(16, 16, "OLM", 'D'), panel, "ui_panel", {4, 4, 4, 4}),
        Draw(Framed(12, 12, "OS", 'K'), inset, "ui_panel_inset", {3, 3, 3, 3}),
        Draw(SeparatorRows, separator, "ui_separator", {2, 0, 2, 0}),
        Draw(Framed(9, 9, "OP", 'R'), badge, "ui_badge", {4, 4, 4, 4}),
        Draw(Framed(18, 18, "OLS", 'K'), Colors({{'L', woodLight}, {'S', Rgb(20, 14, 12)}, {'K', hollow}}),
             "ui_slot_normal", {4, 4, 4, 4}),
        Draw(Framed(18, 18, "OLS", 'K'),
             Colors({{'L', Rgb(196, 160, 110)}, {'S', Rgb(20, 14, 12)}, {'K', Rgb(40, 30, 26)}}), "ui_slot_hover",
             {4, 4, 4, 4}),
        Draw(Framed(18, 18, "OLS", 'K'), Colors({{'L', gold}, {'S', Rgb(120, 92, 40)}, {'K', Rgb(40, 30, 26)}}),
             "ui_slot_selected", {4, 4, 4, 4}),
        Draw(ButtonUp, ButtonColors(woodLight, wood, woodDark), "ui_btn_dark_normal", ButtonBorder),
        Draw(ButtonUp, ButtonColors(Rgb(140, 110, 84), Rgb(92, 70, 56), wood), "ui_btn_dark_hover", ButtonBorder),
        Draw(ButtonDown, ButtonColors(woodLight, wood, woodDark), "ui_btn_dark_pressed", ButtonBorder),
        Draw(ButtonUp, ButtonColors(Rgb(150, 220, 110), Rgb(100, 176, 72), Rgb(50, 104, 44)), "ui_btn_green_normal",
             ButtonBorder),
        Draw(ButtonUp, ButtonColors(Rgb(180, 236, 140), Rgb(124, 208, 90), Rgb(64, 124, 52)), "ui_btn_green_hover",
             ButtonBorder),
        Draw(ButtonDown, ButtonColors(Rgb(150, 220, 110), Rgb(100, 176, 72), Rgb(50, 104, 44)), "ui_btn_green_pressed",
             ButtonBorder),
        Draw(ButtonUp, ButtonColors(Rgb(128, 122, 116), Rgb(96, 90, 86), Rgb(66, 62, 58)), "ui_btn_green_disabled",
             ButtonBorder),
        Draw(ButtonUp, ButtonColors(Rgb(240, 130, 110), Rgb(196, 76, 60), Rgb(112, 36, 30)), "ui_btn_red_normal",
             ButtonBorder),
        Draw(ButtonUp, ButtonColors(Rgb(250, 160, 140), Rgb(224, 90, 72), Rgb(132, 44, 36)), "ui_btn_red_hover",
             ButtonBorder),
        Draw(ButtonDown, ButtonColors(Rgb(240, 130, 110), Rgb(196, 76, 60), Rgb(112, 36, 30)), "ui_btn_red_pressed",
             ButtonBorder),
        Draw(CloseIcon, IconColors(), "icon_close_small"),
        Draw(CoinsIcon, IconColors(), "icon_coins"),
        Draw(LogoutIcon, IconColors(), "icon_logout"),
        Draw(SwordsIcon, IconColors(), "icon_swords"),
        Draw(TeamIcon, IconColors(), "icon_team"),
        Draw(Framed(16, 16, "OWw", '.'), frame, "ui_rarity_frame", {4, 4, 4, 4}),
    };
}

// Compares names exactly and walks the list in order, so the first of two equal names would win.
// The list must hold no null entry, since each one is dereferenced.
engine::SpritePtr KitArt::Find(std::string_view name) const {
    const auto found =
        std::find_if(sprites.begin(), sprites.end(), [name](const auto& sprite) { return sprite->name == name; });
    return found == sprites.end() ? nullptr : *found;
}

}  // namespace game
