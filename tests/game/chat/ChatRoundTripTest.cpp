#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/prefs/Preferences.hpp"
#include "engine/ui/InputField.hpp"
#include "engine/ui/Text.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/chat/ChatModeration.hpp"
#include "game/chat/EmoteBubble.hpp"
#include "game/chat/LocalPlayerChat.hpp"
#include "game/chat/UIPlayerChatBubble.hpp"
#include "game/chat/UISpeechBubble.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/Player.hpp"
#include "game/ui/UIChat.hpp"
#include "game/ui/UIManager.hpp"
#include "game/ui/UIPartyInvite.hpp"

#include "tests/game/lobby/screens/ScreenSupport.hpp"
#include "tests/support/BackendFixture.hpp"
#include "tests/support/GameFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using game::LocalPlayerChat;

constexpr const char* Password = "correct horse";
constexpr std::size_t Alice = 0;
constexpr std::size_t Bob = 1;
constexpr std::size_t Carol = 2;
const std::vector<std::string> Names{"alice", "bob", "carol"};

/// The lobby scene with its real HUD on three offscreen clients against a real backend and server
/// World; each client keeps its preferences in a file of its own.
class ChatRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("qv-chat-trip-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        setenv("QUORVANE_SERVER_KEY", backend.ServerKey().c_str(), 1);
        fixture = std::make_unique<testsupport::GameFixture>(testsupport::GameFixtureDef{
            .clientCount = 3, .backendUrl = backend.BaseUrl(), .setup = [this](engine::World& world, const auto&) {
                world.SetService(std::make_unique<engine::Preferences>(
                    folder / ("prefs-" + std::to_string(worldCount++) + ".json")));
                if (!world.app.IsHeadless()) {
                    ASSERT_NE(screentest::OpenScreen(world, 1), nullptr);
                }
            }});
        ASSERT_TRUE(fixture->StartServer());
        for (std::size_t i = 0; i < Names.size(); ++i) {
            ASSERT_GT(backend.CreateUser(Names[i], Password), 0);
            const auto login = testsupport::LoginToBackend(backend.BaseUrl(), Names[i], Password);
            ASSERT_TRUE(login);
            ASSERT_TRUE(fixture->StartClient(i, login->token, login->sessionId));
        }
        ASSERT_TRUE(fixture->StepUntil([this] {
            for (std::size_t i = 0; i < Names.size(); ++i) {
                if (!Chat(i) || !Overlay(i).BoundChat()) return false;
                for (std::size_t j = 0; j < Names.size(); ++j) {
                    if (!Copy(i, j) || Copy(i, j)->GetObject().Get<game::LobbyPlayer>()->DisplayName() != Names[j]) {
                        return false;
                    }
                }
            }
            return true;
        }));
    }
    void TearDown() override {
        fixture.reset();
        unsetenv("QUORVANE_SERVER_KEY");
        std::filesystem::remove_all(folder);
    }

    LocalPlayerChat* Chat(std::size_t i) {
        LocalPlayerChat* chat = LocalPlayerChat::LocalInstance(fixture->Client(i));
        // The hub binds its panels once the local player has started.
        if (chat && game::UIChat::Instance(fixture->Client(i)) && !Overlay(i).BoundChat()) {
            game::UIManager::Instance(fixture->Client(i))->BindPlayer(*chat->GetObject().Get<game::Player>());
        }
        return chat;
    }
    game::UIChat& Overlay(std::size_t i) { return *game::UIChat::Instance(fixture->Client(i)); }
    std::uint32_t NetIdOf(std::size_t i) { return fixture->ClientManager(i).Client().LocalPlayer()->NetId(); }
    /// Client `viewer`'s copy of player `who`'s chat component.
    LocalPlayerChat* Copy(std::size_t viewer, std::size_t who) {
        const net::NetworkIdentity* local = fixture->ClientManager(who).Client().LocalPlayer();
        if (!local) return nullptr;
        net::NetworkIdentity* identity = fixture->ClientManager(viewer).Client().FindIdentity(local->NetId());
        return identity ? identity->GetObject().Get<LocalPlayerChat>() : nullptr;
    }
    LocalPlayerChat& OnServer(std::size_t i) {
        return *fixture->ServerManager().Server().FindIdentity(NetIdOf(i))->GetObject().Get<LocalPlayerChat>();
    }
    /// The overlay's lines of client `i`, oldest first.
    std::vector<std::string> Lines(std::size_t i) {
        std::vector<std::string> lines;
        for (engine::Object* child : Overlay(i).messageParent->Children()) {
            if (child->IsDestroyed() || !child->Get<game::UIChat::ChatLine>()) continue;
            lines.push_back(child->Get<engine::ui::Text>()->text);
        }
        return lines;
    }
    bool Shows(std::size_t i, const std::string& line) {
        const std::vector<std::string> lines = Lines(i);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    /// The line client `i` shows over player `who`, or empty.
    std::string BubbleText(std::size_t viewer, std::size_t who) {
        auto* bubble = Copy(viewer, who)->GetObject().GetInChildren<game::UIPlayerChatBubble>(true);
        return bubble && bubble->GetObject().IsActiveSelf() ? bubble->messageText->text : std::string();
    }
    bool IsTypingShown(std::size_t viewer, std::size_t who) {
        auto* indicator = Copy(viewer, who)->GetObject().GetInChildren<game::UISpeechBubble>(true);
        return indicator && indicator->GetObject().IsActiveSelf();
    }
    bool StepUntil(const std::function<bool()>& condition) { return fixture->StepUntil(condition); }

    std::filesystem::path folder;
    int worldCount = 0;
    test::BackendFixture backend;
    std::unique_ptr<testsupport::GameFixture> fixture;
};

