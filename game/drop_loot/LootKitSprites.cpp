/*
 * Turns small text files into sprites and connects them to the World's LootKit. Boot installs a
 * loader that reads the text for a path and hands it to Parse. Parse works through the lines in
 * two phases, settings and palette up to the "---" line and pixel rows after it, then builds the
 * sprite from what it collected. A malformed setting gives up the whole sprite and returns null,
 * which LootKit treats as a miss.
 */
#include "game/drop_loot/LootKitSprites.hpp"

#include "engine/assets/Assets.hpp"
#include "engine/core/World.hpp"
#include "engine/math/Color.hpp"

#include "game/data/GameAssets.hpp"
#include "game/drop_loot/LootKit.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace game {
namespace {

// Splits at '\n' and strips one '\r' from each line's end. Blank lines are kept, but a final
// newline adds none: "a\r\n\nb\n" gives "a", "" and "b". The results are views into text, so text
// must outlive them.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

/// "L,B,R,T": four whole numbers of pixels, none negative.
std::optional<engine::Border> ParseBorder(std::string_view text) {
    std::array<float, 4> sides{};
    for (std::size_t side = 0; side < sides.size(); ++side) {
        const std::size_t end = text.find(',');
        const std::string_view number = text.substr(0, end);
        int value = -1;
        const auto [rest, error] = std::from_chars(number.data(), number.data() + number.size(), value);
        // The whole piece must be one number: an empty piece, "4px" or " 4" fails.
        if (error != std::errc{} || rest != number.data() + number.size() || value < 0) return std::nullopt;
        sides[side] = static_cast<float>(value);
        // A comma must follow each of the first three numbers and none the fourth, so both "1,2,3"
        // and "1,2,3,4,5" are refused.
        if ((end == std::string_view::npos) != (side + 1 == sides.size())) return std::nullopt;
        if (end != std::string_view::npos) text.remove_prefix(end + 1);
    }
    return engine::Border{sides[0], sides[1], sides[2], sides[3]};
}

/// "X,Y": the pivot as fractions of the width and height, from the lower left; outside 0..1 too.
std::optional<engine::Vec2> ParsePivot(std::string_view text) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    std::array<float, 2> values{};
    const std::array<std::string_view, 2> numbers{text.substr(0, comma), text.substr(comma + 1)};
    for (std::size_t axis = 0; axis < values.size(); ++axis) {
        const std::string_view number = numbers[axis];
        const auto [rest, error] = std::from_chars(number.data(), number.data() + number.size(), values[axis]);
        // from_chars also reads "inf" and "nan", hence the finite check. A second comma fails as
        // well, because it stays unread in the second number.
        if (error != std::errc{} || rest != number.data() + number.size() || !std::isfinite(values[axis])) {
            return std::nullopt;
        }
    }
    return engine::Vec2{values[0], values[1]};
}

}  // namespace

void LootKitSprites::Boot(engine::World& world) {
    if (LootKit::Headless(world)) return;
    engine::Assets* assets = &GameAssets::Of(world);
    // The loader keeps only this pointer, so the assets must live as long as the LootKit can call
    // it.
    world.Service<LootKit>().SetSpriteLoader([assets](std::string_view path) -> LootKit::SpritePtr {
        const auto text = assets->LoadText(path, {".txt"});
        return text ? Parse(*text, std::string(path)) : nullptr;
    });
}

engine::SpritePtr LootKitSprites::Parse(std::string_view text, std::string name) {
    constexpr std::string_view BorderKey = "border=";
    constexpr std::string_view PivotKey = "pivot=";
    std::map<char, engine::Color32> palette;
    engine::Border border;
    engine::Vec2 pivot{0.5f, 0.5f};
    std::vector<std::string_view> rows;
    bool isInRows = false;
    for (std::string_view line : Lines(text)) {
        if (isInRows) {
            // After "---" a '#' is an ordinary pixel character, not a comment. Blank lines are
            // skipped, so an empty row has to be written out with characters.
            if (!line.empty()) rows.push_back(line);
            continue;
        }
        if (line == "---") {
            isInRows = true;
            continue;
        }
        // Because of this test '#' cannot be a palette key: a line "#=..." is passed over as a
        // comment.
        if (line.empty() || line.front() == '#') continue;
        // The two named settings must be tested before the palette check below, which would refuse
        // them for having no '=' as second character.
        if (line.starts_with(BorderKey)) {
            const auto sides = ParseBorder(line.substr(BorderKey.size()));
            if (!sides) return nullptr;
            border = *sides;
            continue;
        }
        if (line.starts_with(PivotKey)) {
            const auto point = ParsePivot(line.substr(PivotKey.size()));
            if (!point) return nullptr;
            pivot = *point;
            continue;
        }
        if (line.size() < 3 || line[1] != '=') return nullptr;
        const auto color = engine::Color::FromHex(line.substr(2));
        if (!color) return nullptr;
        // When a key appears twice, the later colour wins.
        palette[line[0]] = engine::Color32::FromColor(*color);
    }
    if (rows.empty()) return nullptr;
    return engine::SpriteFromRows(rows, palette, std::move(name), PixelsPerUnit, pivot, border);
}

}  // namespace game
