/*
 * Reads the arena list, checks each entry and attaches its parsed layout. The first problem ends
 * the load with a failure, so a caller gets the complete catalogue or none of it. An empty list
 * gives an empty catalogue.
 */
#include "game/scenes/ArenaCatalogue.hpp"

#include "engine/assets/Assets.hpp"
#include "engine/json/Json.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

namespace game {
namespace {

struct ListEntry {
    // No entry is ever due the id -1, so one that keeps this default is refused.
    int matchId = -1;
    std::string layout;
    std::vector<float> center;

    template <class V>
    void Fields(V& v) {
        v("matchId", matchId);
        v("layout", layout);
        v("center", center);
    }
};

struct ListFile {
    std::vector<ListEntry> arenas;

    template <class V>
    void Fields(V& v) {
        v("arenas", arenas);
    }
};

// The name becomes part of an asset path; refusing slashes and dots keeps that path directly
// inside LayoutFolder.
bool IsPlainName(std::string_view name) {
    return !name.empty() && std::ranges::all_of(name, [](char letter) {
        // isalnum is undefined for negative values, which a plain char can hold, hence the cast.
        return std::isalnum(static_cast<unsigned char>(letter)) != 0 || letter == '_' || letter == '-';
    });
}

engine::Result<std::shared_ptr<const ArenaLayout>> LoadLayout(engine::Assets& assets, const std::string& name) {
    const std::string path = std::string(ArenaCatalogue::LayoutFolder) + name;
    const auto text = assets.LoadText(path, {".json"});
    if (!text) return engine::Failure(fmt::format("{}: missing", path));
    auto layout = ArenaLayout::Parse(*text);
    if (!layout) return engine::Failure(fmt::format("{}: {}", path, layout.error()));
    return std::make_shared<const ArenaLayout>(std::move(*layout));
}

}  // namespace

engine::Result<ArenaCatalogue> ArenaCatalogue::Load(engine::Assets& assets) {
    const auto text = assets.LoadText(ListPath, {".json"});
    if (!text) return engine::Failure(fmt::format("{}: missing", ListPath));
    const auto list = engine::json::FromJson<ListFile>(*text);
    if (!list.HasRecord()) return engine::Failure(fmt::format("{}: {}", ListPath, list.error));
    ArenaCatalogue catalogue;
    std::map<std::string, std::shared_ptr<const ArenaLayout>> layouts;
    for (const ListEntry& entry : list.record.arenas) {
        // The due id is the number of arenas accepted so far, so a match id is also the index into
        // Arenas().
        const auto expectedId = static_cast<int>(catalogue.arenas.size());
        if (entry.matchId != expectedId) {
            return engine::Failure(
                fmt::format("{}: match id {} where {} was due", ListPath, entry.matchId, expectedId));
        }
        // Must come before center[0] and center[1] are read below.
        if (entry.center.size() != 2) {
            return engine::Failure(fmt::format("{}: arena {} wants a centre of two numbers", ListPath, entry.matchId));
        }
        if (!IsPlainName(entry.layout)) {
            return engine::Failure(fmt::format("{}: arena {} names no plain layout", ListPath, entry.matchId));
        }
        // A new name starts as a null pointer and is loaded once. If arenas 0 and 2 name the same
        // layout, arena 2 finds the pointer filled by arena 0.
        auto& layout = layouts[entry.layout];
        if (!layout) {
            auto loaded = LoadLayout(assets, entry.layout);
            if (!loaded) return engine::Failure(loaded.error());
            layout = std::move(*loaded);
        }
        catalogue.arenas.push_back({entry.matchId, {entry.center[0], entry.center[1]}, layout});
    }
    return catalogue;
}

}  // namespace game
