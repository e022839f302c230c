// A net-layer server in its own process (quorvane-net-peer) and a client World here, over UDP on
// 127.0.0.1 through the encrypting transport.

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkManager.hpp"
#include "net/crypto/EncryptedTransport.hpp"
#include "net/crypto/ServerKeyFile.hpp"
#include "net/transport/EnetTransport.hpp"

#include "app/net_peer/PeerMessages.hpp"
#include "tests/net/e2e/PeerProcess.hpp"
#include "tests/net/e2e/UdpRelay.hpp"
#include "tests/support/NetworkFixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using net::peer::EchoReply;
using net::peer::EchoRequest;
using testsupport::UdpRelay;

// Larger than any datagram ENet makes on its own (acknowledgements, pings), smaller than the
// datagram of a message carrying LongText().
constexpr std::size_t LargeDatagramBytes = 200;

// The text alone is 100 bytes over LargeDatagramBytes, before any framing or encryption adds to
// it.
std::string LongText() { return std::string(300, 'q'); }

using IsLocalAddress = std::function<bool(std::string_view address)>;

/// The client's rule for server keys: its own machine is trusted, any other address must show
/// the expected fingerprint.
struct ServerKeyCheck {
    // Compared only when isLocal has answered false for the address.
    std::string expectedFingerprint;
    IsLocalAddress isLocal;
};

/// What the client's validator was shown.
struct SeenServerKey {
    std::vector<std::byte> publicKey;
    std::string fingerprint;
};

