/*
 * Collects the item definitions of a World under their ids and answers lookups. Awake claims the
 * World's single slot, builds the map and registers the component's own lists followed by the
 * catalogue. Lookups go through Instance, which hides a destroyed database.
 */
#include "game/data/ItemDatabase.hpp"

#include "engine/assets/Assets.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"

#include "game/crafting/Crafting.hpp"
#include "game/data/GameAssets.hpp"
#include "game/data/ItemCatalogue.hpp"

namespace game {

namespace {

constexpr const char* LogTag = "Items";

// A database counts as gone as soon as either the component or its object is marked destroyed,
// even while the pointer is still set.
bool IsLive(const ItemDatabase* database) {
    return database && !database->IsDestroyed() && !database->GetObject().IsDestroyed();
}

}  // namespace

void ItemDatabase::Awake() {
    engine::World& world = GetWorld();
    ItemDatabaseInstance& instance = world.Service<ItemDatabaseInstance>();
    // A second database removes its own object and leaves the first untouched. One that is already
    // destroyed does not block its successor.
    if (ItemDatabase* existing = instance.database.Get(); existing != this && IsLive(existing)) {
        world.Destroy(GetObject());
        return;
    }
    instance.database = this;
    // Must be set before LoadCatalogue, which passes it on to the materials.
    if (!recipeFor) recipeFor = &Crafting::MaterialRecipeOf;
    // RegisterOne dereferences the map, so it has to exist before the first Register.
    itemDict.emplace();
    Register(armors);
    Register(weapons);
    Register(shields);
    Register(boots);
    Register(consumables);
    Register(throwables);
    Register(weaponsRange);
    Register(twoHanders);
    Register(placeables);
    Register(staffs);
    Register(helmets);
    Register(LoadCatalogue());
}

ItemDatabase* ItemDatabase::Instance(const engine::World& world) {
    const auto* instance = world.FindService<ItemDatabaseInstance>();
    if (!instance) return nullptr;
    ItemDatabase* database = instance->database.Get();
    return IsLive(database) ? database : nullptr;
}

ItemPtr ItemDatabase::GetItem(int id) const {
    ItemPtr item = GetItemSilent(id);
    if (!item) engine::log::Warn(LogTag, "Item with ID {} not found!", id);
    return item;
}

ItemPtr ItemDatabase::GetItemSilent(int id) const {
    if (!itemDict) return nullptr;
    const auto found = itemDict->find(id);
    return found == itemDict->end() ? nullptr : found->second;
}

template <class List>
void ItemDatabase::Register(const List& list) {
    for (const auto& item : list) {
        if (item) RegisterOne(item);
    }
}

void ItemDatabase::RegisterOne(ItemPtr item) {
    if (itemDict->contains(item->ItemID)) {
        engine::log::Warn(LogTag, "Duplicate ItemID: {}", item->ItemID);
        return;
    }
    // The map takes a copy and the list then takes the pointer itself; in the reverse order the
    // map would store null.
    itemDict->emplace(item->ItemID, item);
    registered.push_back(std::move(item));
}

std::vector<ItemPtr> ItemDatabase::LoadCatalogue() const {
    engine::Assets& assets = GameAssets::Of(GetWorld());
    const std::shared_ptr<const std::string> text = assets.LoadText(catalogue, {".json"});
    if (!text) {
        engine::log::Warn(LogTag, "item catalogue missing path={}", catalogue);
        return {};
    }
    // The path serves only the warnings of the parser, hence the added extension: "Items/items" is
    // reported as "Items/items.json".
    return ItemCatalogue::Parse(*text, catalogue + ".json", recipeFor);
}

}  // namespace game
