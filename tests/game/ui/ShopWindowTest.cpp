/*
 * Tests the merchant's shop window and the dragging of windows, mostly through a HUD built on an
 * offscreen renderer. For each shop test the fixture sets up preferences, screen, sprites, item
 * catalogue and HUD, then the merchant that hands out the window. The tests open it with a stock
 * and an amount of gold, act mainly by calling its cell, tab and pointer handlers directly, and
 * read the widgets back. The last test needs no world, as it checks the clamping function as plain
 * arithmetic.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/prefs/Preferences.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/PointerEventData.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/UiRenderer.hpp"

#include "game/data/ItemDatabase.hpp"
#include "game/drop_loot/LootKitSprites.hpp"
#include "game/model/CosmeticItemSO.hpp"
#include "game/ui/HudBuilder.hpp"
#include "game/ui/UIDragWindow.hpp"
#include "game/ui/UIMerchant.hpp"
#include "game/ui/UIShopWindow.hpp"

#include "tests/game/lobby/screens/ScreenSupport.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using game::UIShopWindow;

/// The shop window of a merchant controller on an offscreen client with the item catalogue.
class ShopWindowTest : public ::testing::Test {
protected:
    // The preferences live in a folder of their own under the temp directory, which TearDown can
    // delete whole. A fatal assertion here keeps the test body from running, so the tests use the
    // pointers without checking them again.
    void SetUp() override {
        prefsFile = std::filesystem::temp_directory_path() / "qv-shop-window-test" / "prefs.json";
        world.SetService(std::make_unique<engine::Preferences>(prefsFile));
        renderer = screentest::OpenScreen(world, 2);
        ASSERT_NE(renderer, nullptr);
        ASSERT_TRUE(engine::ui::UiRenderer::Attach(world));
        game::LootKitSprites::Boot(world);
        world.CreateObject("Database").Add<game::ItemDatabase>();
        game::HudBuilder::Build(world);
        merchant = &world.CreateObject("Shop").Add<game::UIMerchant>();
        shop = merchant->Shop();
        ASSERT_NE(shop, nullptr);
    }
    void TearDown() override { std::filesystem::remove_all(prefsFile.parent_path()); }

    // The world steps first and the input frame turns over afterwards, so a key pressed between
    // two calls is still new when the next call steps the world.
    void Step() {
        world.Step(0.02);
        world.Service<engine::input::Input>().BeginFrame(0.02f);
    }
    /// Every catalogue item that is not a cosmetic, in catalogue order.
    [[nodiscard]] std::vector<game::ItemPtr> Gear() const {
        std::vector<game::ItemPtr> gear;
        for (const auto& item : game::ItemDatabase::Instance(world)->AllItems()) {
            if (!dynamic_cast<const game::CosmeticItemSO*>(item.get())) gear.push_back(item);
        }
        return gear;
    }
    [[nodiscard]] game::ItemPtr Item(int id) const { return game::ItemDatabase::Instance(world)->GetItem(id); }
    void Save(const std::string& name) {
        Step();
        EXPECT_FALSE(screentest::SaveScreen(*renderer, name).empty());
    }

    std::filesystem::path prefsFile;
    engine::World world;
    engine::Renderer* renderer = nullptr;
    game::UIMerchant* merchant = nullptr;
    UIShopWindow* shop = nullptr;
};

TEST_F(ShopWindowTest, AnEmptyStockShowsSixteenFadedCellsAndNothingToBuy) {
    EXPECT_FALSE(shop->IsOpen());
    shop->Show({}, 50);
    EXPECT_TRUE(shop->IsOpen());
    EXPECT_TRUE(UIShopWindow::AnyOpen(world));
    for (int index = 0; index < UIShopWindow::Columns * UIShopWindow::Rows; ++index) {
        SCOPED_TRACE(index);
        EXPECT_FLOAT_EQ(shop->CellAt(index).bg->color.a, 0.45f);
        EXPECT_FALSE(shop->CellAt(index).icon->IsEnabled());
        EXPECT_TRUE(shop->CellAt(index).price->text.empty());
    }
    EXPECT_EQ(shop->DescriptionText().text, "Pick an item.");
    // With no stock there is no selection: the button is disabled, yet its label stays BUY. The
    // label NO GOLD is for a selected item that costs more than the player has.
    EXPECT_EQ(shop->BuyLabel().text, "BUY");
    EXPECT_FALSE(shop->BuyButton().interactable);
    EXPECT_EQ(shop->GoldText().text, "50");
    Save("shop_gear_empty");
}

TEST_F(ShopWindowTest, TooLittleGoldMarksThePriceRedUntilTheGoldArrives) {
    const game::ItemPtr hundred = Item(13201);  // a face for 100 gold
    ASSERT_EQ(hundred->Price, 100);
    // The 100 gold item goes first so that it lands in cell 0 and is selected by default. The gear
    // behind it brings the stock above sixteen, so cell 15 holds stock[15] and later items get no
    // cell.
    std::vector<game::ItemPtr> stock{hundred};
    for (const auto& item : Gear()) stock.push_back(item);
    ASSERT_GT(stock.size(), 16u);
    shop->Show(stock, 99);
    EXPECT_EQ(shop->SelectedIndex(), 0);
    EXPECT_EQ(shop->CellAt(15).item, stock[15]) << "the first sixteen are shown";
    EXPECT_EQ(shop->BuyLabel().text, "NO GOLD");
    EXPECT_FALSE(shop->BuyButton().interactable);
    EXPECT_EQ(shop->PriceText().text, "<color=#d86a5a>Price: 100 G</color>");
    EXPECT_EQ(shop->CellAt(0).price->text, "100G");
    EXPECT_EQ(shop->CellAt(0).price->color, UIShopWindow::BadColor);
    EXPECT_FLOAT_EQ(shop->CellAt(0).icon->color.a, 0.55f);
    Save("shop_gear_no_gold");

    // A balance equal to the price is enough. SetGold refreshes label, button and colours at once,
    // with no new Show and no frame in between.
    shop->SetGold(100);
    EXPECT_EQ(shop->BuyLabel().text, "BUY");
    EXPECT_TRUE(shop->BuyButton().interactable);
    EXPECT_EQ(shop->PriceText().text, "Price: 100 G");
    EXPECT_EQ(shop->CellAt(0).price->color, UIShopWindow::GoldColor);
    EXPECT_FLOAT_EQ(shop->CellAt(0).icon->color.a, 1.0f);
}

TEST_F(ShopWindowTest, HoveringShowsThatItemWhilePriceAndButtonKeepToTheSelection) {
    const std::vector<game::ItemPtr> stock{Item(2001), Item(2002)};
    shop->Show(stock, 1000);
    // Hovering cell 1 changes the name and the description. The price still belongs to cell 0,
    // which Show selected, until a click moves the selection.
    shop->HoverCell(1, true);
    EXPECT_NE(shop->NameText().text.find(stock[1]->DisplayName()), std::string::npos);
    EXPECT_EQ(shop->PriceText().text, "Price: " + std::to_string(stock[0]->Price) + " G");
    EXPECT_NE(shop->DescriptionText().text.find("Lasts for your next match only"), std::string::npos);
    shop->HoverCell(1, false);
    EXPECT_NE(shop->NameText().text.find(stock[0]->DisplayName()), std::string::npos);
    shop->ClickCell(1);
    EXPECT_EQ(shop->SelectedIndex(), 1);
    EXPECT_EQ(shop->PriceText().text, "Price: " + std::to_string(stock[1]->Price) + " G");
    shop->ClickCell(5);  // an empty cell
    EXPECT_EQ(shop->SelectedIndex(), 1);
}

TEST_F(ShopWindowTest, StyleListsEveryCosmeticByIdAndTheTabIsKeptBetweenOpenings) {
    shop->Show({Item(2001)}, 200);
    shop->StyleTab().onClick.Invoke();
    ASSERT_TRUE(shop->IsStyleTab());
    // Starting from 0 with a strict comparison, the ids must be positive and rise from cell to
    // cell, which also rules out duplicates.
    int previous = 0;
    int shown = 0;
    for (int index = 0; index < UIShopWindow::Columns * UIShopWindow::Rows; ++index) {
        const auto& item = shop->CellAt(index).item;
        // The first empty cell ends the count, so a gap in the list would make it fall short of
        // 14. Show was given a single item, so this list does not come from the stock.
        if (!item) break;
        EXPECT_NE(dynamic_cast<const game::CosmeticItemSO*>(item.get()), nullptr);
        EXPECT_GT(item->ItemID, previous);
        previous = item->ItemID;
        ++shown;
    }
    EXPECT_EQ(shown, 14);
    EXPECT_NE(shop->DescriptionText().text.find("Yours forever"), std::string::npos);
    Save("shop_style");
    merchant->Close();
    EXPECT_FALSE(shop->IsOpen());
    shop->Show({Item(2001)}, 200);
    EXPECT_TRUE(shop->IsStyleTab());
}

TEST_F(ShopWindowTest, TheClickThatOpenedTheShopDoesNotCloseItThroughTheBackdrop) {
    auto* closer = shop->Backdrop().Get<UIShopWindow::BackdropCloser>();
    ASSERT_NE(closer, nullptr);
    engine::ui::PointerEventData click;
    // The press comes before Show and its click after it, with no frame between. Such a click must
    // not count as one on the backdrop.
    closer->OnPointerDown(click);
    shop->Show({Item(2001)}, 10);  // opened by that same press
    closer->OnPointerClick(click);
    EXPECT_TRUE(shop->IsOpen());
    Step();
    closer->OnPointerDown(click);
    closer->OnPointerClick(click);
    EXPECT_FALSE(shop->IsOpen());
    EXPECT_FALSE(shop->Backdrop().IsActiveSelf());

    shop->Show({Item(2001)}, 10);
    Step();
    world.Service<engine::input::Input>().PressKey(engine::input::KeyCode::Escape);
    Step();
    EXPECT_FALSE(shop->IsOpen()) << "Escape closes";
}

// The window follows its handle in units of the canvas (pixels over the scale) and stays inside
// the screen by the margin.
TEST_F(ShopWindowTest, DraggingTheHandleMovesTheWindowInUnitsAndKeepsItOnScreen) {
    shop->Show({Item(2001)}, 10);
    Step();
    engine::Object* handle = world.Find("DragHandle");
    ASSERT_NE(handle, nullptr);
    auto* drag = handle->Get<game::UIDragWindow>();
    ASSERT_NE(drag, nullptr);
    engine::ui::RectTransform& window = engine::ui::RectOf(*handle->Parent());
    const engine::Vec2 start = window.AnchoredPosition();
    const float scale = handle->GetInParent<engine::ui::Canvas>(true)->RootCanvas().ScaleFactor();
    // At a scale of 1 pixels and units would be equal and the conversion could not be seen. At 2,
    // say, 60 pixels across must give 30 units.
    ASSERT_GT(scale, 1.0f);

    engine::ui::PointerEventData step;
    drag->OnBeginDrag(step);
    step.delta = {30.0f * scale, -10.0f * scale};
    drag->OnDrag(step);
    EXPECT_EQ(window.AnchoredPosition(), start + engine::Vec2(30.0f, -10.0f));

    // Far beyond both limits. Sideways the window may leave the screen until 24 units of it
    // remain; upwards it stops where the top edges meet.
    step.delta = {100000.0f, 100000.0f};
    drag->OnDrag(step);
    const engine::Vec2 screen = window.ParentRectTransform()->Size();
    const engine::Vec2 size = window.Size();
    EXPECT_EQ(window.AnchoredPosition(),
              engine::Vec2((screen.x + size.x) / 2.0f - 24.0f, (screen.y - size.y) / 2.0f))
        << "a margin inside at the side, the top at the screen's top";
}

// One call to Clamped and its result. Without a parent there are no bounds, so the position is
// only rounded.
struct ClampCase {
    engine::Vec2 position;
    bool hasParent;
    engine::Vec2 expected;
};

// A 100 x 80 window in a 400 x 300 parent.
TEST(UIDragWindow, KeepsTheMarginInsideTheParentAndRoundsHalvesToEven) {
    // Positions are relative to the parent's centre. Sideways the limit is (400 + 100) / 2 - 24 =
    // 226 both ways, upwards (300 - 80) / 2 = 110, and downwards (300 + 80) / 2 - 24 = 166. Halves
    // go to the even neighbour: 2.5 becomes 2, 3.5 becomes 4 and -7.5 becomes -8.
    const std::vector<ClampCase> cases{
        {{10.4f, -3.6f}, true, {10.0f, -4.0f}},   {{2.5f, 3.5f}, true, {2.0f, 4.0f}},
        {{1000.0f, 0.0f}, true, {226.0f, 0.0f}},  {{-1000.0f, 0.0f}, true, {-226.0f, 0.0f}},
        {{0.0f, 1000.0f}, true, {0.0f, 110.0f}},  {{0.0f, -1000.0f}, true, {0.0f, -166.0f}},
        {{1000.5f, -7.5f}, false, {1000.0f, -8.0f}},
    };
    for (const ClampCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position.x << "," << c.position.y << " parent " << c.hasParent);
        EXPECT_EQ(game::UIDragWindow::Clamped(c.position, {100.0f, 80.0f}, c.hasParent ? engine::Vec2{400.0f, 300.0f}
                                                                                       : engine::Vec2{},
                                              c.hasParent),
                  c.expected);
    }
}

}  // namespace