// Holds both ends of the link for one test. StartPeer comes first because it yields the server's
// port, StartRelay is optional and needs that port, and StartClient takes the port of either one.
// The client, the relay and the reading of the peer's log advance only inside PumpUntil, on the
// test's own thread, so the counters and lists that the callbacks fill need no locking.
class EncryptedLinkE2e : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("qv-net-e2e-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        keyFile = dir / "server-keys.json";
        keys = net::ServerKeyPair::Generate();
        // Overwriting is allowed because the directory name holds only the process id, so tests
        // run in one process use the same path one after another.
        ASSERT_TRUE(net::WriteServerKeyFile(keyFile, keys, true));
    }

    void TearDown() override {
        if (peer) {
            // Fetches what the peer wrote since the last pump, so that the check below also covers
            // the end of the test.
            peer->DrainStderr();
            // A sanitizer finding in the peer process shows only on its stderr.
            EXPECT_FALSE(peer->StderrContains("runtime error") || peer->StderrContains("Sanitizer")) << peer->Stderr();
        }
        // The client goes first, while the relay and the peer it talks to still exist. Its
        // callbacks also point into this fixture, so it must not outlive the members they write
        // to.
        clientWorld.reset();
        relay.reset();
        peer.reset();
        fs::remove_all(dir);
    }

    void StartPeer(const std::vector<std::string>& extraArguments = {}) {
        // Without the variable the executable is looked up in the current directory.
        const char* binDir = std::getenv("QUORVANE_BIN_DIR");
        std::vector<std::string> arguments{"--key-file", keyFile.string(), "--exit-after-ms", "20000"};
        arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
        peer = std::make_unique<testsupport::PeerProcess>(std::string(binDir ? binDir : ".") + "/quorvane-net-peer",
                                                          arguments);
        const auto port = peer->WaitForPort(5s);
        ASSERT_TRUE(port) << "peer did not start: " << peer->Stderr();
        peerPort = *port;
    }

    void StartRelay() {
        relay = std::make_unique<UdpRelay>(peerPort);
        ASSERT_TRUE(relay->IsOpen());
    }

    /// A fresh client World connecting to 127.0.0.1:port with the given key rule.
    void StartClient(std::uint16_t port, ServerKeyCheck check,
                     std::uint32_t timeoutMs = net::Transport::DefaultTimeoutMs) {
        clientWorld = std::make_unique<engine::World>();
        // Cleared for each client, so a test that starts several in turn reads counts and errors
        // of the latest one alone.
        connectedCount = disconnectedCount = 0;
        errors.clear();
        replies.clear();
        seen = {};
        clientWorld->RegisterScene("Client", [this](engine::World& world) {
            engine::Object& object = world.CreateObject("NetworkManager");
            auto& authenticator = object.Add<testsupport::AcceptAllAuthenticator>();
            manager = &object.Add<net::NetworkManager>();
            manager->authenticator = &authenticator;
            manager->autoCreatePlayer = false;
        });
        // The scene function sets manager, so the world has to be started before the lines below
        // use that pointer.
        clientWorld->Start("Client");
        auto transport = std::make_unique<net::EncryptedTransport>(net::EncryptedTransportDef{
            .inner = std::make_unique<net::EnetTransport>(), .validateServerKey = MakeValidator(std::move(check))});
        // The time-out is set here because the next line gives the transport away.
        transport->SetTimeoutMs(timeoutMs);
        manager->SetTransport(std::move(transport));
        manager->port = port;
        net::NetworkClient& client = Client();
        // Callbacks and the reply handler are in place before StartClient, so an early event or a
        // refused key is not missed.
        client.onConnected.Subscribe(this, [this] { ++connectedCount; });
        client.onDisconnected.Subscribe(this, [this] { ++disconnectedCount; });
        client.onError.Subscribe(this, [this](const std::string& error) { errors.push_back(error); });
        client.RegisterHandler<EchoReply>([this](EchoReply& reply) { replies.push_back(reply); });
        ASSERT_TRUE(manager->StartClient("127.0.0.1"));
    }

    // Reads the manager's address when the key arrives, as a game client does.
    net::ServerKeyValidator MakeValidator(ServerKeyCheck check) {
        return [this, check = std::move(check)](std::span<const std::byte> publicKey, std::string_view fingerprint) {
            // The arguments are views, so their contents are copied. This happens before the
            // decision, which lets a test inspect a refused key too.
            seen.publicKey.assign(publicKey.begin(), publicKey.end());
            seen.fingerprint = std::string(fingerprint);
            // The address is asked first and for each key shown. A local address accepts any key,
            // so the fingerprint counts only for the others.
            if (check.isLocal(manager->networkAddress)) return true;
            if (fingerprint == check.expectedFingerprint) return true;
            // ServerKeyIsCheckedUnlessTheAddressIsLocal searches for the "fingerprint=" part of
            // this line, so the two must change together.
            engine::log::Error("e2e", "unknown server key fingerprint={}, connection refused", fingerprint);
            return false;
        };
    }

    bool ConnectAndAuthenticate() {
        // Asks for exactly one connect: if the client connected a second time, the count would be
        // 2 and this would run into its limit.
        return PumpUntil([this] { return connectedCount == 1 && Client().isAuthenticated; });
    }

    /// Drives the client World, the relay and the peer's stderr until the condition or the limit.
    bool PumpUntil(const std::function<bool()>& isDone, std::chrono::milliseconds limit = 5s) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + limit;
        auto last = Clock::now();
        // The condition runs before each step, so tests can put extra work in it, such as polling
        // a second transport. It is also tested before the deadline, so a condition that already
        // holds succeeds without a step.
        while (!isDone()) {
            const auto now = Clock::now();
            if (now > deadline) return false;
            // The world advances by the real time since the previous pass, in seconds, so its own
            // timers keep pace with the peer process.
            if (clientWorld) clientWorld->Step(std::chrono::duration<double>(now - last).count());
            last = now;
            // The relay has no thread of its own; datagrams move through it only here.
            if (relay) relay->Pump();
            // Makes new log lines visible to StderrContains, and keeps the pipe from filling up,
            // which would block the peer in a write.
            if (peer) peer->DrainStderr();
            std::this_thread::sleep_for(1ms);  // pacing of the loop, not a wait for an outcome
        }
        return true;
    }

    // Looked up anew on each call, because StartClient replaces the world and a kept reference
    // would then dangle. It needs a world, so it is valid only after StartClient.
    [[nodiscard]] net::NetworkClient& Client() const { return net::NetworkContext::Of(*clientWorld).Client(); }
    [[nodiscard]] std::string ServerFingerprint() const { return net::Fingerprint(keys.publicKey); }
    // Treats every address as local, so the validator accepts before it compares fingerprints.
    // Meant for tests where the key itself is not the subject.
    [[nodiscard]] ServerKeyCheck TrustLocal() const {
        return {.expectedFingerprint = "", .isLocal = [](std::string_view) { return true; }};
    }
    [[nodiscard]] bool HasReply(std::string_view text) const {
        return std::any_of(replies.begin(), replies.end(), [&](const EchoReply& reply) { return reply.text == text; });
    }

    fs::path dir;
    fs::path keyFile;
    net::ServerKeyPair keys;
    std::unique_ptr<testsupport::PeerProcess> peer;
    std::uint16_t peerPort = 0;
    std::unique_ptr<UdpRelay> relay;

    std::unique_ptr<engine::World> clientWorld;
    // Not owned: it points at the component inside clientWorld and is set again by each scene
    // start.
    net::NetworkManager* manager = nullptr;
    int connectedCount = 0;
    int disconnectedCount = 0;
    std::vector<std::string> errors;
    std::vector<EchoReply> replies;
    SeenServerKey seen;
};

