// The bag and equipment windows on a client of the real server: each gesture made through the
// event system reaches the server as its one command, drops that land on a window keep the item,
// a worn item dragged out is thrown down, and a craftable material stack glows.
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiRenderer.hpp"

#include "game/combat/Health.hpp"
#include "game/cosmetics/Cosmetics.hpp"
#include "game/data/ItemDatabase.hpp"
#include "game/drop_loot/Item.hpp"
#include "game/input/GameInput.hpp"
#include "game/model/InventorySO.hpp"
#include "game/model/ItemTypes.hpp"
#include "game/player/NetworkEquipment.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/ui/BagScreenBuilder.hpp"
#include "game/ui/HudBuilder.hpp"
#include "game/ui/ItemCompare.hpp"
#include "game/ui/MouseFollower.hpp"
#include "game/ui/UICraftGlow.hpp"
#include "game/ui/UIEquipmentController.hpp"
#include "game/ui/UIEquipmentSlot.hpp"
#include "game/ui/UIInventoryDescription.hpp"
#include "game/ui/UIInventoryController.hpp"
#include "game/ui/UIInventoryPage.hpp"
#include "game/ui/UIInventorySlot.hpp"
#include "game/ui/UIManager.hpp"
#include "game/ui/UIMessage.hpp"

#include "tests/game/lobby/screens/ScreenSupport.hpp"
#include "tests/game/player/ItemsFixture.hpp"
#include "tests/support/MatchSetup.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using game::EquipmentType;
using testsupport::ItemsFixture;
using testsupport::TestAccount;

constexpr int Starter = 2001;
constexpr int IronSword = 2002;
constexpr int WoodenShield = 3001;
constexpr int LeatherVest = 1001;
constexpr int IronHelm = 4002;
constexpr int LeatherBoots = 7002;
constexpr int SmallPotion = 5001;
constexpr int Bone = 12001;
constexpr int BatWing = 12002;
constexpr int BlondLook = 13002;  // the look of index 2
/// A point of the screen over no window.
constexpr engine::Vec2 OpenFloor{640.0f, 600.0f};

std::string BagJson(const std::vector<std::pair<int, int>>& slots) {
    std::string json = R"({"items":[)";
    for (std::size_t index = 0; index < slots.size(); ++index) {
        if (slots[index].first == 0) continue;
        if (json.back() == '}') json += ",";
        json += R"({"slotIndex":)" + std::to_string(index) + R"(,"itemId":)" + std::to_string(slots[index].first) +
                R"(,"amount":)" + std::to_string(slots[index].second) + "}";
    }
    return json + "]}";
}

std::string WornJson(const std::vector<std::pair<EquipmentType, int>>& worn) {
    std::string json = R"({"items":[)";
    for (const auto& [type, id] : worn) {
        if (json.back() == '}') json += ",";
        json += R"({"equipmentType":)" + std::to_string(static_cast<int>(type)) + R"(,"itemId":)" + std::to_string(id) +
                "}";
    }
    return json + "]}";
}

/// One player on client 0 with the HUD, the bag window and the equipment window drawn offscreen
/// at twice the reference size, bound to its player and open.
struct BagGame {
    BagGame(const std::vector<std::pair<int, int>>& bagSlots, const std::vector<std::pair<EquipmentType, int>>& worn) {
        owner = fixture.CreateAccount("owner");
        EXPECT_TRUE(fixture.StoreBag(owner, BagJson(bagSlots)));
        EXPECT_TRUE(fixture.StoreEquipment(owner, WornJson(worn)));
        EXPECT_TRUE(fixture.ConnectAndLoad(0, owner));
        engine::World& client = Client();
        renderer = screentest::OpenScreen(client, 2);
        EXPECT_TRUE(engine::ui::UiRenderer::Attach(client));
        hud = game::HudBuilder::Build(client);
        bag = game::BagScreenBuilder::Build(client, *hud.canvas, *hud.hub);
        hud.hub->BindPlayer(*game::Player::LocalPlayer(client));
        hud.hub->OpenInventory();
        isBound = fixture.StepUntil([&] { return bag.controller->IsInitialized(); }, 50);
        fixture.Step(2);
    }

