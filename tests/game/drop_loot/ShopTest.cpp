/*
 * Buys gear and cosmetics along the whole path: a command from the client, the game server's
 * decision, the backend over HTTP and the toast that comes back. ShopGame prepares an account with
 * gold, connects it and puts the player beside the merchant. Results are read in up to three
 * places, the server's gold, the client's bag and the backend's stored stats, which don't all
 * change at the same moment. That is why the tests wait with StepUntil for whatever arrives later,
 * and first of all for the starting gold.
 */
#include "engine/core/Object.hpp"
#include "engine/log/Log.hpp"
#include "engine/web/WebClient.hpp"

#include "game/data/ItemDatabase.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/npcs/Merchant.hpp"
#include "game/npcs/TavernMerchant.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/ui/UIMerchant.hpp"
#include "game/ui/UIMessage.hpp"
#include "game/ui/UIShopWindow.hpp"

#include "tests/game/player/ItemsFixture.hpp"
#include "tests/support/MatchSetup.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using testsupport::ItemsFixture;
using testsupport::TestAccount;

constexpr int IronSword = 2002;     // 45 gold, in Fred's stock
constexpr int KnightsPlate = 1003;  // 90 gold, sold by no merchant
constexpr engine::Vec2 Fred = game::TavernMerchant::Position;
// One unit is close enough to buy gear; FiveAway is refused.
constexpr engine::Vec2 NearFred{Fred.x, Fred.y - 1.0f};
constexpr engine::Vec2 FiveAway{Fred.x - 5.0f, Fred.y};
constexpr int BlondLook = 13002;  // cosmetic, 150 gold

test::BackendFixtureDef CosmeticPrices() {
    test::BackendFixtureDef def;
    def.cosmeticPrices = {{BlondLook, 150}};
    return def;
}

/// One player with gold on his account and a toast line on his client, next to the tavern's
/// merchant.
struct ShopGame {
    // The order matters: the gold is booked before the player connects, so that loading the
    // account brings it in. Placing comes last because it needs the player's object on the server.
    explicit ShopGame(int gold) : fixture(1, {}, CosmeticPrices()) {
        buyer = fixture.CreateAccount("buyer");
        AddGold(gold);
        isReady = fixture.ConnectAndLoad(0, buyer);
        toast = &fixture.AddToastLine(0);
        Place(NearFred);
    }
    // Blocks until the backend answers or ten seconds pass. The result shows up later, when each
    // test waits for the server's gold to reach the amount.
    void AddGold(int amount) {
        engine::web::WebClient web;
        web.SendBlocking(
            {.method = engine::web::WebMethod::PostJson,
             .url = fixture.backend.BaseUrl() + "/stats/debug-add-gold",
             .headers = {{"X-Debug-Key", fixture.backend.DebugKey()}},
             .body = R"({"userId":)" + std::to_string(buyer.userId) + R"(,"amount":)" + std::to_string(amount) + "}",
             .timeoutSeconds = 10});
    }
    // Moves the server's object, since the server decides whether a merchant is near.
    void Place(engine::Vec2 at) { fixture.ServerPlayer(buyer.userId)->SetPosition({at.x, at.y, 0.0f}); }
    /// Buys from the client and waits for the answer's toast.
    std::string Buy(int itemID) {
        // An answer is recognised by the text changing, within 100 steps at most. The toast is
        // cleared afterwards because several refusals in a row carry the same words, and the
        // second would otherwise look like no answer. If none comes, the old text is returned.
        const std::string before = toast->Text();
        fixture.ClientPlayer(0)->Get<game::Player>()->CmdBuyItem(itemID);
        fixture.StepUntil([&] { return toast->Text() != before; }, 100);
        const std::string shown = toast->Text();
        toast->Clear();
        return shown;
    }
    int ServerGold() { return fixture.ServerPlayer(buyer.userId)->Get<game::PlayerAccount>()->gold.Get(); }
    std::string StoredStats() {
        engine::web::WebClient web;
        return web
            .SendBlocking({.method = engine::web::WebMethod::Get,
                           .url = fixture.backend.BaseUrl() + "/stats/me",
                           .headers = {{"Authorization", "Bearer " + buyer.token}, {"X-Session-Id", buyer.sessionId}},
                           .body = {},
                           .timeoutSeconds = 10})
            ->Body();
    }
    // Adds up quantities over all slots, so an item split over several stacks is counted in full.
    int ClientCount(int itemID) {
        int count = 0;
        for (const auto& slot : fixture.ClientBag(0)->InventoryData().GetList())
            count += slot.itemID == itemID ? slot.quantity : 0;
        return count;
    }