TEST_F(EncryptedLinkE2e, HandshakeThenMessagesRoundTripOnBothChannels) {
    StartPeer();
    // No address counts as local here, so the connection can succeed only through the matching
    // fingerprint.
    StartClient(peerPort,
                {.expectedFingerprint = ServerFingerprint(), .isLocal = [](std::string_view) { return false; }});
    ASSERT_TRUE(ConnectAndAuthenticate()) << peer->Stderr();
    EXPECT_EQ(seen.fingerprint, ServerFingerprint());
    EXPECT_TRUE(std::equal(seen.publicKey.begin(), seen.publicKey.end(), keys.publicKey.begin(), keys.publicKey.end()))
        << "the validator sees the key of the peer's key file";

    ASSERT_TRUE(Client().Send(EchoRequest{"hello"}));
    // Waiting for the first reply before the second send fixes the order across the two channels,
    // so the peer's counts must come back as 1 and then 2.
    ASSERT_TRUE(PumpUntil([this] { return HasReply("hello"); }));
    ASSERT_TRUE(Client().Send(EchoRequest{LongText()}, net::Channel::Unreliable));
    ASSERT_TRUE(PumpUntil([this] { return HasReply(LongText()); }));
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].handledCount, 1u);
    EXPECT_EQ(replies[1].handledCount, 2u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(EncryptedLinkE2e, ServerKeyIsCheckedUnlessTheAddressIsLocal) {
    struct Case {
        const char* name;
        bool isLocal;
        bool isExpectedKey;
        bool shouldConnect;
    };
    // Between them the rows show that a local address overrides a wrong key, and that for a remote
    // one the fingerprint alone decides.
    const Case cases[] = {
        {"local address, another key", true, false, true},
        {"remote address, the expected key", false, true, true},
        {"remote address, another key", false, false, false},
    };
    StartPeer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new sink for each case, so the refusal logged in one case cannot satisfy another.
        engine::log::CaptureSink log;
        std::vector<std::string> askedAddresses;
        const IsLocalAddress isLocal = [&](std::string_view address) {
            askedAddresses.emplace_back(address);
            return c.isLocal;
        };
        // The fingerprint of a newly generated pair stands for a key the server does not have.
        const std::string expected =
            c.isExpectedKey ? ServerFingerprint() : net::Fingerprint(net::ServerKeyPair::Generate().publicKey);
        StartClient(peerPort, {.expectedFingerprint = expected, .isLocal = isLocal});
        // Stops on either outcome, so a refusal is seen at once and not by running out the limit.
        ASSERT_TRUE(PumpUntil([this] { return connectedCount > 0 || disconnectedCount > 0; })) << peer->Stderr();

        // One question with this exact address shows that the validator ran once and that
        // networkAddress was already set when the key arrived.
        EXPECT_EQ(askedAddresses, std::vector<std::string>{"127.0.0.1"});
        EXPECT_EQ(seen.fingerprint, ServerFingerprint());
        if (c.shouldConnect) {
            EXPECT_EQ(connectedCount, 1);
            EXPECT_TRUE(Client().IsConnected());
        } else {
            EXPECT_EQ(connectedCount, 0) << "a refused server never counts as connected";
            EXPECT_EQ(disconnectedCount, 1);
            EXPECT_FALSE(errors.empty()) << "a refusal ends as a failed connection";
            EXPECT_FALSE(Client().IsConnected());
            EXPECT_TRUE(log.Contains(engine::log::Level::Error, "fingerprint=" + ServerFingerprint()));
        }
        manager->StopClient();
    }
}

TEST_F(EncryptedLinkE2e, ReplayedDatagramIsDeliveredOnceAndTheLinkSurvives) {
    struct Case {
        const char* name;
        UdpRelay::Fault fault;
        bool isSeenByDecryption;
    };
    // The order matters because the peer's stderr text only grows. The first case expects no
    // "dropped replayed packet" line, and would find one if the second had run before it. An
    // identical copy repeats ENet's sequence number and is discarded there; a copy with a raised
    // number passes ENet and has to be caught by the decryption layer.
    const Case cases[] = {
        {"plain duplicate", UdpRelay::Fault::SendTwice, false},
        {"duplicate with rewritten framing", UdpRelay::Fault::ReplayPastTransport, true},
    };
    StartPeer();
    StartRelay();
    StartClient(relay->Port(), TrustLocal());
    ASSERT_TRUE(ConnectAndAuthenticate()) << peer->Stderr();

    std::uint32_t handled = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name makes each text unique, so HasReply cannot be satisfied by a reply from
        // the previous case.
        const std::string replayed = LongText() + c.name;
        const std::string after = std::string("after ") + c.name;
        relay->Arm(c.fault, LargeDatagramBytes);
        ASSERT_TRUE(Client().Send(EchoRequest{replayed}, net::Channel::Unreliable));
        ASSERT_TRUE(PumpUntil([&] { return relay->HasFired() && HasReply(replayed); }));
        // A second, reliable message gives a replayed copy time to show up. If the copy had been
        // handled, the count after the first case would be 3 instead of 2.
        ASSERT_TRUE(Client().Send(EchoRequest{after}));
        ASSERT_TRUE(PumpUntil([&] { return HasReply(after); }));
        handled += 2;

        ASSERT_EQ(replies.size(), handled) << "the replayed copy reached the server";
        EXPECT_EQ(replies.back().handledCount, handled);
        EXPECT_EQ(peer->StderrContains("dropped replayed packet"), c.isSeenByDecryption) << peer->Stderr();
    }
    EXPECT_EQ(disconnectedCount, 0);
    EXPECT_TRUE(Client().IsConnected());
    EXPECT_FALSE(peer->StderrContains("dropped connection")) << peer->Stderr();
}