    engine::World& Client() { return fixture.game->Client(0); }
    game::PlayerInventory& ServerBag() { return *fixture.ServerBag(owner.userId); }
    game::NetworkEquipment& ServerWorn() { return *fixture.ServerEquipment(owner.userId); }
    [[nodiscard]] int ServerSlot(int index) { return ServerBag().InventoryData().GetItemAt(index).itemID; }
    [[nodiscard]] int ServerAmount(int index) { return ServerBag().InventoryData().GetItemAt(index).quantity; }
    game::UIInventorySlot& BagSlot(int index) { return *bag.page->SlotAt(index); }
    game::UIEquipmentSlot& WornSlot(EquipmentType type) {
        for (const auto& slot : bag.equipment->equipmentSlots) {
            if (slot && slot->slotType == type) return *slot.Get();
        }
        ADD_FAILURE() << "no equipment slot of type " << static_cast<int>(type);
        return *bag.equipment->weaponSlot.Get();
    }
    static engine::Vec2 At(engine::Component& widget) { return screentest::CentreOf(widget.GetObject()); }

    /// Press, move past the drag threshold and release, all in one frame, then a few frames for the
    /// command and the server's answer.
    void Drag(engine::Vec2 from, engine::Vec2 to) {
        auto& events = engine::ui::EventSystem::For(Client());
        events.PointerDown(engine::ui::EventSystem::MouseLeftId, from);
        events.PointerMove(engine::ui::EventSystem::MouseLeftId, to);
        events.PointerUp(engine::ui::EventSystem::MouseLeftId, to);
        Settle();
    }
    void Click(engine::Vec2 at, engine::ui::PointerButton button = engine::ui::PointerButton::Left) {
        auto& events = engine::ui::EventSystem::For(Client());
        const int id = button == engine::ui::PointerButton::Right ? engine::ui::EventSystem::MouseRightId
                                                                   : engine::ui::EventSystem::MouseLeftId;
        events.PointerMove(id, at);
        events.PointerDown(id, at, button);
        events.PointerUp(id, at);
        fixture.Step();
    }
    void Settle() { fixture.Step(8); }
    [[nodiscard]] int ServerWorldItems() { return static_cast<int>(fixture.game->Server().FindAll<game::Item>().size()); }

    ItemsFixture fixture;
    TestAccount owner;
    engine::Renderer* renderer = nullptr;
    game::HudObjects hud;
    game::BagScreenObjects bag;
    bool isBound = false;
};

// Each row of the window's command table, made with the pointer, changes the server exactly as
// its one command does, and nothing else.
TEST(BagGestures, EachGestureSendsItsOneCommand) {
    BagGame game({{IronSword, 1}, {SmallPotion, 2}, {WoodenShield, 1}}, {{EquipmentType::Weapon, Starter}});
    ASSERT_TRUE(game.isBound);
    ASSERT_EQ(game.BagSlot(0).GetItem()->ItemID, IronSword);

    // A bag slot dropped on another: the two swap.
    game.Drag(BagGame::At(game.BagSlot(0)), BagGame::At(game.BagSlot(5)));
    EXPECT_EQ(game.ServerSlot(0), 0);
    EXPECT_EQ(game.ServerSlot(5), IronSword);
    EXPECT_EQ(game.ServerWorn().weaponID.Get(), Starter);
    EXPECT_EQ(game.ServerWorldItems(), 0);
    ASSERT_TRUE(game.fixture.StepUntil([&] { return game.BagSlot(5).GetItem() != nullptr; }, 20));

    // A right click equips: the starter goes to the first free slot.
    game.Click(BagGame::At(game.BagSlot(5)), engine::ui::PointerButton::Right);
    game.Settle();
    EXPECT_EQ(game.ServerWorn().weaponID.Get(), IronSword);
    EXPECT_EQ(game.ServerSlot(0), Starter);
    EXPECT_EQ(game.ServerSlot(5), 0);

    // A right click on the worn weapon takes it off into the bag.
    ASSERT_TRUE(game.fixture.StepUntil([&] { return game.WornSlot(EquipmentType::Weapon).Item != nullptr; }, 20));
    game.Click(BagGame::At(game.WornSlot(EquipmentType::Weapon)), engine::ui::PointerButton::Right);
    game.Settle();
    EXPECT_EQ(game.ServerWorn().weaponID.Get(), 0);
    EXPECT_EQ(game.ServerSlot(3), IronSword);

    // A stack dropped on the open floor is thrown down whole; dropped on the window, it stays.
    ASSERT_TRUE(game.fixture.StepUntil([&] { return game.BagSlot(1).GetItem() != nullptr; }, 20));
    const auto windowCorners = engine::ui::RectOf(game.bag.page->GetObject()).WorldCorners();
    game.Drag(BagGame::At(game.BagSlot(2)), windowCorners[1] + engine::Vec2{4.0f, -4.0f});  // the window's margin
    EXPECT_EQ(game.ServerSlot(2), WoodenShield);
    EXPECT_EQ(game.ServerWorldItems(), 0);
    game.Drag(BagGame::At(game.BagSlot(1)), OpenFloor);
    EXPECT_EQ(game.ServerSlot(1), 0);
    ASSERT_EQ(game.ServerWorldItems(), 1);
    EXPECT_EQ(game.fixture.game->Server().FindAll<game::Item>().front()->Quantity(), 2);
}

