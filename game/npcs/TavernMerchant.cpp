/*
 * Builds Fred from data held in code and one stock file. Build makes the object with its drawn
 * figure, collider and name, then adds Merchant with the stock from LoadStock, and UIMerchant.
 * LoadStock looks item ids up in the item database, which is why that must be ready first; a
 * missing or broken file leaves an empty shop and a warning instead of stopping the build.
 */
#include "game/npcs/TavernMerchant.hpp"

#include "engine/assets/Assets.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/json/Json.hpp"
#include "engine/log/Log.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/ui/Text.hpp"

#include "game/data/GameAssets.hpp"
#include "game/data/ItemDatabase.hpp"
#include "game/npcs/Merchant.hpp"
#include "game/ui/UIMerchant.hpp"

#include <map>
#include <memory>
#include <vector>

namespace game {
namespace {

// clang-format off
constexpr std::string_view FigureRows[] = {
    ".....OOOOOO.....",
    "....OHHHHHHO....",
    "...OHHHHHHHHO...",
    "..OOOOOOOOOOOO..",
    "....OSSSSSSO....",
    "....OSESSESO....",
    "....OSSSSSSO....",
    "....OBBBBBBO....",
    "...OBBBBBBBBO...",
    "..OAAGAAAAGAAO..",
    "..OAAAAGGAAAAO..",
    "..OSAAAAAAAASO..",
    "..OSAAAAAAAASO..",
    "...OAAAAAAAAO...",
    "...OAAAAAAAAO...",
    "...OPPPOOPPPO...",
    "...OPPO..OPPO...",
    "...ODDO..ODDO...",
    "...OOOO..OOOO...",
};
// clang-format on

engine::SpritePtr FigureSprite() {
    const std::map<char, engine::Color32> palette{
        {'O', {30, 21, 18, 255}},   {'H', {120, 62, 40, 255}},  {'S', {232, 184, 140, 255}},
        {'E', {30, 21, 18, 255}},   {'B', {150, 110, 80, 255}}, {'A', {70, 110, 90, 255}},
        {'G', {242, 196, 90, 255}}, {'P', {80, 60, 50, 255}},   {'D', {50, 36, 28, 255}},
    };
    const std::vector<std::string_view> rows(std::begin(FigureRows), std::end(FigureRows));
    // At 32 pixels per unit the 16 by 19 grid is 0.5 wide and about 0.59 high; the pivot at the
    // bottom centre puts his feet on the object's position.
    return engine::SpriteFromRows(rows, palette, "merchant_fred", 32.0f, {0.5f, 0.0f});
}

std::shared_ptr<MerchantInventorySO> LoadStock(engine::World& world) {
    auto stock = std::make_shared<MerchantInventorySO>();
    const auto text = GameAssets::Of(world).LoadText(TavernMerchant::StockPath, {".json"});
    const ItemDatabase* database = ItemDatabase::Instance(world);
    if (!text || !database) {
        engine::log::Warn("shop", "merchant stock missing path={}", TavernMerchant::StockPath);
        return stock;
    }
    const engine::json::ParsedText parsed = engine::json::Parse(*text);
    // Only an object is searched for items; other input yields end(), which the next test rejects.
    const auto items =
        parsed.error.empty() && parsed.value.is_object() ? parsed.value.find("items") : parsed.value.end();
    if (!parsed.error.empty() || items == parsed.value.end() || !items->is_array()) {
        engine::log::Warn("shop", "merchant stock unreadable path={}", TavernMerchant::StockPath);
        return stock;
    }
    for (const auto& id : *items) {
        // The limit counts accepted items: an id without an item takes no place, and repeated ids
        // each take one.
        if (!id.is_number_integer() || stock->Items.size() >= TavernMerchant::MaxStock) continue;
        if (ItemPtr item = database->GetItem(id.get<int>())) stock->Items.push_back(std::move(item));
    }
    return stock;
}

}  // namespace

void TavernMerchant::Build(engine::World& world) {
    world.Build(ObjectName,
                [&world](engine::Object& fred) {
                    auto& body = world.CreateObject("Body", &fred).Add<engine::SpriteRenderer>();
                    body.sprite = FigureSprite();
                    body.SetSortingLayerName("World");
                    // Covers the figure from the feet up: height 0.6 centred at 0.3 spans 0 to
                    // 0.6.
                    fred.Add<engine::BoxCollider>(engine::Vec2{0.5f, 0.6f}, engine::Vec2{0.0f, 0.3f});
                    // Merchant::Awake hides texts and looks for the body renderer among the
                    // children, so both children come before it.
                    world.CreateObject("Name", &fred).Add<engine::ui::Text>().text = "Fred";
                    fred.Add<Merchant>().inventoryData = LoadStock(world);
                    fred.Add<UIMerchant>();
                },
                {Position.x, Position.y, 0.0f});
}

}  // namespace game