    ItemsFixture fixture;
    TestAccount buyer;
    game::UIMessage* toast = nullptr;
    bool isReady = false;
};

TEST(PlayerShop, GearNextToAMerchantTakesTheGoldAndSendsTheWholeBag) {
    ShopGame shop(100);
    ASSERT_TRUE(shop.isReady);
    ASSERT_TRUE(shop.fixture.StepUntil([&] { return shop.ServerGold() == 100; }));
    EXPECT_EQ(shop.Buy(IronSword), game::Player::BoughtText);
    // 100 - 45 = 55, read without further waiting: the gold is already gone when the toast
    // arrives. The bag may reach the client later, so it gets its own wait.
    EXPECT_EQ(shop.ServerGold(), 55);
    EXPECT_TRUE(shop.fixture.StepUntil([&] { return shop.ClientCount(IronSword) == 1; }));
    // The backend is asked only after open web requests have settled; earlier it could still
    // report the old gold.
    shop.fixture.game->SettleWeb();
    EXPECT_NE(shop.StoredStats().find("\"gold\":55"), std::string::npos) << shop.StoredStats();
}

TEST(PlayerShop, RefusalsTakeNothing) {
    // 60 gold would pay for the sword at 45, so its refusals can't come from the price. It doesn't
    // cover the plate at 90, yet that row expects the general failure text: not being sold is
    // found before the price matters. The cosmetic at 150 fails on gold alone, even five units
    // away, as it needs no merchant nearby.
    ShopGame shop(60);
    ASSERT_TRUE(shop.isReady);
    ASSERT_TRUE(shop.fixture.StepUntil([&] { return shop.ServerGold() == 60; }));
    // Must exist before the first attempt. It keeps collecting across rows, so each expected
    // fragment is worded differently and can't be satisfied by an earlier row.
    engine::log::CaptureSink log;
    struct Case {
        const char* name;
        engine::Vec2 at;
        bool isInMatch;
        int itemID;
        std::string answer;
        std::string logged;
    };
    const Case cases[] = {
        {"five units away", FiveAway, false, IronSword, game::Player::PurchaseFailedText, "kein Händler"},
        {"in a match", NearFred, true, IronSword, game::Player::PurchaseFailedText, "im Match"},
        {"sold by no merchant", NearFred, false, KnightsPlate, game::Player::PurchaseFailedText, "wird nicht verkauft"},
        {"unknown id", NearFred, false, 99999, game::Player::PurchaseFailedText, ""},
        {"a cosmetic beyond the gold", FiveAway, false, BlondLook, game::Player::NotEnoughGoldText, ""},
    };
    engine::Object* player = shop.fixture.ServerPlayer(shop.buyer.userId);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shop.Place(c.at);
        // Written in every row, so the match of the second row doesn't leak into the next; -1
        // means no match.
        player->Get<game::LobbyPlayer>()->currentMatchId = c.isInMatch ? 0 : -1;
        EXPECT_EQ(shop.Buy(c.itemID), c.answer);
        if (!c.logged.empty()) {
            EXPECT_TRUE(log.Contains(c.logged));
        }
        EXPECT_EQ(shop.ServerGold(), 60);
    }
    EXPECT_EQ(shop.ClientCount(IronSword), 0);
}