// Using a cosmetic in the bag wears it, and using it again while it is worn takes it off; each
// says so on the toast. The bag keeps the item either way.
TEST(BagGestures, ARightClickOnACosmeticWearsItAndASecondTakesItOff) {
    BagGame game({{BlondLook, 1}}, {});
    ASSERT_TRUE(game.isBound);
    engine::World& client = game.Client();
    game::Cosmetics::SetSavedChoice(client, game::Cosmetics::Kind::Look, 0);
    game::UIMessage* toast = game::UIMessage::Instance(client);
    ASSERT_NE(toast, nullptr);

    game.Click(BagGame::At(game.BagSlot(0)), engine::ui::PointerButton::Right);
    EXPECT_EQ(toast->Text(), "Now wearing: Blond Look");
    EXPECT_EQ(toast->Type(), game::UIMessage::MessageType::Info);
    EXPECT_EQ(game::Cosmetics::SavedChoice(client, game::Cosmetics::Kind::Look), 2);

    game.Click(BagGame::At(game.BagSlot(0)), engine::ui::PointerButton::Right);
    EXPECT_EQ(toast->Text(), "Took off: Blond Look");
    EXPECT_EQ(game::Cosmetics::SavedChoice(client, game::Cosmetics::Kind::Look), 0);
    game.Settle();
    EXPECT_EQ(game.ServerSlot(0), BlondLook);
}

// A bag item refused by the equipment window: the window's own check swallows a wearable dropped
// on the wrong slot, and the bag screen refuses a mismatch that reaches it anyway.
TEST(BagGestures, AWrongSlotTypeIsRefusedAndLoggedAndNothingIsSent) {
    BagGame game({{IronSword, 1}}, {});
    ASSERT_TRUE(game.isBound);
    engine::log::CaptureSink log;
    game.Drag(BagGame::At(game.BagSlot(0)), BagGame::At(game.WornSlot(EquipmentType::Armor)));
    EXPECT_TRUE(log.Contains(game::UIEquipmentSlot::WrongSlotLog));
    EXPECT_EQ(game.ServerSlot(0), IronSword);
    EXPECT_EQ(game.ServerWorn().armorID.Get(), 0);
    EXPECT_EQ(game.ServerWorldItems(), 0);

    game.bag.equipment->OnItemDroppedOnEquipment.Invoke(game.WornSlot(EquipmentType::Helmet), game.BagSlot(0));
    game.Settle();
    EXPECT_TRUE(log.Contains(game::UIInventoryController::WrongTypeLog));
    EXPECT_EQ(game.ServerWorn().helmetID.Get(), 0);
    EXPECT_EQ(game.ServerWorn().weaponID.Get(), 0);
}

