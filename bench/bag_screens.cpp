// One client frame at 1280x720 in the software renderer with the bag window (twelve filled
// slots, one of them open in the description panel), the equipment window with five worn items
// and the shop window on GEAR with its sixteen cells all open at once over the HUD. The same HUD
// with every window closed gives the cost the three windows add. Counters give the frame time
// after a warm-up and how many UI graphics and canvases were drawn.
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/UiRenderer.hpp"

#include "game/data/ItemDatabase.hpp"
#include "game/drop_loot/LootKitSprites.hpp"
#include "game/model/CosmeticItemSO.hpp"
#include "game/model/EquippableItemSO.hpp"
#include "game/ui/BagScreenBuilder.hpp"
#include "game/ui/HudBuilder.hpp"
#include "game/ui/KitAssets.hpp"
#include "game/ui/UIEquipmentController.hpp"
#include "game/ui/UIEquipmentSlot.hpp"
#include "game/ui/UIInventoryPage.hpp"
#include "game/ui/UIManager.hpp"
#include "game/ui/UIMerchant.hpp"
#include "game/ui/UIShopWindow.hpp"

#include "bench/TimedFrames.hpp"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Builds one world with camera, item database, HUD, bag screens and merchant, then times stepping
// it. The constructor takes a flag that decides whether Open fills and shows the windows;
// everything else is built in both cases, so the difference between the two benchmarks comes from
// the open windows. Run hands Frame to TimeFrames as a callback and counts the shown UI parts
// after the timing is over.
constexpr double FrameSeconds = 0.02;
constexpr int WarmUpFrames = 100;
constexpr int BagSize = 12;
constexpr int ShopCells = 16;
constexpr int Gold = 500;

class ScreensScene {
public:
    // The order matters: the renderer comes first, and the item database and the screens must
    // exist before Open reads items and fills slots.
    explicit ScreensScene(bool withWindows) {
        renderer = engine::Renderer::Open(world, {.width = 1280, .height = 720, .isOffscreen = true});
        if (!renderer || !engine::ui::UiRenderer::Attach(world)) return;
        engine::Object& eye = world.CreateObject("Main Camera");
        eye.SetTag("MainCamera");
        eye.SetPosition({0.0f, 0.0f, -10.0f});
        eye.Add<engine::Camera>();
        game::LootKitSprites::Boot(world);
        world.CreateObject("Database").Add<game::ItemDatabase>();
        const game::HudObjects hud = game::HudBuilder::Build(world);
        const game::BagScreenObjects bag = game::BagScreenBuilder::Build(world, *hud.canvas, *hud.hub);
        auto* merchant = &world.CreateObject("Shop").Add<game::UIMerchant>();
        world.Step(FrameSeconds);
        if (withWindows) Open(bag, *merchant);
        world.Step(FrameSeconds);
    }

    void Frame() { world.Step(FrameSeconds); }

    engine::World world;
    // Null when the offscreen renderer could not be opened. The constructor then stops before
    // building the scene, and Run skips the benchmark.
    engine::Renderer* renderer = nullptr;

private:
    // Fills all three windows from one list of items. The list must hold at least one item, since
    // it is used as a modulus and its front is read.
    void Open(const game::BagScreenObjects& bag, game::UIMerchant& merchant) {
        std::vector<game::ItemPtr> gear;
        std::vector<std::shared_ptr<const game::EquippableItemSO>> worn;
        for (const game::ItemPtr& item : game::ItemDatabase::Instance(world)->AllItems()) {
            // Cosmetic items are left out, so neither the bag nor the shop shows them.
            if (dynamic_cast<const game::CosmeticItemSO*>(item.get())) continue;
            gear.push_back(item);
        }
        bag.page->InitializeInventoryUI(BagSize);
        for (int slot = 0; slot < BagSize; ++slot) {
            // Stepping by three spreads the picks over the list, and the modulo wraps short lists:
            // with 20 items, slots 6 and 7 take items 18 and 1. The third argument below cycles
            // through 1, 2 and 3.
            const game::ItemPtr& item = gear[static_cast<std::size_t>(slot * 3) % gear.size()];
            bag.page->UpdateData(slot, item, slot % 3 + 1);
        }
        if (auto* hub = game::UIManager::Instance(world)) hub->OpenInventory();
        bag.page->Show();
        // Each slot takes the first item whose equipment type matches; a slot with no match is
        // left as it was.
        for (const auto& slot : bag.equipment->equipmentSlots) {
            for (const game::ItemPtr& item : gear) {
                auto wearable = std::dynamic_pointer_cast<const game::EquippableItemSO>(item);
                if (wearable && wearable->equipmentType == slot->slotType) {
                    slot->SetItem(wearable);
                    break;
                }
            }
        }
        const game::ItemPtr first = gear.front();
        bag.page->UpdateDescription(0, game::KitAssets::Sprite(world, first->SlotSprite), first->DisplayName(), "A description of two lines\nfor the panel.");
        // Cut only now, because the equipment search above needs the whole list. A list of 16 or
        // fewer is passed on unchanged.
        if (gear.size() > ShopCells) gear.resize(ShopCells);
        if (game::UIShopWindow* shop = merchant.Shop()) shop->Show(gear, Gold);
    }
};

void Run(benchmark::State& state, bool withWindows) {
    ScreensScene scene(withWindows);
    if (!scene.renderer) {
        state.SkipWithError("no offscreen renderer");
        return;
    }
    state.counters["frame_us"] = bench::TimeFrames(state, WarmUpFrames, [&scene] { scene.Frame(); });
    state.counters["ui_graphics"] = static_cast<double>(bench::CountShown<engine::ui::Graphic>(scene.world));
    state.counters["canvases"] = static_cast<double>(bench::CountShown<engine::ui::Canvas>(scene.world));
    // Open skips the shop when the merchant returns none, so this counter tells whether the
    // measured frames really included it.
    state.counters["shop_open"] = game::UIShopWindow::AnyOpen(scene.world) ? 1.0 : 0.0;
}

void BagEquipmentAndShopOpen(benchmark::State& state) { Run(state, true); }
void HudWithWindowsClosed(benchmark::State& state) { Run(state, false); }

// Both benchmarks run the same fixed number of iterations, so their averages cover equally many
// frames.
BENCHMARK(BagEquipmentAndShopOpen)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK(HudWithWindowsClosed)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