TEST_F(ChatRoundTrip, ALineReachesEveryClientCleanedAndMaskedInTheOverlayAndTheBubble) {
    Chat(Alice)->CmdSendChatMessage("  good \t  game   shit  ");
    const std::string shown = LocalPlayerChat::OverlayLine("alice", "good game ****");
    ASSERT_TRUE(StepUntil([&] { return Shows(Alice, shown) && Shows(Bob, shown) && Shows(Carol, shown); }));
    EXPECT_EQ(BubbleText(Bob, Alice), "good game ****");
    EXPECT_EQ(BubbleText(Alice, Alice), "good game ****");
    EXPECT_EQ(game::ChatModeration::Of(fixture->Client(Bob)).RecentLines("alice"), "good game ****");
    EXPECT_EQ(game::ChatModeration::Of(fixture->Client(Alice)).RecentLines("alice"), "") << "own lines are not kept";

    // Blanks only: nothing arrives, but the typing flag goes down.
    OnServer(Alice).isTyping = true;
    ASSERT_TRUE(StepUntil([&] { return IsTypingShown(Carol, Alice) && IsTypingShown(Alice, Alice); }));
    Chat(Alice)->CmdSendChatMessage(" \t ");
    ASSERT_TRUE(StepUntil([&] { return !IsTypingShown(Carol, Alice) && !IsTypingShown(Bob, Alice); }));
    fixture->Step(5);
    EXPECT_EQ(Lines(Bob).size(), 1u);
}

TEST_F(ChatRoundTrip, ABlockedSpeakerVanishesOnlyOnTheBlockingClient) {
    game::ChatModeration::Of(fixture->Client(Carol)).SetBlocked("Alice", true);
    game::ChatModeration::Of(fixture->Client(Alice)).SetBlocked("alice", true);
    Chat(Alice)->CmdSendChatMessage("hello");
    Chat(Alice)->CmdEmote(2);
    const std::string shown = LocalPlayerChat::OverlayLine("alice", "hello");
    ASSERT_TRUE(StepUntil([&] {
        return Shows(Bob, shown) && Shows(Alice, shown) &&
               game::EmoteBubble::Of(Copy(Bob, Alice)->GetObject()) != nullptr;
    }));
    fixture->Step(5);
    EXPECT_TRUE(Lines(Carol).empty());
    EXPECT_EQ(BubbleText(Carol, Alice), "");
    EXPECT_EQ(game::EmoteBubble::Of(Copy(Carol, Alice)->GetObject()), nullptr);
    EXPECT_NE(game::EmoteBubble::Of(Copy(Alice, Alice)->GetObject()), nullptr) << "own emotes always show";
    EXPECT_EQ(game::ChatModeration::Of(fixture->Client(Carol)).RecentLines("alice"), "");

    // Invites from a blocked player show no popup; others do.
    Copy(Alice, Alice)->GetObject().Get<game::LobbyPlayer>()->CmdInviteToParty(NetIdOf(Carol));
    Copy(Bob, Bob)->GetObject().Get<game::LobbyPlayer>()->CmdInviteToParty(NetIdOf(Carol));
    ASSERT_TRUE(StepUntil([&] {
        const auto* popup = game::UIPartyInvite::Instance(fixture->Client(Carol));
        return popup && popup->IsShown();
    }));
    EXPECT_EQ(game::UIPartyInvite::Instance(fixture->Client(Carol))->InviterNetId(), NetIdOf(Bob));
}