// A worn item dragged onto the open floor goes down as one drop and its widget clears at once; a
// worn item dragged onto a full bag stays on.
TEST(BagGestures, AWornItemDraggedOutIsDroppedOnceAndAFullBagKeepsItOn) {
    std::vector<std::pair<int, int>> full(12, {Bone, 1});
    BagGame game(full, {{EquipmentType::Weapon, Starter}, {EquipmentType::Armor, LeatherVest}});
    ASSERT_TRUE(game.isBound);
    ASSERT_TRUE(game.fixture.StepUntil([&] { return game.WornSlot(EquipmentType::Armor).Item != nullptr; }, 20));
    engine::log::CaptureSink log;

    game.Drag(BagGame::At(game.WornSlot(EquipmentType::Weapon)), BagGame::At(game.BagSlot(4)));
    EXPECT_TRUE(log.Contains(game::UIInventoryController::BagFullLog));
    EXPECT_EQ(game.ServerWorn().weaponID.Get(), Starter);
    EXPECT_EQ(game.ServerWorldItems(), 0);

    auto& events = engine::ui::EventSystem::For(game.Client());
    events.PointerDown(engine::ui::EventSystem::MouseLeftId, BagGame::At(game.WornSlot(EquipmentType::Armor)));
    events.PointerMove(engine::ui::EventSystem::MouseLeftId, OpenFloor);
    events.PointerUp(engine::ui::EventSystem::MouseLeftId, OpenFloor);
    game.fixture.Step();
    EXPECT_EQ(game.WornSlot(EquipmentType::Armor).Item, nullptr);  // before the server answers
    game.Settle();
    EXPECT_EQ(game.ServerWorn().armorID.Get(), 0);
    ASSERT_EQ(game.ServerWorldItems(), 1);
    EXPECT_EQ(game.fixture.game->Server().FindAll<game::Item>().front()->itemID.Get(), LeatherVest);
    EXPECT_EQ(game.WornSlot(EquipmentType::Armor).Item, nullptr);
}

// The equipment window drawn with all five slots worn, then with none.
TEST(BagGestures, TheEquipmentWindowFullAndEmpty) {
    BagGame game({}, {{EquipmentType::Weapon, IronSword},
                      {EquipmentType::Shield, WoodenShield},
                      {EquipmentType::Armor, LeatherVest},
                      {EquipmentType::Boots, LeatherBoots},
                      {EquipmentType::Helmet, IronHelm}});
    ASSERT_TRUE(game.isBound);
    ASSERT_TRUE(game.fixture.StepUntil([&] { return game.WornSlot(EquipmentType::Helmet).Item != nullptr; }, 20));
    const EquipmentType types[] = {EquipmentType::Weapon, EquipmentType::Shield, EquipmentType::Armor,
                                   EquipmentType::Boots, EquipmentType::Helmet};
    for (const EquipmentType type : types) {
        const game::UIEquipmentSlot& slot = game.WornSlot(type);
        ASSERT_NE(slot.Item, nullptr) << static_cast<int>(type);
        EXPECT_EQ(slot.icon->sprite->name, slot.Item->SlotSprite);
    }
    EXPECT_FALSE(screentest::SaveScreen(*game.renderer, "equipment_full_x2").empty());

    // Everything taken off into the (empty) bag: each slot shows its empty-slot picture.
    for (const EquipmentType type : types) game.ServerBag().CmdUnequipItem(type);
    ASSERT_TRUE(game.fixture.StepUntil([&] { return game.WornSlot(EquipmentType::Helmet).Item == nullptr; }, 50));
    game.Settle();
    for (const EquipmentType type : types) {
        const game::UIEquipmentSlot& slot = game.WornSlot(type);
        EXPECT_EQ(slot.Item, nullptr);
        ASSERT_NE(slot.icon->sprite, nullptr) << static_cast<int>(type);
        EXPECT_EQ(slot.icon->sprite, slot.defaultSprite);
    }
    EXPECT_FALSE(screentest::SaveScreen(*game.renderer, "equipment_empty_x2").empty());
}

