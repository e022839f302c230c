/*
 * Checks how a player's bag and equipment are saved, loaded, replaced and guarded over HTTP. One
 * account is logged in before a test body runs; loads use its Player headers, while accepted saves
 * use the Server headers, which carry the server key as well. Saves go out as typed requests or as
 * raw JSON where the types could not express the mistake, and their effect is judged by a later
 * load, not by looking into the database.
 */
#include "game/dto/EquipmentResponse.hpp"
#include "game/dto/InventoryResponse.hpp"
#include "game/dto/SaveEquipmentRequest.hpp"
#include "game/dto/SaveInventoryRequest.hpp"

#include "tests/backend/BackendClient.hpp"

#include <gtest/gtest.h>

namespace {

using test::BackendClient;
using test::BackendFixture;
using test::Read;

class BackendInventory : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so the tests can use login without
    // checking it again.
    void SetUp() override {
        backend.CreateUser("Mia", "correct horse");
        auto reply = client.Login("Mia", "correct horse");
        ASSERT_TRUE(reply);
        login = *reply;
    }

    // Declared before client, which is built from it; members are made in this order and destroyed
    // in reverse, so the backend outlives its client.
    BackendFixture backend;
    BackendClient client{backend};
    game::dto::TokenResponse login;
};

TEST_F(BackendInventory, NewAccountLoadsEmptyListsThatArePresent) {
    auto bag = client.Get("/inv", BackendClient::Player(login));
    ASSERT_EQ(bag->Status(), 200);
    // Compared as text, since a missing or null list must not pass for an empty one.
    EXPECT_EQ(bag->Body(), R"({"items":[]})");
    auto equipment = client.Get("/equipment", BackendClient::Player(login));
    ASSERT_EQ(equipment->Status(), 200);
    EXPECT_EQ(equipment->Body(), R"({"items":[]})");
}

TEST_F(BackendInventory, SavedBagAndEquipmentLoadBack) {
    game::dto::SaveInventoryRequest bag;
    bag.items = {{.slotIndex = 0, .itemId = 7, .amount = 2}, {.slotIndex = 11, .itemId = 3, .amount = 1}};
    ASSERT_EQ(client.Post("/inv/save", bag, client.Server(login))->Status(), 200);
    game::dto::SaveEquipmentRequest equipment;
    equipment.items = {{.equipmentType = 2, .itemId = 40}, {.equipmentType = 0, .itemId = 41}};
    ASSERT_EQ(client.Post("/equipment/save", equipment, client.Server(login))->Status(), 200);

    auto loadedBag = Read<game::dto::InventoryResponse>(client.Get("/inv", BackendClient::Player(login)));
    ASSERT_TRUE(loadedBag.items.has_value());
    ASSERT_EQ(loadedBag.items->size(), 2u);
    // Slots are sparse: slot 11 comes back at list position 1, and the empty slots between are not
    // listed.
    EXPECT_EQ((*loadedBag.items)[1].slotIndex, 11);
    EXPECT_EQ((*loadedBag.items)[1].itemId, 3);
    auto loadedEquipment = Read<game::dto::EquipmentResponse>(client.Get("/equipment", BackendClient::Player(login)));
    ASSERT_TRUE(loadedEquipment.items.has_value());
    ASSERT_EQ(loadedEquipment.items->size(), 2u);
    // Type 2 was sent first, yet type 0 with item 41 is expected first, so the order of the load
    // does not follow the order of the save.
    EXPECT_EQ((*loadedEquipment.items)[0].equipmentType, 0);
    EXPECT_EQ((*loadedEquipment.items)[0].itemId, 41);

    // A save replaces the whole bag: after this one-item save, slots 0 and 11 are gone instead of
    // being merged with slot 4.
    bag.items = {{.slotIndex = 4, .itemId = 9, .amount = 5}};
    ASSERT_EQ(client.Post("/inv/save", bag, client.Server(login))->Status(), 200);
    auto replaced = Read<game::dto::InventoryResponse>(client.Get("/inv", BackendClient::Player(login)));
    ASSERT_EQ(replaced.items->size(), 1u);
    EXPECT_EQ((*replaced.items)[0].itemId, 9);
}

TEST_F(BackendInventory, SavesNeedTheServerKeyAndTheSession) {
    game::dto::SaveInventoryRequest bag;
    bag.items = {{.slotIndex = 0, .itemId = 7, .amount = 2}};
    // The session without the server key answers 403; the next line has the key without a session
    // and answers 401.
    EXPECT_EQ(client.Post("/inv/save", bag, BackendClient::Player(login))->Status(), 403);
    EXPECT_EQ(client.Post("/inv/save", bag, {{"X-Server-Key", backend.ServerKey()}})->Status(), 401);
    EXPECT_EQ(client.Post("/equipment/save", game::dto::SaveEquipmentRequest{}, BackendClient::Player(login))->Status(),
              403);
    EXPECT_EQ(client.Get("/inv")->Status(), 401);
    // A token alone is not enough for a load, as the session must come with it.
    EXPECT_EQ(client.Get("/equipment", {{"Authorization", "Bearer " + login.token}})->Status(), 401);
    // The refused saves above must have stored nothing.
    EXPECT_EQ(client.Get("/inv", BackendClient::Player(login))->Body(), R"({"items":[]})");
}

TEST_F(BackendInventory, InvalidSavesChangeNothing) {
    game::dto::SaveInventoryRequest bag;
    // A valid bag is saved first so that a bad save would have something to damage.
    bag.items = {{.slotIndex = 1, .itemId = 7, .amount = 2}};
    ASSERT_EQ(client.Post("/inv/save", bag, client.Server(login))->Status(), 200);
    // A missing or null list is refused instead of being read as an empty one, which would wipe
    // the bag because a save replaces everything. Item id 0 and amount 0 are refused too, while
    // slot 0 is valid in other tests.
    const char* badBags[] = {
        R"({})",
        R"({"items":null})",
        R"({"items":[{"slotIndex":-1,"itemId":7,"amount":1}]})",
        R"({"items":[{"slotIndex":0,"itemId":0,"amount":1}]})",
        R"({"items":[{"slotIndex":0,"itemId":7,"amount":0}]})",
        R"({"items":[{"slotIndex":"0","itemId":7,"amount":1}]})",
        R"({"items":"all"})",
    };
    for (const char* body : badBags) {
        EXPECT_EQ(client.PostText("/inv/save", body, client.Server(login))->Status(), 400) << body;
    }
    const char* badEquipment[] = {
        R"({"items":[{"equipmentType":5,"itemId":7}]})",
        R"({"items":[{"equipmentType":0,"itemId":-3}]})",
    };
    for (const char* body : badEquipment) {
        EXPECT_EQ(client.PostText("/equipment/save", body, client.Server(login))->Status(), 400) << body;
    }
    auto loaded = Read<game::dto::InventoryResponse>(client.Get("/inv", BackendClient::Player(login)));
    ASSERT_EQ(loaded.items->size(), 1u);
    EXPECT_EQ((*loaded.items)[0].slotIndex, 1);
}

}  // namespace
