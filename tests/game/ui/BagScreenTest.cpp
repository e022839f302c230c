/*
 * Builds the real HUD, bag page and equipment window in an offscreen world and drives them through
 * the handlers that pointer input would reach. The page only reports clicks through its events, so
 * the tests play the listener and answer a request with UpdateDescription. Item definitions come
 * from the ItemDatabase in the world, which has to exist before the page is filled. Further
 * fixtures derive from the first to reach the description panel and to run the destroy
 * confirmation with different pauses.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/log/Log.hpp"
#include "engine/prefs/Preferences.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiRenderer.hpp"

#include "game/data/ItemDatabase.hpp"
#include "game/drop_loot/LootKitSprites.hpp"
#include "game/model/EquippableItemSO.hpp"
#include "game/quick_weapons/QuickWeaponBarBuilder.hpp"
#include "game/quick_weapons/UIQuickWeaponBar.hpp"
#include "game/quick_weapons/UIQuickWeaponSlot.hpp"
#include "game/ui/BagScreenBuilder.hpp"
#include "game/ui/HudBuilder.hpp"
#include "game/ui/UIEquipmentController.hpp"
#include "game/ui/UIEquipmentSlot.hpp"
#include "game/ui/UIInventoryDescription.hpp"
#include "game/ui/UIInventoryPage.hpp"
#include "game/ui/UIInventorySlot.hpp"
#include "game/ui/UIManager.hpp"

#include "tests/game/lobby/screens/ScreenSupport.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

constexpr int Scale = 2;

class BagScreenTest : public ::testing::Test {
protected:
    // The order matters: the bag is built on the canvas and hub that HudBuilder returns, and the
    // page needs its 12 slots before a test can index them. A failed ASSERT here ends the setup,
    // and GoogleTest then skips the test body, so the bodies can use these pointers unchecked.
    void SetUp() override {
        prefsFile = std::filesystem::temp_directory_path() / "qv-bag-screen-test" / "prefs.json";
        world.SetService(std::make_unique<engine::Preferences>(prefsFile));
        renderer = screentest::OpenScreen(world, Scale);
        ASSERT_NE(renderer, nullptr);
        ASSERT_TRUE(engine::ui::UiRenderer::Attach(world));
        game::LootKitSprites::Boot(world);
        world.CreateObject("Database").Add<game::ItemDatabase>();
        hud = game::HudBuilder::Build(world);
        ASSERT_NE(hud.hub, nullptr);
        bag = game::BagScreenBuilder::Build(world, *hud.canvas, *hud.hub);
        ASSERT_NE(bag.page, nullptr);
        bag.page->InitializeInventoryUI(12);
        bag.page->Show();
        Step();
    }
    // This deletes the whole parent folder, so prefsFile must keep a folder of its own and never
    // sit directly in the temp directory.
    void TearDown() override { std::filesystem::remove_all(prefsFile.parent_path()); }

    void Step(double seconds = 0.02) {
        world.Step(seconds);
        world.Service<engine::input::Input>().BeginFrame(static_cast<float>(seconds));
    }

    // Returns the first match in the database's own order, or null when nothing matches, which
    // callers have to check.
    [[nodiscard]] game::ItemPtr First(auto&& accept) const {
        for (const auto& item : game::ItemDatabase::Instance(world)->AllItems()) {
            if (accept(*item)) return item;
        }
        return nullptr;
    }
    // Accepts whatever can be equipped, so the result may also be armor; a test that depends on
    // the type has to look at equipmentType.
    [[nodiscard]] game::ItemPtr Weapon() const {
        return First([](const game::ItemSO& item) { return dynamic_cast<const game::EquippableItemSO*>(&item) != nullptr; });
    }

    std::filesystem::path prefsFile;
    engine::World world;
    engine::Renderer* renderer = nullptr;
    game::HudObjects hud;
    game::BagScreenObjects bag;
};

TEST_F(BagScreenTest, AStackOfOneShowsNoNumberAndAStackOfTwoShowsTwo) {
    const game::ItemPtr weapon = Weapon();
    ASSERT_NE(weapon, nullptr);
    // Keys are slot indices and values are an item ID with its quantity. Slot 2 is not listed and
    // must therefore stay empty.
    bag.page->UpdateInventory({{0, {weapon->ItemID, 1}}, {1, {weapon->ItemID, 2}}});
    game::UIInventorySlot* single = bag.page->SlotAt(0);
    game::UIInventorySlot* pair = bag.page->SlotAt(1);
    ASSERT_NE(single, nullptr);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(single->GetItem(), weapon.get());
    EXPECT_FALSE(single->quantityTxt->IsEnabled());
    EXPECT_FALSE(single->textBackground->IsEnabled());
    EXPECT_TRUE(pair->quantityTxt->IsEnabled());
    EXPECT_EQ(pair->quantityTxt->text, "2");
    EXPECT_TRUE(bag.page->SlotAt(2)->IsEmpty());
    Step();
    EXPECT_FALSE(screentest::SaveScreen(*renderer, "bag_filled").empty());
}

TEST_F(BagScreenTest, AnEntryWithoutDefinitionStaysEmptyAndIsLogged) {
    engine::log::CaptureSink capture;
    // The slot must not keep a half-filled entry when the ID has no definition; the error line
    // carries the ID so the bad entry can be found.
    bag.page->UpdateInventory({{3, {987654, 1}}});
    EXPECT_TRUE(bag.page->SlotAt(3)->IsEmpty());
    EXPECT_TRUE(capture.Contains(engine::log::Level::Error, "Item not found: 987654"));
}

TEST_F(BagScreenTest, ClickingTheSelectedSlotClosesThePanelAndAnotherSlotAsksForItsOwn) {
    std::vector<int> requested;
    // The lambda writes to a local vector, so no click may arrive after this test body ends.
    bag.page->OnDescriptionRequested.Subscribe(this, [&requested](int index) { requested.push_back(index); });
    engine::ui::PointerEventData click;
    bag.page->SlotAt(4)->OnPointerClick(click);
    ASSERT_EQ(requested, (std::vector<int>{4}));
    // The click alone only raised the request. Opening the panel and marking the slot happen in
    // this answer.
    bag.page->UpdateDescription(4, nullptr, "Sword", "Sharp");
    EXPECT_TRUE(bag.page->DescriptionOpen());
    EXPECT_TRUE(bag.page->SlotAt(4)->IsSelected());
    bag.page->SlotAt(5)->OnPointerClick(click);
    EXPECT_EQ(requested, (std::vector<int>{4, 5}));
    // Answering for slot 5 moves the selection, which is why slot 4 has to be deselected
    // afterwards.
    bag.page->UpdateDescription(5, nullptr, "Bow", "Far");
    EXPECT_FALSE(bag.page->SlotAt(4)->IsSelected());
    bag.page->SlotAt(4)->OnPointerClick(click);
    EXPECT_EQ(requested, (std::vector<int>{4, 5, 4}));
    bag.page->UpdateDescription(4, nullptr, "Sword", "Sharp");
    // Slot 4 is selected and its panel is open, so this click closes it. No request is raised, and
    // the list keeps its three entries 4, 5, 4.
    bag.page->SlotAt(4)->OnPointerClick(click);
    EXPECT_FALSE(bag.page->DescriptionOpen());
    EXPECT_EQ(bag.page->SelectedIndex(), -1);
    EXPECT_FALSE(bag.page->SlotAt(4)->IsSelected());
    EXPECT_EQ(requested.size(), 3u);
}

TEST_F(BagScreenTest, ARightClickAsksForTheActionAndClearsTheSelection) {
    int action = -1;
    bag.page->OnItemActionRequested.Subscribe(this, [&action](int index) { action = index; });
    // Opens the panel first, so that the closed state checked at the end can only come from the
    // right click.
    bag.page->UpdateDescription(2, nullptr, "Potion", "Heals");
    engine::ui::PointerEventData click;
    click.button = engine::ui::PointerButton::Right;
    bag.page->SlotAt(2)->OnPointerClick(click);
    EXPECT_EQ(action, 2);
    EXPECT_FALSE(bag.page->DescriptionOpen());
}

// ---- Description panel ----

class DescriptionPanelTest : public BagScreenTest {
protected:
    // Looks the panel up by child name and dereferences without a check: renaming the
    // "Description" object in the builder would crash these tests rather than fail them.
    game::UIInventoryDescription& Panel() const {
        return *bag.page->GetObject().FindChild("Description")->Get<game::UIInventoryDescription>();
    }
    // Moves in steps of 0.1 s and stops at the first one that reaches the target, so the clock may
    // end slightly past it, by less than a step.
    void AdvanceTo(double seconds) {
        while (world.GetTime().unscaledTime < seconds) Step(0.1);
    }
};

TEST_F(DescriptionPanelTest, TheRowShowsOnlyTheButtonsThatHaveBothLabelAndAction) {
    auto& panel = Panel();
    // The trailing line breaks must be trimmed from the shown text.
    panel.SetDescription(nullptr, "Sword", "Sharp\n\n");
    EXPECT_EQ(panel.description->text, "Sharp");
    // A label without an action, and below an action without a label, create no row at all; it is
    // made when the first complete button is set.
    panel.SetActions("EQUIP", nullptr, nullptr);
    EXPECT_EQ(panel.ActionRow(), nullptr);
    panel.SetActions("", [] {}, nullptr);
    EXPECT_EQ(panel.ActionRow(), nullptr);

    panel.SetActions("EQUIP", [] {}, nullptr);
    ASSERT_NE(panel.ActionRow(), nullptr);
    EXPECT_EQ(panel.ActionRow()->Name(), "UIK_ActionRow");
    // The row must be the panel's last child: its index plus one equals the child count.
    EXPECT_EQ(panel.ActionRow()->SiblingIndex() + 1, panel.GetObject().ChildCount());
    EXPECT_TRUE(panel.MainButton()->GetObject().IsActiveSelf());
    EXPECT_FALSE(panel.DestroyButton()->GetObject().IsActiveSelf());
    EXPECT_EQ(panel.MainButton()->SizeDelta(), (engine::Vec2{64.0f, 16.0f}));
    EXPECT_EQ(panel.MainButton()->AnchoredPosition(), (engine::Vec2{0.0f, 0.0f}));
    EXPECT_EQ(panel.MainLabel()->text, "EQUIP");

    // With two buttons the main one shrinks from 64 to 46 and moves off centre. The positions -24
    // and 24 lie 48 apart, 2 more than the main button's width.
    panel.SetActions("USE", [] {}, [] {});
    EXPECT_EQ(panel.MainButton()->SizeDelta(), (engine::Vec2{46.0f, 16.0f}));
    EXPECT_EQ(panel.MainButton()->AnchoredPosition(), (engine::Vec2{-24.0f, 0.0f}));
    EXPECT_EQ(panel.DestroyButton()->AnchoredPosition(), (engine::Vec2{24.0f, 0.0f}));
    EXPECT_EQ(panel.DestroyLabel()->text, "DESTROY");

    // Once made, the row is kept and only hidden, so ActionRow still returns it here.
    panel.SetActions("", nullptr, nullptr);
    EXPECT_FALSE(panel.ActionRow()->IsActiveSelf());
}

TEST_F(DescriptionPanelTest, MainPressClosesBeforeTheActionSoAReopeningActionStaysOpen) {
    auto& panel = Panel();
    panel.SetDescription(nullptr, "Sword", "Sharp");
    bool ran = false;
    // The action sees the panel already closed and opens it again. If closing came after the
    // action, it would undo this and the last check would fail.
    panel.SetActions("EQUIP", [&] {
        ran = true;
        EXPECT_FALSE(panel.IsOpen());
        panel.SetDescription(nullptr, "Again", "Open");
    }, nullptr);
    panel.MainButton()->GetObject().Get<engine::ui::Button>()->Press();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(panel.IsOpen());
}

// One pause between two presses of the destroy button, in seconds, and whether the second press
// should destroy. The name becomes part of the test's name.
struct DestroyCase {
    const char* name;
    double gap;
    bool destroys;
};

class DestroyConfirmTest : public DescriptionPanelTest, public ::testing::WithParamInterface<DestroyCase> {};

TEST_P(DestroyConfirmTest, ASecondPressWithinThreeSecondsConfirms) {
    auto& panel = Panel();
    panel.SetDescription(nullptr, "Sword", "Sharp");
    int destroyed = 0;
    panel.SetActions("EQUIP", [] {}, [&destroyed] { ++destroyed; });
    // The pause is measured on unscaled time, the same clock that AdvanceTo watches.
    const double start = world.GetTime().unscaledTime;
    panel.PressDestroy();
    EXPECT_EQ(panel.DestroyLabel()->text, "SURE?");
    AdvanceTo(start + GetParam().gap);
    panel.PressDestroy();
    EXPECT_EQ(destroyed, GetParam().destroys ? 1 : 0);
    // A press that comes too late counts as a new first press: nothing is destroyed and the label
    // asks again.
    if (!GetParam().destroys) {
        EXPECT_EQ(panel.DestroyLabel()->text, "SURE?");
    }
}

// The two pauses lie on either side of the three-second limit, 0.1 s away from it.
INSTANTIATE_TEST_SUITE_P(Gaps, DestroyConfirmTest,
                         ::testing::Values(DestroyCase{"Within", 2.9, true}, DestroyCase{"Late", 3.1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Equipment window ----

TEST_F(BagScreenTest, AWornItemDroppedOnTheWrongSlotIsSwallowedWithALogLine) {
    engine::log::CaptureSink capture;
    const auto weapon = std::dynamic_pointer_cast<const game::EquippableItemSO>(Weapon());
    ASSERT_NE(weapon, nullptr);
    game::UIEquipmentSlot& source = *bag.equipment->weaponSlot.Get();
    game::UIEquipmentSlot* target = bag.equipment->armorSlot.Get();
    // The item found may itself be armor, which would fit the armor slot; the helmet slot then
    // serves as the wrong target.
    if (weapon->equipmentType == game::EquipmentType::Armor) target = bag.equipment->helmetSlot.Get();
    source.SetItem(weapon);
    engine::ui::PointerEventData drag;
    // Begin, drop, end is the order the handlers rely on: the drop must come while the drag is
    // still running, and the end clears the dragged item.
    source.OnBeginDrag(drag);
    target->OnDrop(drag);
    source.OnEndDrag(drag);
    EXPECT_TRUE(capture.Contains("Falscher Slot"));
    // The rejected drop still counts as a valid target for the source, yet the item stays where it
    // was and the target stays empty.
    EXPECT_TRUE(source.WasDroppedOnValidTarget());
    EXPECT_EQ(source.Item, weapon);
    EXPECT_FALSE(target->Item);
    EXPECT_EQ(game::UIManager::Instance(world)->CurrentDraggedItem.Get(), nullptr);
}

}  // namespace

TEST_F(BagScreenTest, TheQuickBarShowsItsWeaponsAndTheChosenSlot) {
    game::UIQuickWeaponBar* bar = game::QuickWeaponBarBuilder::Build(world, *hud.canvas);
    ASSERT_NE(bar, nullptr);
    bar->Initialize(3);
    const auto* database = game::ItemDatabase::Instance(world);
    const auto sword = std::dynamic_pointer_cast<const game::EquippableItemSO>(database->GetItem(2002));
    const auto bow = std::dynamic_pointer_cast<const game::EquippableItemSO>(database->GetItem(8101));
    // UpdateSlot gets raw pointers, while the shared pointers above keep the items alive for the
    // whole test. Slot 1 is left out to show that an unfilled slot has no icon.
    bar->UpdateSlot(0, sword.get());
    bar->UpdateSlot(2, bow.get());
    bar->SelectSlot(2);
    Step();
    EXPECT_TRUE(bar->SlotAt(0)->icon->IsEnabled());
    EXPECT_FALSE(bar->SlotAt(1)->icon->IsEnabled());
    EXPECT_TRUE(bar->SlotAt(2)->icon->IsEnabled());
    EXPECT_TRUE(bar->SlotAt(2)->IsSelected());
    EXPECT_FALSE(bar->SlotAt(0)->IsSelected());
    EXPECT_FALSE(screentest::SaveScreen(*renderer, "quick_bar").empty());
}
