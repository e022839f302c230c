/*
 * Turns layout JSON into a checked zone grid plus its boxes and chests. The text is parsed once
 * and read twice: the plain fields go into LayoutFile, while the legend is taken from the raw JSON
 * value. ReadGrid then needs both, and the layout is filled only after every check has passed.
 */
#include "game/scenes/ArenaLayout.hpp"

#include "engine/json/Json.hpp"

#include "game/match/Zone.hpp"

#include <fmt/format.h>

#include <array>

namespace game {
namespace {

// Limits the grid to 1024 x 1024 cells, which is 1,048,576 zone bytes.
constexpr int MaxGridSize = 1024;

// The file as stored; the rows become zone bytes through the legend.
struct LayoutFile {
    std::string name;
    int size = 0;
    float cellSize = 0.0f;
    std::vector<std::string> rows;
    std::vector<ArenaBox> colliders;
    std::vector<ArenaBox> decor;
    std::vector<ArenaChest> chests;

    template <class V>
    void Fields(V& v) {
        v("name", name);
        v("size", size);
        v("cellSize", cellSize);
        v("rows", rows);
        v("colliders", colliders);
        v("decor", decor);
        v("chests", chests);
    }
};

using Legend = std::array<std::optional<Zone>, 256>;

engine::Result<Legend> ReadLegend(const engine::json::Value& file) {
    const auto found = file.find("legend");
    if (found == file.end() || !found->is_object()) return engine::Failure<std::string>("no legend");
    // One entry for each byte value, empty at first, so an unlisted letter can be told from every
    // real zone.
    Legend legend{};
    for (const auto& [letter, name] : found->items()) {
        // The size counts bytes, so a single character that takes several bytes in UTF-8 is
        // refused as well.
        if (letter.size() != 1) return engine::Failure(fmt::format("legend key '{}' is not one letter", letter));
        const std::optional<Zone> zone = name.is_string() ? ZoneFromName(name.get<std::string>()) : std::nullopt;
        if (!zone) return engine::Failure(fmt::format("legend letter '{}' names no zone", letter));
        // Without the unsigned cast, a byte above 127 could become a negative char and index
        // outside the table.
        legend[static_cast<unsigned char>(letter[0])] = zone;
    }
    return legend;
}

engine::Result<std::vector<std::uint8_t>> ReadGrid(const LayoutFile& file, const Legend& legend) {
    // Comes first because size * size is reserved below and a negative size would turn huge as
    // size_t.
    if (file.size <= 0 || file.size > MaxGridSize) return engine::Failure(fmt::format("bad size {}", file.size));
    // Written as a negated comparison so that NaN fails too.
    if (!(file.cellSize > 0.0f)) return engine::Failure<std::string>("cell size must be above 0");
    const auto size = static_cast<std::size_t>(file.size);
    if (file.rows.size() != size) {
        return engine::Failure(fmt::format("{} rows, wanted {}", file.rows.size(), size));
    }
    std::vector<std::uint8_t> zones;
    zones.reserve(size * size);
    for (std::size_t row = 0; row < size; ++row) {
        const std::string& letters = file.rows[row];
        // Every row must match size exactly, since a cell is later found as column + row * size;
        // one short row would shift all the cells after it.
        if (letters.size() != size) {
            return engine::Failure(fmt::format("row {} has {} letters, wanted {}", row, letters.size(), size));
        }
        for (std::size_t column = 0; column < size; ++column) {
            const std::optional<Zone> zone = legend[static_cast<unsigned char>(letters[column])];
            if (!zone) return engine::Failure(fmt::format("row {} column {}: letter not in the legend", row, column));
            // Appending row by row from the top gives that order: with size 4, row 1 column 2
            // lands at index 6.
            zones.push_back(static_cast<std::uint8_t>(*zone));
        }
    }
    return zones;
}

}  // namespace

engine::Result<ArenaLayout> ArenaLayout::Parse(std::string_view text) {
    const engine::json::ParsedText parsed = engine::json::Parse(text);
    if (!parsed.error.empty()) return engine::Failure(parsed.error);
    const auto file = engine::json::FromValue<LayoutFile>(parsed.value);
    // A record can be absent without being unreadable; that case gets its own text.
    if (!file.HasRecord()) return engine::Failure(file.IsUnreadable() ? file.error : std::string("no layout"));
    const auto legend = ReadLegend(parsed.value);
    if (!legend) return engine::Failure(legend.error());
    auto zones = ReadGrid(file.record, *legend);
    if (!zones) return engine::Failure(zones.error());
    ArenaLayout layout;
    layout.name = file.record.name;
    layout.size = file.record.size;
    layout.cellSize = file.record.cellSize;
    // The grid is moved because it can be large; the parsed record is const, so its fields are
    // copied.
    layout.zones = std::move(*zones);
    layout.colliders = file.record.colliders;
    layout.decor = file.record.decor;
    layout.chests = file.record.chests;
    return layout;
}

}  // namespace game
