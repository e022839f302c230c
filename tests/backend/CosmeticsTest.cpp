/*
 * Checks the cosmetics endpoints: unlocking for gold, listing what is owned, and claiming
 * cosmetics that lie in the bag as items. The BackendCosmetics fixture starts a backend with two
 * priced cosmetics and logs one user in, and AddGold raises the balance through the debug
 * endpoint, so that a test buys with a known amount. The last test stands outside the fixture and
 * takes its prices from the item catalogue file.
 */
#include "game/dto/CosmeticsResponse.hpp"
#include "game/dto/DebugAddGoldRequest.hpp"
#include "game/dto/SaveInventoryRequest.hpp"
#include "game/dto/UnlockRequestDto.hpp"

#include "tests/backend/BackendClient.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using test::BackendClient;
using test::BackendFixture;
using test::Read;

class BackendCosmetics : public ::testing::Test {
protected:
    void SetUp() override {
        userId = backend.CreateUser("Mia", "correct horse");
        auto reply = client.Login("Mia", "correct horse");
        // Returns from SetUp before the empty optional is read; a fatal failure here also keeps
        // the test body from running.
        ASSERT_TRUE(reply);
        login = *reply;
    }

    // The debug key, and not the player's login, is what this request carries. The reply is not
    // looked at here; a test sees the effect in the gold of a later answer.
    void AddGold(int amount) {
        client.Post("/stats/debug-add-gold", game::dto::DebugAddGoldRequest{static_cast<std::int32_t>(userId), amount},
                    {{"X-Debug-Key", backend.DebugKey()}});
    }

    // Static because it runs while `backend` is being built, before the members after it exist.
    // Item 42 costs 100 and 43 costs 0; an id missing here, such as 7, counts as no cosmetic.
    static test::BackendFixtureDef Prices() {
        test::BackendFixtureDef def;
        def.cosmeticPrices = {{42, 100}, {43, 0}};
        return def;
    }

    // Must stay above the client, which keeps a reference to it: members are built in this order
    // and destroyed in reverse.
    BackendFixture backend{Prices()};
    BackendClient client{backend};
    std::int64_t userId = 0;
    game::dto::TokenResponse login;
};

TEST_F(BackendCosmetics, UnlockWithoutEnoughGoldIsRefusedWithGoldInTheBody) {
    // One short of the price of 100, so the refusal is tested right at its edge.
    AddGold(99);
    auto refused =
        client.Post("/stats/cosmetics/unlock", game::dto::UnlockRequestDto{42}, BackendClient::Player(login));
    EXPECT_GE(refused->Status(), 400);
    EXPECT_NE(refused->Body().find("gold"), std::string::npos) << refused->Body();
    auto owned = Read<game::dto::CosmeticsResponse>(client.Get("/stats/cosmetics", BackendClient::Player(login)));
    EXPECT_TRUE(owned.unlocked.empty());
    // The refused unlock must leave the balance untouched.
    EXPECT_EQ(owned.gold, 99);
}

TEST_F(BackendCosmetics, UnlockChargesOnceAndAnswersTheOwnedList) {
    AddGold(150);
    auto unlocked =
        client.Post("/stats/cosmetics/unlock", game::dto::UnlockRequestDto{42}, BackendClient::Player(login));
    ASSERT_EQ(unlocked->Status(), 200);
    auto reply = Read<game::dto::CosmeticsResponse>(unlocked);
    EXPECT_EQ(reply.unlocked, (std::vector<std::int32_t>{42}));
    // 150 less the price of 100.
    EXPECT_EQ(reply.gold, 50);
    // Asking again for an owned cosmetic still answers with the list, marks it as already owned
    // and takes no second 100.
    auto again = Read<game::dto::CosmeticsResponse>(
        client.Post("/stats/cosmetics/unlock", game::dto::UnlockRequestDto{42}, BackendClient::Player(login)));
    EXPECT_TRUE(again.alreadyOwned);
    EXPECT_EQ(again.gold, 50);
    // An item without a price is a bad request; below, a priced one asked for without login
    // headers is 401.
    EXPECT_EQ(
        client.Post("/stats/cosmetics/unlock", game::dto::UnlockRequestDto{7}, BackendClient::Player(login))->Status(),
        400);
    EXPECT_EQ(client.Post("/stats/cosmetics/unlock", game::dto::UnlockRequestDto{43})->Status(), 401);
}

TEST_F(BackendCosmetics, ClaimItemsTurnsCosmeticsInTheBagIntoOwnedOnes) {
    game::dto::SaveInventoryRequest bag;
    // One item with a price and one without, so that the claim has to tell them apart.
    bag.items = {{.slotIndex = 0, .itemId = 43, .amount = 1}, {.slotIndex = 1, .itemId = 7, .amount = 1}};
    // Saving the bag goes out with the server key on top of the player's headers.
    ASSERT_EQ(client.Post("/inv/save", bag, client.Server(login))->Status(), 200);
    auto claimed = client.PostNoBody("/stats/cosmetics/claim-items", BackendClient::Player(login));
    ASSERT_EQ(claimed->Status(), 200);
    EXPECT_EQ(Read<game::dto::CosmeticsResponse>(claimed).unlocked, (std::vector<std::int32_t>{43}));
    // Item 43 has left the bag, and item 7 keeps its slot index 1 and does not move up. The
    // comparison is on the exact text, so the field order counts too.
    EXPECT_EQ(client.Get("/inv", BackendClient::Player(login))->Body(),
              R"({"items":[{"slotIndex":1,"itemId":7,"amount":1}]})");
    EXPECT_EQ(client.PostNoBody("/stats/cosmetics/claim-items")->Status(), 401);
}

}  // namespace

TEST(BackendCosmeticPrices, TheItemCatalogueServesAsThePriceList) {
    test::BackendFixtureDef def;
    // Needs QUORVANE_SOURCE_DIR to point at the source tree, as the real catalogue is read.
    def.cosmeticPricesFile = std::string(std::getenv("QUORVANE_SOURCE_DIR")) + "/assets/Items/items.json";
    BackendFixture backend{def};
    const std::int64_t userId = backend.CreateUser("Noa", "correct horse");
    BackendClient client{backend};
    auto login = client.Login("Noa", "correct horse");
    ASSERT_TRUE(login);
    client.Post("/stats/debug-add-gold", game::dto::DebugAddGoldRequest{static_cast<std::int32_t>(userId), 1000},
                {{"X-Debug-Key", backend.DebugKey()}});
    auto look = client.Post("/stats/cosmetics/unlock", game::dto::UnlockRequestDto{13002}, BackendClient::Player(*login));
    ASSERT_EQ(look->Status(), 200) << look->Body();
    // 1000 less 150 leaves 850, so a changed catalogue price for this item means changing the
    // number here.
    EXPECT_EQ(Read<game::dto::CosmeticsResponse>(look).gold, 850) << "13002 costs 150 in the catalogue";
    auto sword = client.Post("/stats/cosmetics/unlock", game::dto::UnlockRequestDto{2001}, BackendClient::Player(*login));
    EXPECT_EQ(sword->Status(), 400) << "gear is no cosmetic";
}