TEST(PlayerShop, ACosmeticIsBoughtThroughTheBackendAnywhereInTheLobby) {
    ShopGame shop(200);
    ASSERT_TRUE(shop.isReady);
    ASSERT_TRUE(shop.fixture.StepUntil([&] { return shop.ServerGold() == 200; }));
    shop.Place(FiveAway);
    // Sent directly instead of through Buy, since the wait here is for the gold, with more steps
    // allowed for the trip through the backend: 200 - 150 = 50.
    shop.fixture.ClientPlayer(0)->Get<game::Player>()->CmdBuyItem(BlondLook);
    ASSERT_TRUE(shop.fixture.StepUntil([&] { return shop.ServerGold() == 50; }, 300));
    shop.fixture.game->SettleWeb();
    EXPECT_NE(shop.StoredStats().find("\"gold\":50"), std::string::npos) << shop.StoredStats();
    // A second try costs 150 with 50 left, and the answer is about gold although the cosmetic is
    // already owned.
    EXPECT_EQ(shop.Buy(BlondLook), game::Player::NotEnoughGoldText);
}

// The window asks the server and follows what comes back: the gold of a gear purchase without
// reopening, and a bought cosmetic turning OWNED on its next ownership check.
TEST(PlayerShop, TheWindowFollowsTheGoldOfAPurchaseAndMarksABoughtCosmeticOwned) {
    ShopGame shop(400);
    ASSERT_TRUE(shop.isReady);
    ASSERT_TRUE(shop.fixture.StepUntil([&] { return shop.ServerGold() == 400; }));
    engine::World& client = shop.fixture.game->Client(0);
    game::UIMerchant* merchant = game::UIMerchant::Instance(client);
    ASSERT_NE(merchant, nullptr);
    game::UIShopWindow* window = merchant->Shop();
    ASSERT_NE(window, nullptr);
    merchant->BindPlayer(shop.fixture.ClientPlayer(0)->Get<game::Player>());
    const auto stock = client.FindFirst<game::Merchant>()->inventoryData;
    ASSERT_TRUE(shop.fixture.StepUntil([&] {
        // Tried again on every step, because opening is refused until the client sees its player
        // near the merchant.
        merchant->Open(stock);
        return merchant->IsOpen();
    }, 100)) << "opens once the client sees its player next to the merchant";
    // Finds the cell that shows an item now, or -1. It is asked anew each time, since indices
    // change with the tab, and the ASSERT_GE checks keep -1 from being clicked.
    const auto cellOf = [&](int itemID) {
        for (int index = 0; index < game::UIShopWindow::Columns * game::UIShopWindow::Rows; ++index) {
            if (window->CellAt(index).item && window->CellAt(index).item->ItemID == itemID) return index;
        }
        return -1;
    };
    ASSERT_GE(cellOf(IronSword), 0);
    window->ClickCell(cellOf(IronSword));
    window->PressBuy();
    // 400 - 45 = 355, shown while the window stays open. The later cosmetic leaves 355 - 150 =
    // 205.
    EXPECT_TRUE(shop.fixture.StepUntil([&] { return window->GoldText().text == "355"; }, 200));
    EXPECT_TRUE(window->IsOpen());

    window->StyleTab().onClick.Invoke();
    ASSERT_GE(cellOf(BlondLook), 0);
    window->ClickCell(cellOf(BlondLook));
    window->PressBuy();
    // The price label turns only after the ownership check has come back, hence the longer wait;
    // label and button are then expected to agree with it.
    EXPECT_TRUE(shop.fixture.StepUntil([&] { return window->CellAt(cellOf(BlondLook)).price->text == "OWNED"; }, 300));
    EXPECT_EQ(window->BuyLabel().text, "OWNED");
    EXPECT_FALSE(window->BuyButton().interactable);
    EXPECT_EQ(window->GoldText().text, "205");
}

}  // namespace