TEST_F(EncryptedLinkE2e, TamperedDatagramDropsTheConnectionWithAServerLogLine) {
    StartPeer();
    StartRelay();
    StartClient(relay->Port(), TrustLocal());
    ASSERT_TRUE(ConnectAndAuthenticate()) << peer->Stderr();

    relay->Arm(UdpRelay::Fault::FlipLastByte, LargeDatagramBytes);
    ASSERT_TRUE(Client().Send(EchoRequest{LongText()}));
    // Waits for both sides, since the peer's log line and the client's disconnect travel
    // separately and may arrive in either order.
    ASSERT_TRUE(PumpUntil([this] { return peer->StderrContains("packet did not decrypt") && disconnectedCount == 1; }))
        << peer->Stderr();
    EXPECT_TRUE(relay->HasFired());
    EXPECT_TRUE(peer->StderrContains("dropped connection=")) << peer->Stderr();
    EXPECT_TRUE(replies.empty()) << "the forged message was handled";
    EXPECT_TRUE(peer->IsRunning());
}

TEST_F(EncryptedLinkE2e, SilentPeerIsDetectedByTheTimeOut) {
    StartPeer({"--silent-after-connect"});
    StartClient(peerPort, TrustLocal(), 1500);
    // Waits for the connection alone and not for authentication, which would need an answer from a
    // peer that has gone silent.
    ASSERT_TRUE(PumpUntil([this] { return connectedCount == 1; })) << peer->Stderr();
    // The limit is well above the 1500 ms time-out, leaving room for the transport to notice the
    // silence.
    ASSERT_TRUE(PumpUntil([this] { return disconnectedCount == 1; }, 8s)) << "no time-out seen";
    EXPECT_TRUE(peer->IsRunning()) << "the peer went quiet, it did not close the link";
    EXPECT_FALSE(Client().IsConnected());
}

TEST_F(EncryptedLinkE2e, PingFloodDropsTheFlooderAndTheOthersStayAnswered) {
    StartPeer();
    StartClient(peerPort, TrustLocal());
    ASSERT_TRUE(ConnectAndAuthenticate()) << peer->Stderr();

    // A bare transport without a World or a NetworkClient, so nothing polls it except pollFlooder,
    // which the conditions below call on each pass.
    net::EncryptedTransport flooder(net::EncryptedTransportDef{
        .inner = std::make_unique<net::EnetTransport>(),
        .validateServerKey = [](std::span<const std::byte>, std::string_view) { return true; }});
    const auto pollFlooder = [&] { (void)flooder.Poll(); };
    ASSERT_TRUE(flooder.ClientConnect("127.0.0.1", peerPort));
    ASSERT_TRUE(PumpUntil([&] {
        pollFlooder();
        return flooder.ClientConnected();
    }));
    net::NetworkWriter ping;
    ASSERT_TRUE(net::WriteMessage(ping, net::PingMessage{0.0}));
    // Far more in one burst than a connection may have waiting behind its budget.
    for (int i = 0; i < 20000; ++i) flooder.ClientSend(net::Channel::Unreliable, ping.Data());
    // Pushes the queued pings out together as one burst. The 20000 sent are ten times the 2000
    // waiting messages named in the expected log line.
    flooder.Flush();
    ASSERT_TRUE(PumpUntil([&] {
        pollFlooder();
        return peer->StderrContains("address=127.0.0.1: more than 2000 messages waiting");
    })) << peer->Stderr();

    ASSERT_TRUE(Client().Send(EchoRequest{"still here"}));
    EXPECT_TRUE(PumpUntil([&] {
        // The flooder is still polled here, so the ordinary client is answered while the other
        // link is being serviced too.
        pollFlooder();
        return HasReply("still here");
    })) << peer->Stderr();
    EXPECT_TRUE(Client().IsConnected());
    EXPECT_TRUE(peer->IsRunning());
}

}  // namespace