// In touch mode a second tap on the same slot within 0.45 s acts as the right click (equip); two
// taps on different slots, or taps too far apart, only open the description.
TEST(BagGestures, ADoubleTapOnASlotEquipsInTouchModeOnly) {
    BagGame game({{IronSword, 1}, {WoodenShield, 1}}, {});
    ASSERT_TRUE(game.isBound);
    game::GameInput::SetForceTouch(game.Client(), true, false);
    game.Click(BagGame::At(game.BagSlot(0)));
    game.Click(BagGame::At(game.BagSlot(1)));
    game.fixture.Step(30);  // 0.6 s
    game.Click(BagGame::At(game.BagSlot(0)));
    game.Settle();
    EXPECT_EQ(game.ServerWorn().weaponID.Get(), 0);
    EXPECT_EQ(game.ServerWorn().shieldID.Get(), 0);
    EXPECT_TRUE(game.bag.page->DescriptionOpen());

    game.Click(BagGame::At(game.BagSlot(0)));
    game.Settle();
    EXPECT_EQ(game.ServerWorn().weaponID.Get(), IronSword);

    // The same double tap on a worn slot takes it off.
    ASSERT_TRUE(game.fixture.StepUntil([&] { return game.WornSlot(EquipmentType::Weapon).Item != nullptr; }, 20));
    game.fixture.Step(30);
    game.Click(BagGame::At(game.WornSlot(EquipmentType::Weapon)));
    game.Click(BagGame::At(game.WornSlot(EquipmentType::Weapon)));
    game.Settle();
    EXPECT_EQ(game.ServerWorn().weaponID.Get(), 0);

    // Without touch mode two quick clicks only select and deselect.
    game::GameInput::SetForceTouch(game.Client(), false, false);
    game.fixture.Step(30);
    ASSERT_TRUE(game.fixture.StepUntil([&] { return game.BagSlot(1).GetItem() != nullptr; }, 20));
    const int shieldSlot = game.BagSlot(1).GetItem()->ItemID == WoodenShield ? 1 : 0;
    game.Click(BagGame::At(game.BagSlot(shieldSlot)));
    game.Click(BagGame::At(game.BagSlot(shieldSlot)));
    game.Settle();
    EXPECT_EQ(game.ServerWorn().shieldID.Get(), 0);
}

// The description panel of each kind as the controller fills it: a weapon offers EQUIP with its
// comparison against the worn one, a potion USE, a material no button, a worn item UNEQUIP (which
// takes it off when pressed).
TEST(BagGestures, TheDescriptionPanelOffersEachKindsOwnAction) {
    BagGame game({{IronSword, 1}, {SmallPotion, 1}, {Bone, 2}}, {{EquipmentType::Weapon, Starter}});
    ASSERT_TRUE(game.isBound);
    ASSERT_TRUE(game.fixture.StepUntil([&] { return game.WornSlot(EquipmentType::Weapon).Item != nullptr; }, 20));
    auto& panel = *game.bag.page->GetObject().FindChild("Description")->Get<game::UIInventoryDescription>();
    struct Case {
        const char* name;
        int slot;
        const char* label;
    };
    for (const Case c : {Case{"weapon", 0, "EQUIP"}, Case{"potion", 1, "USE"}, Case{"material", 2, ""}}) {
        SCOPED_TRACE(c.name);
        game.Click(BagGame::At(game.BagSlot(c.slot)));
        game.fixture.Step(2);
        ASSERT_TRUE(panel.IsOpen());
        EXPECT_EQ(game.bag.page->SelectedIndex(), c.slot);
        const bool hasButton = std::string(c.label).size() > 0;
        EXPECT_EQ(panel.ActionRow() != nullptr && panel.ActionRow()->IsActiveSelf(), hasButton);
        if (hasButton) {
            EXPECT_EQ(panel.MainLabel()->text, c.label);
        }
        // The whole text fits in the panel, above its button row.
        engine::ui::Text& body = *panel.description.Get();
        engine::ui::RectTransform& bodyRect = engine::ui::RectOf(body.GetObject());
        EXPECT_GE(bodyRect.Size().y + 0.5f, body.PreferredHeight());
        EXPECT_GE(bodyRect.WorldCorners()[0].y, engine::ui::RectOf(panel.GetObject()).WorldCorners()[0].y);
        if (c.slot == 0) {
            EXPECT_NE(panel.description->text.find(game::ItemCompare::Better), std::string::npos);
            EXPECT_EQ(panel.MainButton()->SizeDelta(), (engine::Vec2{64.0f, 16.0f}));
            EXPECT_EQ(panel.MainButton()->AnchoredPosition(), (engine::Vec2{0.0f, 0.0f}));
        }
        EXPECT_FALSE(screentest::SaveScreen(*game.renderer, std::string("bag_panel_") + c.name + "_x2").empty());
        game.Click(BagGame::At(game.BagSlot(c.slot)));  // the same slot again closes it
        game.fixture.Step(2);
        EXPECT_FALSE(panel.IsOpen());
    }

    game.Click(BagGame::At(game.WornSlot(EquipmentType::Weapon)));
    game.fixture.Step(2);
    ASSERT_TRUE(panel.IsOpen());
    EXPECT_EQ(game.bag.page->SelectedIndex(), -1);
    ASSERT_NE(panel.ActionRow(), nullptr);
    EXPECT_EQ(panel.MainLabel()->text, "UNEQUIP");
    EXPECT_EQ(panel.description->text.find(game::ItemCompare::Better), std::string::npos);
    EXPECT_FALSE(screentest::SaveScreen(*game.renderer, "bag_panel_worn_x2").empty());
    game.Click(screentest::CentreOf(panel.MainButton()->GetObject()));
    game.Settle();
    EXPECT_EQ(game.ServerWorn().weaponID.Get(), 0);
}

