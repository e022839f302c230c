// Chat between the real programs over encrypted UDP: the typing flag, a cleaned and masked line,
// emotes with their cooldown, and the rate limit that answers only the sender.
#include "engine/json/Json.hpp"

#include "tests/e2e/SessionClient.hpp"
#include "tests/e2e/SessionStack.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using e2e::LobbyOf;
using e2e::SessionClient;
using e2e::SessionStack;
using Event = engine::json::Value;

std::function<bool(const Event&)> IsLine(const std::string& name, const std::string& text) {
    return [name, text](const Event& event) {
        return event.value("event", "") == "chat" && event["name"] == name && event["text"] == text;
    };
}

std::function<bool(const Event&)> IsTyping(const std::string& name, bool isTyping) {
    return [name, isTyping](const Event& event) {
        return event.value("event", "") == "typing" && event["name"] == name && event["typing"] == isTyping;
    };
}

/// The texts of the lines a client showed since its mark.
std::vector<std::string> LinesSinceMark(const SessionClient& client) {
    std::vector<std::string> texts;
    for (const Event& event : client.EventsSinceMark("chat")) texts.push_back(event["text"].get<std::string>());
    return texts;
}

TEST(Chat, LinesTypingAndEmotesReachBothAndOnlyTheSenderIsToldToSlowDown) {
    SessionStack stack({"mia", "bob"}, 90);
    ASSERT_TRUE(stack.IsReady());
    ASSERT_TRUE(stack.StartServer());
    auto mia = stack.StartClient("mia");
    auto bob = stack.StartClient("bob");
    ASSERT_TRUE(mia->WaitFor(LobbyOf({"mia", "bob"}), 20s)) << mia->Dump();
    ASSERT_TRUE(bob->WaitFor(LobbyOf({"mia", "bob"}), 20s)) << bob->Dump();

    // Typing shows on the other client; the line lowers it, arrives cleaned and masked, and the
    // speaker sees his own line too.
    bob->Send("typing 1");
    ASSERT_TRUE(mia->WaitFor(IsTyping("bob", true), 10s)) << mia->Dump();
    mia->Mark();
    bob->Send("say   you   sh!t,\tgo  ");
    ASSERT_TRUE(mia->WaitFor(IsLine("bob", "you ****, go"), 10s)) << mia->Dump() << stack.AllServerLogs();
    ASSERT_TRUE(bob->WaitFor(IsLine("bob", "you ****, go"), 10s)) << bob->Dump();
    ASSERT_TRUE(mia->WaitFor(IsTyping("bob", false), 10s)) << mia->Dump();

    // An emote shows everywhere; a second one within the cooldown and an unknown index do not.
    bob->Send("emote 2");
    bob->Send("emote 3");
    bob->Send("emote 6");
    const auto emote = mia->WaitForEvent("emote", 10s);
    ASSERT_TRUE(emote) << mia->Dump();
    EXPECT_EQ((*emote)["name"], "bob");
    EXPECT_EQ((*emote)["index"], 2);
    ASSERT_TRUE(bob->WaitForEvent("emote", 10s)) << bob->Dump();

    // Five lines at once: at most three fit the 4 s window, the rest are refused with a gold line
    // for the sender alone.
    for (const char* line : {"say one", "say two", "say three", "say four", "say five"}) bob->Send(line);
    ASSERT_TRUE(bob->WaitForText("system", "Slow down a little.", 10s)) << bob->Dump();
    ASSERT_TRUE(mia->WaitFor(IsLine("bob", "one"), 10s)) << mia->Dump();
    // Mia's own line comes after everything Bob sent before it.
    mia->Send("say done");
    ASSERT_TRUE(bob->WaitFor(IsLine("mia", "done"), 10s)) << bob->Dump();
    ASSERT_TRUE(mia->WaitFor(IsLine("mia", "done"), 10s)) << mia->Dump();
    const std::vector<std::string> seen = LinesSinceMark(*mia);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "five"), 0) << mia->Dump();
    EXPECT_EQ(std::count(seen.begin(), seen.end(), "four"), 0) << mia->Dump();
    EXPECT_TRUE(mia->EventsSinceMark("system").empty()) << mia->Dump();
    EXPECT_EQ(mia->EventsSinceMark("emote").size(), 1u) << mia->Dump();

    EXPECT_EQ(mia->Quit(), 0);
    EXPECT_EQ(bob->Quit(), 0);
}

}  // namespace
