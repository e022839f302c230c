/*
 * Lets fifty accounts leave one server at nearly the same moment and checks that each bag reached
 * the backend as its owner left it. Bags are seeded before the server starts, each client then
 * swaps its stack into another slot, and the quits follow once the swaps have been seen. The final
 * comparison asks the backend directly, so it does not depend on what the clients reported.
 */
#include "tests/e2e/ItemsClient.hpp"

#include <gtest/gtest.h>

namespace {

using namespace e2e::items;
using e2e::LoopbackStack;

TEST(ItemsEndToEnd, FiftyClientsDroppingAtOnceLoseNoSavedState) {
    constexpr int ClientCount = 50;
    std::vector<std::string> names;
    for (int i = 0; i < ClientCount; ++i) names.push_back("drop" + std::to_string(i));
    LoopbackStack stack(names, Password);
    ASSERT_TRUE(stack.IsBackendUp());
    ASSERT_TRUE(stack.MakeKeyFile());
    BackendCalls backend(stack.BackendUrl());
    const auto bagOf = [](int i) {
        // Amounts run from 1 to 9 and target slots from 1 to 11. That pair repeats only after 99
        // clients, so no two of the fifty expect the same bag and a mix-up shows.
        return R"({"items":[{"slotIndex":0,"itemId":12001,"amount":)" + std::to_string(i % 9 + 1) + "}]}";
    };
    for (int i = 0; i < ClientCount; ++i) {
        ASSERT_TRUE(backend.Seed(names[static_cast<std::size_t>(i)], bagOf(i), R"({"items":[]})"));
    }
    const int port = e2e::FreeUdpPort();
    ASSERT_TRUE(stack.StartServer(stack.KeyFile(), port));

    std::vector<std::unique_ptr<ItemsClient>> clients;
    for (int i = 0; i < ClientCount; ++i) {
        clients.push_back(std::make_unique<ItemsClient>(stack, names[static_cast<std::size_t>(i)], port, 1));
    }
    for (int i = 0; i < ClientCount; ++i) {
        SCOPED_TRACE(names[static_cast<std::size_t>(i)]);
        ItemsClient& client = *clients[static_cast<std::size_t>(i)];
        ASSERT_TRUE(client.AwaitItems());
        // Each player moves its stack to a slot of its own; the server holds that change only.
        client.Command("swap 0 " + std::to_string(i % 11 + 1));
    }
    for (int i = 0; i < ClientCount; ++i) {
        SCOPED_TRACE(names[static_cast<std::size_t>(i)]);
        const int slot = i % 11 + 1;
        // Quitting before the swap has come back could save the old slot.
        ASSERT_TRUE(clients[static_cast<std::size_t>(i)]->AwaitItems(
            [slot](const Value& items) { return items["bag"][slot][0] == 12001; }));
    }
    // Sending each quit before the first wait makes the departures overlap.
    for (auto& client : clients) client->Command("quit");
    for (auto& client : clients) EXPECT_EQ(client->process->Wait(30s), 0);
    EXPECT_TRUE(PollUntil(
        [&] { return Count(e2e::ReadFile(stack.ServerLog()), "[Logout] Daten gespeichert.") >= ClientCount; }, 60s));
    EXPECT_EQ(Count(e2e::ReadFile(stack.ServerLog()), "konnte nicht gespeichert werden"), 0);
    for (int i = 0; i < ClientCount; ++i) {
        SCOPED_TRACE(names[static_cast<std::size_t>(i)]);
        const auto login = backend.Login(names[static_cast<std::size_t>(i)]);
        ASSERT_TRUE(login);
        // Client 12 must have amount 4 in slot 2, and nothing else.
        EXPECT_EQ(backend.Get(*login, "/inv"), R"({"items":[{"slotIndex":)" + std::to_string(i % 11 + 1) +
                                                   R"(,"itemId":12001,"amount":)" + std::to_string(i % 9 + 1) + "}]}");
    }
    stack.Server()->Terminate();
}

}  // namespace