TEST_F(ChatRoundTrip, TheFourthLineInAWindowIsRefusedToTheSenderOnlyInGold) {
    for (int i = 1; i <= 4; ++i) Chat(Alice)->CmdSendChatMessage("line " + std::to_string(i));
    const std::string slowDown = LocalPlayerChat::SystemLine(LocalPlayerChat::SlowDownText);
    ASSERT_TRUE(StepUntil([&] { return Shows(Alice, slowDown) && Lines(Bob).size() == 3; }));
    fixture->Step(5);
    EXPECT_EQ(slowDown, "<color=#f2c45a><noparse>Slow down a little.</noparse></color>");
    EXPECT_FALSE(Shows(Bob, slowDown));
    EXPECT_FALSE(Shows(Bob, LocalPlayerChat::OverlayLine("alice", "line 4")));
    EXPECT_EQ(Lines(Alice).size(), 4u);
}

TEST_F(ChatRoundTrip, ASystemBroadcastReachesTheLobbyAndEveryMatch) {
    fixture->ServerManager().Server().FindIdentity(NetIdOf(Bob))->GetObject().Get<game::LobbyPlayer>()->currentMatchId =
        2;
    LocalPlayerChat::BroadcastSystem(fixture->Server(), "<b>alice</b> won the match!");
    const std::string shown = LocalPlayerChat::SystemLine("<b>alice</b> won the match!");
    EXPECT_TRUE(StepUntil([&] { return Shows(Alice, shown) && Shows(Bob, shown) && Shows(Carol, shown); }));
}

TEST_F(ChatRoundTrip, TypingShowsEverywhereAndASendLowersIt) {
    Overlay(Alice).StartTyping();
    EXPECT_TRUE(Overlay(Alice).IsTyping());
    EXPECT_TRUE(game::UIManager::Instance(fixture->Client(Alice))->isChatTyping());
    ASSERT_TRUE(StepUntil(
        [&] { return IsTypingShown(Alice, Alice) && IsTypingShown(Bob, Alice) && IsTypingShown(Carol, Alice); }));
    Overlay(Alice).inputField->SetTextWithoutNotify("hi all");
    Overlay(Alice).OnSendButtonClicked();
    EXPECT_FALSE(Overlay(Alice).IsTyping());
    ASSERT_TRUE(StepUntil(
        [&] { return !IsTypingShown(Bob, Alice) && Shows(Carol, LocalPlayerChat::OverlayLine("alice", "hi all")); }));
}

TEST_F(ChatRoundTrip, ReturningToTheLobbyClearsTheOverlayAndTheBubblesComeBack) {
    Chat(Bob)->CmdSendChatMessage("before");
    ASSERT_TRUE(StepUntil([&] { return Lines(Alice).size() == 1 && BubbleText(Alice, Bob) == "before"; }));
    auto& record =
        *fixture->ServerManager().Server().FindIdentity(NetIdOf(Alice))->GetObject().Get<game::LobbyPlayer>();
    record.currentMatchId = 4;
    ASSERT_TRUE(StepUntil([&] { return Copy(Alice, Alice)->GetObject().Get<game::LobbyPlayer>()->IsInMatch(); }));
    EXPECT_EQ(Lines(Alice).size(), 1u) << "lines survive the move into a match";
    record.currentMatchId = -1;
    ASSERT_TRUE(StepUntil([&] { return Lines(Alice).empty(); }));
    EXPECT_EQ(BubbleText(Alice, Alice), "");
    EXPECT_EQ(Lines(Bob).size(), 1u) << "only the returning player's overlay is cleared";

    // The own bubble was hidden with its carrying object; the next line shows it again.
    Chat(Alice)->CmdSendChatMessage("back");
    EXPECT_TRUE(StepUntil([&] { return BubbleText(Alice, Alice) == "back"; }));
}

}  // namespace
