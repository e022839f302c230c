/*
 * Pins down the JSON that the game exchanges with its backend, by comparing written bodies as
 * whole strings and by reading answers in which fields are left out.
 */
#include "engine/json/Json.hpp"

#include "game/dto/ChangeGoldRequest.hpp"
#include "game/dto/CosmeticsResponse.hpp"
#include "game/dto/FriendList.hpp"
#include "game/dto/InventoryResponse.hpp"
#include "game/dto/ReportBody.hpp"
#include "game/dto/SaveEquipmentRequest.hpp"
#include "game/dto/SaveInventoryRequest.hpp"

#include <gtest/gtest.h>

namespace {

using engine::json::FromJson;
using engine::json::ToJson;

TEST(Dto, BodiesUseTheExactKeysInOrder) {
    EXPECT_EQ(ToJson(game::dto::ChangeGoldRequest{.userId = 5, .amount = -30}), R"({"userId":5,"amount":-30})");
    // In the raw string, \n is a backslash and a letter, so the line break in Context must be
    // written escaped.
    EXPECT_EQ(ToJson(game::dto::ReportBody{.Name = "Mia", .Reason = "chat", .Context = "a\nb"}),
              R"({"Name":"Mia","Reason":"chat","Context":"a\nb"})");
    game::dto::SaveInventoryRequest bag;
    // An empty list is still written as [], not dropped.
    EXPECT_EQ(ToJson(bag), R"({"items":[]})");
    bag.items.push_back({.slotIndex = 2, .itemId = 17, .amount = 3});
    EXPECT_EQ(ToJson(bag), R"({"items":[{"slotIndex":2,"itemId":17,"amount":3}]})");
    game::dto::SaveEquipmentRequest equipment;
    equipment.items.push_back({.equipmentType = 4, .itemId = 9});
    EXPECT_EQ(ToJson(equipment), R"({"items":[{"equipmentType":4,"itemId":9}]})");
}

// Both answers parse as valid records; only the optional list tells them apart. With a plain list,
// a faulty answer would look like a player who owns nothing.
TEST(Dto, BagAnswerWithoutItemsIsTellableFromAnEmptyBag) {
    auto missing = FromJson<game::dto::InventoryResponse>(R"({})");
    auto empty = FromJson<game::dto::InventoryResponse>(R"({"items":[]})");
    ASSERT_TRUE(missing.HasRecord() && empty.HasRecord());
    EXPECT_FALSE(missing.record.items.has_value());
    EXPECT_TRUE(empty.record.items.has_value());
}

TEST(Dto, MissingListsOfFriendsAndCosmeticsReadAsEmpty) {
    auto friends = FromJson<game::dto::FriendList>(R"({"friends":[{"userId":3,"name":"Ona"}]})");
    ASSERT_TRUE(friends.HasRecord());
    ASSERT_EQ(friends.record.friends.size(), 1u);
    // The friend entry has no "online" key, so the flag falls back to false.
    EXPECT_FALSE(friends.record.friends[0].online);
    EXPECT_TRUE(friends.record.incoming.empty());
    auto cosmetics = FromJson<game::dto::CosmeticsResponse>(R"({"gold":12})");
    ASSERT_TRUE(cosmetics.HasRecord());
    // Here the absent list is simply empty, while the gold beside it is still read.
    EXPECT_TRUE(cosmetics.record.unlocked.empty());
    EXPECT_EQ(cosmetics.record.gold, 12);
}

}  // namespace
