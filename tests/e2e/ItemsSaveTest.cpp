/*
 * Follows one account through two logins on the same running server: the first client changes bag
 * and equipment and leaves, the second must see exactly that result. A final look at the backend
 * checks where the cosmetic ended up.
 */
#include "tests/e2e/ItemsClient.hpp"

#include <gtest/gtest.h>

namespace {

using namespace e2e::items;
using e2e::LoopbackStack;

TEST(ItemsEndToEnd, WhatAClientChangedBeforeItDisconnectedComesBackAtTheNextLogin) {
    LoopbackStack stack({"mia"}, Password);
    ASSERT_TRUE(stack.IsBackendUp());
    ASSERT_TRUE(stack.MakeKeyFile());
    BackendCalls backend(stack.BackendUrl());
    ASSERT_TRUE(
        backend.Seed("mia",
                     R"({"items":[{"slotIndex":0,"itemId":2002,"amount":1},{"slotIndex":1,"itemId":5001,"amount":3},)"
                     R"({"slotIndex":4,"itemId":13002,"amount":1}]})",
                     R"({"items":[{"equipmentType":0,"itemId":2001},{"equipmentType":2,"itemId":1001}]})"));
    const int port = e2e::FreeUdpPort();
    ASSERT_TRUE(stack.StartServer(stack.KeyFile(), port));

    // The look in slot 4 is a cosmetic of the catalogue: once loaded it becomes owned and leaves the bag.
    ItemsClient first(stack, "mia", port, 1);
    const Value loadedBag = Slots({{2002, 1}, {5001, 3}});
    // The position is the equipmentType: 2001 sits at 0 and 1001 at 2.
    const Value loadedEquipment = Value({2001, 0, 1001, 0, 0});
    ASSERT_TRUE(first.AwaitItems(
        [&](const Value& items) { return items["bag"] == loadedBag && items["equipment"] == loadedEquipment; }));

    // The order matters. The swap empties slot 1, equipping 2002 puts the worn 2001 into slot 0,
    // and the unequipped 1001 then lands in slot 1, the first free one.
    first.Command("swap 1 7");
    first.Command("equip 2002");
    first.Command("unequip 2");
    const Value changedBag = Slots({{2001, 1}, {1001, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {5001, 3}});
    const Value changedEquipment = Value({2002, 0, 0, 0, 0});
    ASSERT_TRUE(first.AwaitItems(
        [&](const Value& items) { return items["bag"] == changedBag && items["equipment"] == changedEquipment; }));
    first.Command("quit");
    EXPECT_EQ(first.process->Wait(20s), 0);
    // The client's exit does not prove the save is done; a second login before this line could
    // load the old state.
    ASSERT_TRUE(e2e::WaitForFileText(stack.ServerLog(), "[Logout] Daten gespeichert.", 20s));

    ItemsClient second(stack, "mia", port, 2);
    ASSERT_TRUE(second.AwaitItems(
        [&](const Value& items) { return items["bag"] == changedBag && items["equipment"] == changedEquipment; }));
    second.Command("quit");
    EXPECT_EQ(second.process->Wait(20s), 0);
    // The first logout's line is still in this log, so waiting for the text alone would succeed at
    // once. Two occurrences are needed.
    ASSERT_TRUE(
        PollUntil([&] { return Count(e2e::ReadFile(stack.ServerLog()), "[Logout] Daten gespeichert.") >= 2; }, 20s));

    // The backend keeps the look as owned and the bag without it.
    const auto login = backend.Login("mia");
    ASSERT_TRUE(login);
    EXPECT_NE(backend.Get(*login, "/stats/cosmetics").find("13002"), std::string::npos);
    EXPECT_EQ(backend.Get(*login, "/inv").find("13002"), std::string::npos);
    stack.Server()->Terminate();
}

}  // namespace