// ---- The craft glow ----

game::UICraftGlow& GlowOf(game::UIInventorySlot& slot) { return *slot.GetObject().Get<game::UICraftGlow>(); }

// A stack glows exactly while the local player could craft it: in a match, alive, with the
// recipe's amount and without its buff. A glowing stack crafts on a plain click.
TEST(CraftGlow, AStackGlowsOnlyWhileItsRecipeCanBeCraftedAndThenAClickCrafts) {
    BagGame game({{Bone, 3}, {BatWing, 3}}, {});
    ASSERT_TRUE(game.isBound);
    ASSERT_NE(game.BagSlot(0).GetObject().Get<game::UICraftGlow>(), nullptr);
    game.fixture.Step(12);
    // In the lobby nothing glows, and nothing was built for it.
    EXPECT_FALSE(GlowOf(game.BagSlot(1)).Active());
    EXPECT_EQ(GlowOf(game.BagSlot(1)).Frame(), nullptr);

    engine::Object* server = game.fixture.ServerPlayer(game.owner.userId);
    testsupport::SeatInMatch(game.fixture.game->Server(), 0, {server});
    ASSERT_TRUE(game.fixture.StepUntil([&] { return GlowOf(game.BagSlot(1)).Active(); }, 50));
    EXPECT_FALSE(GlowOf(game.BagSlot(0)).Active());  // three bones of four
    ASSERT_NE(GlowOf(game.BagSlot(1)).Frame(), nullptr);
    EXPECT_TRUE(GlowOf(game.BagSlot(1)).Frame()->IsEnabled());

    // One bone more: it glows within 0.2 s of the bag arriving.
    game.ServerBag().InventoryData().AddItem(Bone, 1);
    game.ServerBag().SyncToOwner();
    ASSERT_TRUE(game.fixture.StepUntil([&] { return game.BagSlot(0).GetQuantity() == 4; }, 20));
    game.fixture.Step(11);
    EXPECT_TRUE(GlowOf(game.BagSlot(0)).Active());

    // A plain click on the glowing bones crafts the bone ward; the buff then stops the glow.
    game.Click(BagGame::At(game.BagSlot(0)));
    game.Settle();
    auto& stats = *server->Get<game::PlayerStats>();
    EXPECT_TRUE(stats.HasCraftBuff(game::PlayerStats::CraftBuff::BoneWard));
    EXPECT_FALSE(game.bag.page->DescriptionOpen());

    // Dead: no stack glows.
    game.fixture.Step(12);
    ASSERT_TRUE(GlowOf(game.BagSlot(1)).Active());
    server->Get<game::Health>()->ApplyDamage(100000, nullptr, game::DamagePopup::PopupType::Damage, {});
    ASSERT_TRUE(game.fixture.StepUntil([&] { return !GlowOf(game.BagSlot(1)).Active(); }, 50));
    EXPECT_FALSE(GlowOf(game.BagSlot(1)).Frame()->IsEnabled());
    for (int spark = 0; spark < game::UICraftGlow::SparkCount; ++spark) {
        EXPECT_FALSE(GlowOf(game.BagSlot(1)).Spark(spark)->IsEnabled());
    }
}

