#include "game/drop_loot/LootKitSprites.hpp"

#include "engine/assets/Assets.hpp"
#include "engine/core/World.hpp"
#include "engine/math/Color.hpp"

#include "game/drop_loot/LootKit.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace game {
namespace {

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

engine::Assets& AssetsOf(engine::World& world) {
    if (auto* assets = world.FindService<engine::Assets>()) return *assets;
    return world.SetService(std::make_unique<engine::Assets>(engine::Assets::DefaultRoot()));
}

}  // namespace

void LootKitSprites::Boot(engine::World& world) {
    if (LootKit::Headless(world)) return;
    engine::Assets* assets = &AssetsOf(world);
    world.Service<LootKit>().SetSpriteLoader([assets](std::string_view path) -> LootKit::SpritePtr {
        const auto text = assets->LoadText(path, {".txt"});
        return text ? Parse(*text, std::string(path)) : nullptr;
    });
}

engine::SpritePtr LootKitSprites::Parse(std::string_view text, std::string name) {
    std::map<char, engine::Color32> palette;
    std::vector<std::string_view> rows;
    bool isInRows = false;
    for (std::string_view line : Lines(text)) {
        if (isInRows) {
            if (!line.empty()) rows.push_back(line);
            continue;
        }
        if (line == "---") {
            isInRows = true;
            continue;
        }
        if (line.empty() || line.front() == '#') continue;
        if (line.size() < 3 || line[1] != '=') return nullptr;
        const auto color = engine::Color::FromHex(line.substr(2));
        if (!color) return nullptr;
        palette[line[0]] = engine::Color32::FromColor(*color);
    }
    if (rows.empty()) return nullptr;
    return engine::SpriteFromRows(rows, palette, std::move(name), PixelsPerUnit);
}

}  // namespace game
