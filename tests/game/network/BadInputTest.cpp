/*
 * Sends noise, malformed messages, commands before login and a flood of login requests to a server
 * on which a real player is already logged in. Three plain peers skip the handshake and one
 * encrypted peer completes it; all four are polled by hand while the fixture steps. In the end the
 * server must still run, hold only the real player's connection and leave that player's account
 * unchanged.
 */
#include "engine/core/Object.hpp"
#include "engine/log/Log.hpp"

#include "net/core/Messages.hpp"
#include "net/core/NetworkBehaviour.hpp"
#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/network/AuthMessages.hpp"
#include "game/player/PlayerAccount.hpp"

#include "tests/game/network/StubBackend.hpp"
#include "tests/support/BackendFixture.hpp"
#include "tests/support/GameFixture.hpp"

#include <gtest/gtest.h>

#include <random>

namespace {

using testsupport::GameFixture;
using testsupport::RawClient;

std::vector<std::byte> Bytes(std::initializer_list<int> values) {
    // Takes ints because std::byte has no implicit conversion from a number; the cast keeps the
    // low 8 bits.
    std::vector<std::byte> bytes;
    for (int value : values) bytes.push_back(static_cast<std::byte>(value));
    return bytes;
}

std::vector<std::byte> RandomBytes(std::mt19937& random, std::size_t count) {
    std::vector<std::byte> bytes(count);
    for (auto& byte : bytes) byte = static_cast<std::byte>(random() & 0xff);
    return bytes;
}

TEST(ServerBadInput, GarbageMalformedMessagesEarlyCommandsAndFloodsLeaveOtherPlayersPlaying) {
    test::BackendFixture backend;
    ASSERT_GT(backend.CreateUser("mia", "correct horse"), 0);
    const auto login = testsupport::LoginToBackend(backend.BaseUrl(), "mia", "correct horse");
    ASSERT_TRUE(login);
    GameFixture fixture({.clientCount = 1, .backendUrl = backend.BaseUrl()});
    ASSERT_TRUE(fixture.StartServer());
    ASSERT_TRUE(fixture.StartClient(0, login->token, login->sessionId));
    // Connecting is not enough: a user id above 0 on the client's player shows that the login has
    // gone through and its result has come back.
    ASSERT_TRUE(fixture.StepUntil([&] {
        auto* player = fixture.ClientManager(0).Client().LocalPlayer();
        return player && player->GetObject().Get<game::PlayerAccount>()->userId.Get() > 0;
    }));
    net::NetworkIdentity* victim = fixture.ClientManager(0).Client().LocalPlayer();
    // The commands below name this player's object, so its id is read while the player is known to
    // exist.
    const std::uint32_t victimNetId = victim->NetId();

    // Starts only after mia's login, so the log checks at the end count nothing from it.
    engine::log::CaptureSink log;
    // The fixed seed sends the same noise in every run, so a failure can be repeated.
    std::mt19937 random(7);
    // Plain peers that skip the handshake and send noise.
    std::vector<std::unique_ptr<RawClient>> plain;
    for (int i = 0; i < 3; ++i) {
        plain.push_back(std::make_unique<RawClient>(fixture, false));
        ASSERT_TRUE(plain.back()->Connect());
    }
    // Encrypted peers that pass the handshake and then misbehave.
    auto attacker = std::make_unique<RawClient>(fixture);
    ASSERT_TRUE(attacker->Connect());
    // The raw peers are polled inside the condition, which runs as the fixture steps; without that
    // the encrypted peer would not get through its handshake.
    ASSERT_TRUE(fixture.StepUntil([&] {
        attacker->Poll();
        for (auto& peer : plain) peer->Poll();
        return attacker->IsConnected();
    }));
    for (auto& peer : plain) {
        for (int i = 0; i < 20; ++i) peer->SendBytes(RandomBytes(random, 1 + random() % 200));
    }
    for (int i = 0; i < 20; ++i) attacker->SendBytes(RandomBytes(random, 1 + random() % 200));
    attacker->SendBytes({});
    attacker->SendBytes(Bytes({0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}));  // id past 16 bits
    attacker->SendBytes(Bytes({game::AuthRequestMessage::Id, 0x05}));                    // text cut short
    attacker->SendBytes(Bytes({game::AuthRequestMessage::Id, 0xff, 0xff, 0x41}));        // length past the end
    // Well-formed messages, but sent before any login: the peer asks to be ready and to get a
    // player of its own.
    attacker->Send(net::ReadyMessage{});
    attacker->Send(net::AddPlayerMessage{});
    // Tries the first eight component slots of mia's object, so the test does not depend on which
    // one holds the account.
    for (std::uint8_t index = 0; index < 8; ++index) {
        net::CommandMessage command;
        command.netId = victimNetId;
        command.componentIndex = index;
        command.callId = net::NetworkBehaviour::CallIdOf("CmdInitAccount");
        attacker->Send(command);
    }
    for (int i = 0; i < 100; ++i) attacker->Send(game::AuthRequestMessage{std::string("forged"), std::string("x")});
    // The result is ignored on purpose: whether the peer was dropped shows in the connection count
    // below.
    fixture.StepUntil(
        [&] {
            attacker->Poll();
            for (auto& peer : plain) peer->Poll();
            return attacker->WasDisconnected();
        },
        100);
    fixture.Step();

    EXPECT_TRUE(fixture.ServerManager().Server().IsActive());
    EXPECT_TRUE(fixture.ClientManager(0).Client().IsConnected());
    EXPECT_NE(fixture.ClientManager(0).Client().LocalPlayer(), nullptr);
    // Only mia's connection is left; the three plain peers and the encrypted one are gone.
    EXPECT_EQ(fixture.ServerManager().Server().Connections().size(), 1u);
    // A hundred forged requests lead to a single rejection in the log, so the flood does not cause
    // one backend answer per message.
    EXPECT_EQ(log.Count("[Auth] Backend lehnt Token ab"), 1);
    // None of the CmdInitAccount calls may leave an account line, and the name checked below must
    // still be the one from the login.
    EXPECT_FALSE(log.Contains("[Account]"));
    const auto* account = fixture.ClientManager(0).Client().LocalPlayer()->GetObject().Get<game::PlayerAccount>();
    EXPECT_EQ(account->playerName.Get(), "mia");
}

}  // namespace