// The frame pulses as 0.55 + 0.45 sin 5t; the sparks start at ages 0, -0.3 and -0.6, show only
// from age 0, rise 12 units a second fading out, and start again at 0.9 into [-0.4, 0].
TEST(CraftGlow, TheFramePulsesAndTheSparksRiseOneAfterAnotherAndRestart) {
    BagGame game({{BatWing, 3}}, {});
    ASSERT_TRUE(game.isBound);
    testsupport::SeatInMatch(game.fixture.game->Server(), 0, {game.fixture.ServerPlayer(game.owner.userId)});
    game::UICraftGlow& glow = GlowOf(game.BagSlot(0));
    ASSERT_TRUE(game.fixture.StepUntil([&] { return glow.Active(); }, 50));
    const engine::World& client = game.Client();
    const float dt = client.GetTime().unscaledDeltaTime;
    ASSERT_GT(dt, 0.0f);
    // The frame on which it turned on already advanced every spark once.
    struct Spark {
        float start;
        bool isGold;
    };
    const Spark starts[] = {{0.0f, false}, {-0.3f, true}, {-0.6f, false}};
    std::vector<bool> restarted(3, false);
    for (int frame = 1; frame <= 100; ++frame) {
        SCOPED_TRACE(frame);
        const double now = client.GetTime().unscaledTime;
        EXPECT_NEAR(glow.Frame()->color.a, 0.55f + 0.45f * static_cast<float>(std::sin(5.0 * now)), 1e-4f);
        for (int index = 0; index < 3; ++index) {
            const float age = glow.SparkAge(index);
            const engine::ui::Image& image = *glow.Spark(index);
            EXPECT_EQ(image.IsEnabled(), age >= 0.0f) << index;
            if (!restarted[static_cast<std::size_t>(index)]) {
                const float expected = starts[index].start + static_cast<float>(frame) * dt;
                if (expected > game::UICraftGlow::SparkSeconds) {
                    restarted[static_cast<std::size_t>(index)] = true;
                    EXPECT_GE(age, -0.4f) << index;
                    EXPECT_LE(age, 0.0f) << index;
                } else {
                    EXPECT_NEAR(age, expected, 1e-4f) << index;
                }
            }
            if (image.IsEnabled()) {
                EXPECT_NEAR(image.color.a, 1.0f - age / 0.9f, 1e-4f) << index;
                EXPECT_EQ(image.color.r, starts[index].isGold ? game::UICraftGlow::Gold.r : 1.0f) << index;
                const engine::Vec2 at = engine::ui::RectOf(image.GetObject()).AnchoredPosition();
                if (!restarted[static_cast<std::size_t>(index)]) {
                    EXPECT_NEAR(at.y, 12.0f * age, 1e-3f) << index;
                }
                EXPECT_GE(at.x, -7.0f);
                EXPECT_LE(at.x, 7.0f);
            }
        }
        game.fixture.Step();
    }
    EXPECT_EQ(restarted, std::vector<bool>(3, true));
}

TEST(CraftGlow, TheDragIconsSlotCopyHasNoGlow) {
    BagGame game({}, {});
    ASSERT_TRUE(game.isBound);
    ASSERT_NE(game.bag.follower, nullptr);
    const auto* copy = game.bag.follower->GetObject().GetInChildren<game::UIInventorySlot>(true);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetObject().Get<game::UICraftGlow>(), nullptr);
    EXPECT_NE(game.BagSlot(0).GetObject().Get<game::UICraftGlow>(), nullptr);
}

}  // namespace
