/*
 * Reads the item pictures from text files and turns them into sprites, with one instance kept as a
 * service of each World. The full list is built on first request by walking the item database,
 * with each name taken once. Worn pictures come from their own folder through a cache that can
 * also be asked directly, before or after the full load. Both routes end in one reader, which
 * tries a fallback and warns when no sprite results.
 */
#include "game/data/ItemArt.hpp"

#include "engine/assets/Assets.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"

#include "game/data/GameAssets.hpp"
#include "game/data/ItemDatabase.hpp"
#include "game/drop_loot/LootKitSprites.hpp"
#include "game/model/EquippableItemSO.hpp"
#include "game/model/PlaceableItemSO.hpp"

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace game {
namespace {

constexpr const char* LogTag = "Items";

/// Where the worn pictures live, below the assets root; their sprites keep the item's own name.
constexpr std::string_view WornFolder = "Items/";

/// The sprites an item names: its slot and drop sprites and, for a placed object, its preview.
std::vector<std::string> NamedSprites(const ItemSO& item) {
    std::vector<std::string> names{item.SlotSprite, item.DropSprite};
    if (const auto* placeable = dynamic_cast<const PlaceableItemSO*>(&item)) names.push_back(placeable->PlaceableSprite);
    return names;
}

/// The pictures a worn item names for each side, at rest and attacking.
std::vector<std::string> WornSprites(const ItemSO& item) {
    const auto* worn = dynamic_cast<const EquippableItemSO*>(&item);
    if (!worn) return {};
    return {worn->spriteLeft, worn->spriteRight, worn->spriteLeftAttack, worn->spriteRightAttack};
}

}  // namespace

ItemArt& ItemArt::Of(engine::World& world) {
    if (ItemArt* existing = world.FindService<ItemArt>()) return *existing;
    return world.SetService(std::make_unique<ItemArt>(world));
}

const std::vector<engine::SpritePtr>& ItemArt::Sprites() {
    // Load leaves the flag unset while the database is missing or empty, so the next call tries
    // again instead of keeping an empty list.
    if (!isLoaded) Load();
    return sprites;
}

engine::SpritePtr ItemArt::Worn(std::string_view name) {
    if (name.empty()) return nullptr;
    // A failed read is cached as null too, so a missing worn picture is read and warned about only
    // once.
    if (const auto found = worn.find(name); found != worn.end()) return found->second;
    // The folder goes into the path only; the sprite keeps the bare name.
    engine::SpritePtr sprite = ReadPicture(std::string(name), std::string(WornFolder) + std::string(name), {});
    worn.emplace(std::string(name), sprite);
    return sprite;
}

void ItemArt::Load() {
    const ItemDatabase* database = ItemDatabase::Instance(world);
    if (!database || database->AllItems().empty()) return;
    isLoaded = true;
    std::set<std::string, std::less<>> named;
    for (const ItemPtr& item : database->AllItems()) {
        for (const std::string& name : NamedSprites(*item)) {
            // The set is shared by all items and both loops, so two items with the same drop
            // sprite add one picture. The first item to name it also supplies the fallback.
            if (name.empty() || !named.insert(name).second) continue;
            // A drop or preview picture that cannot be loaded shows the item's slot picture, under
            // the name that was asked for.
            AddPicture(name, name, item->SlotSprite);
        }
        for (const std::string& name : WornSprites(*item)) {
            if (name.empty() || !named.insert(name).second) continue;
            // Going through Worn fills its cache, so a later request for the name returns this
            // same sprite.
            if (engine::SpritePtr sprite = Worn(name)) sprites.push_back(std::move(sprite));
        }
    }
    for (const std::string_view empty : EmptySlotSprites) AddPicture(std::string(empty), std::string(empty), {});
}

void ItemArt::AddPicture(const std::string& name, const std::string& path, const std::string& fallback) {
    if (engine::SpritePtr sprite = ReadPicture(name, path, fallback)) sprites.push_back(std::move(sprite));
}

engine::SpritePtr ItemArt::ReadPicture(const std::string& name, const std::string& path, const std::string& fallback) {
    engine::Assets& assets = GameAssets::Of(world);
    auto text = assets.LoadText(path, {".txt"});
    // The path comparison avoids a second read of the same file when a slot sprite is its own
    // fallback. The fallback replaces only a text that did not load, not one that fails to parse.
    if (!text && !fallback.empty() && path != fallback) text = assets.LoadText(fallback, {".txt"});
    engine::SpritePtr sprite = text ? LootKitSprites::Parse(*text, name) : nullptr;
    if (!sprite) engine::log::Warn(LogTag, "item picture missing or unreadable: {}", name);
    return sprite;
}

}  // namespace game
