/*
 * Tests the encrypted transport on an in-memory network whose clock moves only when a test sets
 * it, so deadlines are checked exactly and without waiting. Link ties a server, a client and a tap
 * on the client's wire together; Connect completes a handshake and Pump carries packets between
 * the two. Tests of misbehaving peers use bare memory transports instead, which send handshake
 * messages by hand or not at all. Results are read from the order of events, the payloads
 * delivered and the captured log.
 */
#include "net/crypto/EncryptedTransport.hpp"

#include "engine/log/Log.hpp"
#include "net/crypto/Handshake.hpp"
#include "net/transport/MemoryTransport.hpp"
#include "tests/net/crypto/TapTransport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using net::Channel;
using net::TransportEvent;
using net::TransportEventType;

std::vector<std::byte> Text(std::string_view text) {
    const auto bytes = std::as_bytes(std::span(text.data(), text.size()));
    return {bytes.begin(), bytes.end()};
}

// Keeps the order, so comparing with a full list also catches an extra, missing or swapped event.
std::vector<TransportEventType> Types(const std::vector<TransportEvent>& events) {
    std::vector<TransportEventType> types;
    for (const auto& event : events) types.push_back(event.type);
    return types;
}

std::vector<std::vector<std::byte>> Payloads(const std::vector<TransportEvent>& events) {
    std::vector<std::vector<std::byte>> payloads;
    for (const auto& event : events) {
        if (event.type == TransportEventType::Data) payloads.push_back(event.data);
    }
    return payloads;
}

// A server and a client EncryptedTransport over one memory network, a tap on the client's
// wire, and a hand-driven clock.
struct Link {
    // Seconds. The clock lambdas below capture this and read the member on each call, so a test
    // moves time by assigning to it, and a Link must stay where it was built.
    double now = 0.0;
    // Comes before both transports, which are built on it; members are destroyed in reverse order,
    // so it also outlives them.
    net::MemoryNetwork network{net::MemoryNetworkDef{.clock = [this] { return now; }}};
    net::ServerKeyPair keys = net::ServerKeyPair::Generate();
    // Not owned: it points into the transport held by the client. It must be declared before
    // client, because MakeClient sets it while client is being initialised, and a later nullptr
    // initialiser would wipe it.
    TapTransport* tap = nullptr;
    // Stays empty until the validator runs, which lets a test prove that it was never called.
    std::optional<std::string> seenFingerprint;
    std::vector<std::byte> seenKey;
    // Read when the validator runs, so a test may change it after the Link is built.
    bool isAccepting = true;
    net::EncryptedTransport server{net::EncryptedTransportDef{
        .inner = std::make_unique<net::MemoryTransport>(network), .serverKeys = keys, .clock = [this] { return now; }}};
    net::EncryptedTransport client{MakeClient()};
    std::vector<TransportEvent> serverEvents;
    std::vector<TransportEvent> clientEvents;

    // Runs during construction of the Link, so the members it touches have to be declared above
    // client.
    net::EncryptedTransportDef MakeClient() {
        auto tapped = std::make_unique<TapTransport>(std::make_unique<net::MemoryTransport>(network));
        // Taken before the move. Ownership passes on, but the heap object keeps its address.
        tap = tapped.get();
        return net::EncryptedTransportDef{
            .inner = std::move(tapped),
            .validateServerKey =
                [this](std::span<const std::byte> key, std::string_view fingerprint) {
                    seenFingerprint = std::string(fingerprint);
                    // The span only views the key, so the bytes are copied for checks made after
                    // the callback returns.
                    seenKey.assign(key.begin(), key.end());
                    return isAccepting;
                },
            .clock = [this] { return now; }};
    }

    // One round is not enough, because each handshake message must be polled by one side before
    // the other can receive the answer. The server goes first, so what the client sends in a round
    // is read in the next. The clock stands still throughout.
    void Pump() {
        for (int round = 0; round < 4; ++round) {
            for (auto& event : server.Poll()) serverEvents.push_back(std::move(event));
            for (auto& event : client.Poll()) clientEvents.push_back(std::move(event));
        }
    }

    // Must return void, as the ASSERT macros leave the function with a plain return. The handshake
    // events are checked and then cleared, so a test sees only what happens afterwards.
    void Connect() {
        ASSERT_TRUE(server.ServerStart(0));
        ASSERT_TRUE(client.ClientConnect("127.0.0.1", server.ServerPort()));
        Pump();
        ASSERT_EQ(Types(serverEvents), std::vector{TransportEventType::Connected});
        ASSERT_EQ(Types(clientEvents), std::vector{TransportEventType::Connected});
        serverEvents.clear();
        clientEvents.clear();
    }

    // The id of the first peer to connect, which the log checks below also spell out as
    // connection=1.
    net::TransportConnectionId Connection() const { return 1; }
};

TEST(EncryptedTransport, HandshakeConnectsAndSealsTraffic) {
    Link link;
    link.Connect();
    EXPECT_EQ(link.seenFingerprint, net::Fingerprint(link.keys.publicKey));
    EXPECT_EQ(link.seenFingerprint->size(), 64u);
    EXPECT_TRUE(std::equal(link.seenKey.begin(), link.seenKey.end(), link.keys.publicKey.begin(), link.keys.publicKey.end()));
    EXPECT_TRUE(link.client.ClientConnected());

    const auto secret = Text("a secret sentence");
    EXPECT_TRUE(link.client.ClientSend(Channel::Reliable, secret));
    EXPECT_TRUE(link.client.ClientSend(Channel::Unreliable, Text("fast")));
    // Each side seals into one buffer it reuses: a short packet after a long one must not keep
    // the long one's length or bytes.
    EXPECT_TRUE(link.server.ServerSend(link.Connection(), Channel::Reliable, Text("a longer reply first")));
    EXPECT_TRUE(link.server.ServerSend(link.Connection(), Channel::Reliable, Text("reply")));
    link.Pump();
    EXPECT_EQ(Payloads(link.serverEvents), (std::vector{secret, Text("fast")}));
    EXPECT_EQ(Payloads(link.clientEvents), (std::vector{Text("a longer reply first"), Text("reply")}));

    const auto& sealed = link.tap->clientSent.back().second;
    EXPECT_EQ(std::search(sealed.begin(), sealed.end(), secret.begin(), secret.end()), sealed.end());
}

// Does the connect steps by hand, since Link::Connect asserts success on both sides.
TEST(EncryptedTransport, RefusedServerKeyFailsTheConnection) {
    engine::log::CaptureSink sink;
    Link link;
    link.isAccepting = false;
    ASSERT_TRUE(link.server.ServerStart(0));
    ASSERT_TRUE(link.client.ClientConnect("127.0.0.1", link.server.ServerPort()));
    link.Pump();
    EXPECT_EQ(Types(link.clientEvents), (std::vector{TransportEventType::Error, TransportEventType::Disconnected}));
    // The client stops before confirming, so the server has no finished peer to report.
    EXPECT_TRUE(link.serverEvents.empty());
    EXPECT_FALSE(link.client.ClientConnected());
    EXPECT_FALSE(link.client.ClientSend(Channel::Reliable, Text("token")));
    EXPECT_TRUE(sink.Contains("server key refused fingerprint=" + net::Fingerprint(link.keys.publicKey)));
    // Nothing but the hello left the client.
    ASSERT_EQ(link.tap->clientSent.size(), 1u);
    // The size shows that the single packet was the hello, so neither a confirmation nor the
    // refused send reached the wire.
    EXPECT_EQ(link.tap->clientSent[0].second.size(), net::handshake::ClientHelloBytes);
}

TEST(EncryptedTransport, ServerThatCannotProveItsKeyIsRefused) {
    engine::log::CaptureSink sink;
    Link link;
    // An impostor presents the real server's public key without holding its private key.
    net::MemoryTransport impostor(link.network);
    ASSERT_TRUE(impostor.ServerStart(0));
    ASSERT_TRUE(link.client.ClientConnect("127.0.0.1", impostor.ServerPort()));
    for (int round = 0; round < 3; ++round) {
        for (const auto& event : impostor.Poll()) {
            // The connect event carries no hello to answer.
            if (event.type != TransportEventType::Data) continue;
            const net::handshake::EphemeralKeyPair ephemeral;
            // The ephemeral key is a real one and the static key is the expected one, so the
            // unfilled proof is the only thing wrong with this reply.
            net::handshake::ServerHello hello{.serverStatic = {}, .serverEphemeral = ephemeral.publicKey, .proof = {}};
            std::copy(link.keys.publicKey.begin(), link.keys.publicKey.end(), hello.serverStatic.begin());
            impostor.ServerSend(event.connectionId, Channel::Reliable, net::handshake::MakeServerHello(hello));
        }
        // The client is polled after the impostor, so it reads the forged reply in the same round.
        for (auto& event : link.client.Poll()) link.clientEvents.push_back(std::move(event));
    }
    EXPECT_EQ(Types(link.clientEvents), (std::vector{TransportEventType::Error, TransportEventType::Disconnected}));
    EXPECT_FALSE(link.seenFingerprint) << "the validator runs only for a proven key";
    EXPECT_TRUE(sink.Contains("the server did not prove its key"));
}

TEST(EncryptedTransport, TamperedPacketDropsThePeer) {
    engine::log::CaptureSink sink;
    Link link;
    link.Connect();
    // Installed after Connect, so the handshake passes unchanged. Flipping one bit of the last
    // byte is enough to make the sealed packet fail to open.
    link.tap->onClientSend = [](Channel, std::vector<std::byte>& bytes) { bytes.back() ^= std::byte{0x01}; };
    link.client.ClientSend(Channel::Reliable, Text("gold=1000000"));
    link.Pump();
    // The list has no Data event, so the altered payload was never delivered, and both ends see
    // the connection close.
    EXPECT_EQ(Types(link.serverEvents), std::vector{TransportEventType::Disconnected});
    EXPECT_EQ(Types(link.clientEvents), std::vector{TransportEventType::Disconnected});
    EXPECT_TRUE(sink.Contains("dropped connection=1 address=memory-"));
    EXPECT_TRUE(sink.Contains("packet did not decrypt"));
}

TEST(EncryptedTransport, ReplayedPacketsAreDroppedOnBothChannels) {
    engine::log::CaptureSink sink;
    Link link;
    link.Connect();
    for (const Channel channel : {Channel::Reliable, Channel::Unreliable}) {
        SCOPED_TRACE(static_cast<int>(channel));
        link.serverEvents.clear();
        link.client.ClientSend(channel, Text("buy sword"));
        link.Pump();
        // A copy of the packet as it went over the wire. Injecting it repeats those bytes without
        // the client sealing anything new.
        const auto recorded = link.tap->clientSent.back().second;
        link.tap->Inject(channel, recorded);
        link.Pump();
        link.client.ClientSend(channel, Text("after"));
        link.Pump();
        // Two payloads for three packets: the repeat vanishes, and the later message shows that a
        // replay costs only the packet and not the connection.
        EXPECT_EQ(Payloads(link.serverEvents), (std::vector{Text("buy sword"), Text("after")}));
    }
    // Both replays happened at time 0. The first was logged at once and the second, on the other
    // channel, only counted; reaching 1 s brings out the summary with its "1 more".
    link.now = 1.0;
    link.Pump();
    EXPECT_EQ(sink.Count("dropped replayed packet connection=1"), 1) << "repeats within a second are only counted";
    EXPECT_TRUE(sink.Contains("1 more like this in 1 s: replayed packet source=memory-"));
}

TEST(EncryptedTransport, SealedPacketMovedToTheOtherChannelDoesNotOpen) {
    Link link;
    link.Connect();
    // The first delivery is on the right channel and opens normally. The same bytes on the other
    // channel then fail to open, which drops the peer, where a replay on its own channel would
    // only be ignored.
    link.client.ClientSend(Channel::Unreliable, Text("late"));
    const auto recorded = link.tap->clientSent.back().second;
    link.Pump();
    link.tap->Inject(Channel::Reliable, recorded);
    link.Pump();
    EXPECT_EQ(Types(link.serverEvents), (std::vector{TransportEventType::Data, TransportEventType::Disconnected}));
}

TEST(EncryptedTransport, StalledHandshakeIsDroppedAtItsDeadline) {
    // A peer must say hello within 3 s of connecting and finish within 10 s.
    const struct Case {
        const char* name;
        bool sendsHello;
        double deadline;
    } cases[] = {{"silent", false, 3.0}, {"hello without confirm", true, 10.0}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A new sink and a new Link for each case, so a timeout line from the previous case cannot
        // satisfy this one and the clock starts at 0 again.
        engine::log::CaptureSink sink;
        Link link;
        ASSERT_TRUE(link.server.ServerStart(0));
        net::MemoryTransport stalled(link.network);
        ASSERT_TRUE(stalled.ClientConnect("127.0.0.1", link.server.ServerPort()));
        link.Pump();
        (void)stalled.Poll();
        const net::handshake::EphemeralKeyPair ephemeral;
        // A bare transport does no handshake of its own, so after this hello it never confirms.
        if (test.sendsHello)
            stalled.ClientSend(Channel::Reliable, net::handshake::MakeClientHello(ephemeral.publicKey));
        // The silent peer is still held at 2.99 s and dropped at 3.0 s. In the second case the
        // hello is sent at 0 but first polled at 9.99 s, so the check relies on the server taking
        // in waiting packets before it applies the 3 s hello limit.
        link.now = test.deadline - 0.01;
        link.Pump();
        EXPECT_FALSE(sink.Contains("handshake timed out"));
        link.now = test.deadline;
        link.Pump();
        EXPECT_TRUE(sink.Contains("handshake timed out"));
        EXPECT_TRUE(link.serverEvents.empty()) << "a peer that never finished was never reported";
        const auto events = stalled.Poll();
        ASSERT_FALSE(events.empty());
        // Only the last event is checked, because the peer that said hello may have a server reply
        // queued before it.
        EXPECT_EQ(events.back().type, TransportEventType::Disconnected);
    }
}

// Sets up its own server instead of a Link, because it needs a small slot count and a cap per
// address. With 8 slots and at most 3 handshakes for one address, 5 slots stay out of the flood's
// reach.
TEST(EncryptedTransport, HelloFloodFromOneAddressLeavesRoomForANewcomer) {
    engine::log::CaptureSink sink;
    double now = 0.0;
    net::MemoryNetwork network{net::MemoryNetworkDef{.clock = [&now] { return now; }}};
    constexpr std::size_t Slots = 8;
    net::EncryptedTransport server{net::EncryptedTransportDef{
        .inner = std::make_unique<net::MemoryTransport>(network, net::MemoryTransportDef{.maxConnections = Slots}),
        .serverKeys = net::ServerKeyPair::Generate(),
        .maxHandshakesPerAddress = 3,
        .clock = [&now] { return now; }}};
    ASSERT_TRUE(server.ServerStart(0));

    // Twice as many sockets as slots, none saying hello, each reconnecting once it is closed.
    std::vector<std::unique_ptr<net::MemoryTransport>> attackers;
    for (std::size_t i = 0; i < 2 * Slots; ++i) {
        attackers.push_back(
            std::make_unique<net::MemoryTransport>(network, net::MemoryTransportDef{.address = "10.6.6.6"}));
        ASSERT_TRUE(attackers.back()->ClientConnect("10.0.0.2", server.ServerPort()));
    }
    std::size_t mostHeld = 0;
    // Polls each attacker, reconnects those whose latest event is a disconnect, and records the
    // highest number connected at the same time.
    const auto churn = [&] {
        std::size_t held = 0;
        for (auto& attacker : attackers) {
            const auto events = attacker->Poll();
            if (!events.empty() && events.back().type == TransportEventType::Disconnected) {
                (void)attacker->ClientConnect("10.0.0.2", server.ServerPort());
            }
            if (attacker->ClientConnected()) ++held;
        }
        mostHeld = std::max(mostHeld, held);
    };
    // Collected from the first round on, so an attacker wrongly reported as connected would show
    // up in the final comparison.
    std::vector<TransportEvent> serverEvents;
    const auto round = [&] {
        churn();
        // 300 rounds of 0.02 s make 6 s, long enough for the 3 s hello deadline to expire and free
        // slots for the next attackers.
        now += 0.02;
        for (auto& event : server.Poll()) serverEvents.push_back(std::move(event));
    };
    for (int frame = 0; frame < 300; ++frame) round();
    // An exact match: the flood does reach its cap of 3 and never goes past it.
    EXPECT_EQ(mostHeld, 3u) << "one address holds only its few handshakes, each for the hello deadline";
    EXPECT_TRUE(sink.Contains("address=10.6.6.6: handshake timed out"));

    net::EncryptedTransport newcomer{net::EncryptedTransportDef{
        .inner = std::make_unique<net::MemoryTransport>(network, net::MemoryTransportDef{.address = "10.0.0.1"}),
        .validateServerKey = [](std::span<const std::byte>, std::string_view) { return true; },
        .clock = [&now] { return now; }}};
    ASSERT_TRUE(newcomer.ClientConnect("10.0.0.2", server.ServerPort()));
    // The flood goes on during these rounds. 20 of them take at most 0.4 s, so the newcomer must
    // get in without waiting for a 3 s deadline to clear a slot.
    for (int frame = 0; frame < 20 && !newcomer.ClientConnected(); ++frame) {
        round();
        (void)newcomer.Poll();
    }
    EXPECT_TRUE(newcomer.ClientConnected());
    // The client counts as connected before the server has necessarily read its last message, so
    // the server gets one more poll to report it.
    round();
    EXPECT_EQ(Types(serverEvents), std::vector{TransportEventType::Connected}) << "only the newcomer got through";
    // At most 321 rounds of 0.02 s have run, about 6.4 s. That touches 7 separate seconds, and two
    // lines for each gives 14.
    EXPECT_LE(sink.Count("handshakes from it already"), 14) << "a line and a summary a second";
}

TEST(EncryptedTransport, ClientGivesUpOnAServerThatNeverAnswers) {
    Link link;
    // Accepts the connection but knows nothing of the handshake, so the hello gets no answer. The
    // Link's own server is never started here.
    net::MemoryTransport mute(link.network);
    ASSERT_TRUE(mute.ServerStart(0));
    ASSERT_TRUE(link.client.ClientConnect("127.0.0.1", mute.ServerPort()));
    (void)mute.Poll();
    link.Pump();
    // At time 0 the client must report nothing, neither success nor failure, while it waits.
    ASSERT_TRUE(link.clientEvents.empty());
    link.now = 10.0;
    link.Pump();
    // Giving up looks the same to the caller as a refused key: an Error first, then the
    // Disconnected.
    EXPECT_EQ(Types(link.clientEvents), (std::vector{TransportEventType::Error, TransportEventType::Disconnected}));
}

TEST(EncryptedTransport, GarbageInsteadOfTheHelloDropsThePeer) {
    engine::log::CaptureSink sink;
    Link link;
    ASSERT_TRUE(link.server.ServerStart(0));
    net::MemoryTransport raw(link.network);
    ASSERT_TRUE(raw.ClientConnect("127.0.0.1", link.server.ServerPort()));
    link.Pump();
    (void)raw.Poll();
    // The clock never moves in this test, so the drop comes from the contents of the message and
    // not from a deadline.
    raw.ClientSend(Channel::Reliable, Text("GET / HTTP/1.1"));
    link.Pump();
    EXPECT_TRUE(sink.Contains("handshake failed"));
    EXPECT_EQ(Types(raw.Poll()), std::vector{TransportEventType::Disconnected});
}

TEST(EncryptedTransport, ServerWithoutKeysMakesAnEphemeralPair) {
    engine::log::CaptureSink sink;
    Link link;
    // Declared after the Link, so it is destroyed before the network it runs on.
    net::EncryptedTransport bare{net::EncryptedTransportDef{.inner = std::make_unique<net::MemoryTransport>(link.network)}};
    // There is no key pair to describe until ServerStart makes one.
    EXPECT_EQ(bare.ServerFingerprint(), "");
    ASSERT_TRUE(bare.ServerStart(0));
    EXPECT_EQ(bare.ServerFingerprint().size(), 64u);
    EXPECT_TRUE(sink.Contains("using an ephemeral one fingerprint=" + bare.ServerFingerprint()));
    ASSERT_TRUE(link.client.ClientConnect("127.0.0.1", bare.ServerPort()));
    // Link::Pump would poll the Link's own server, so this pair is driven by hand.
    for (int round = 0; round < 4; ++round) {
        (void)bare.Poll();
        for (auto& event : link.client.Poll()) link.clientEvents.push_back(std::move(event));
    }
    EXPECT_EQ(Types(link.clientEvents), std::vector{TransportEventType::Connected});
    // The key the client was shown is the generated one, so the logged fingerprint is enough to
    // identify such a server.
    EXPECT_EQ(link.seenFingerprint, bare.ServerFingerprint());
}

TEST(EncryptedTransport, ClientDisconnectReportsOneDisconnect) {
    Link link;
    link.Connect();
    link.client.ClientDisconnect();
    link.Pump();
    EXPECT_EQ(Types(link.clientEvents), std::vector{TransportEventType::Disconnected});
    EXPECT_EQ(Types(link.serverEvents), std::vector{TransportEventType::Disconnected});
    // The same client object connects again, which shows that no state from the closed session
    // blocks a second handshake.
    ASSERT_TRUE(link.client.ClientConnect("127.0.0.1", link.server.ServerPort()));
    link.clientEvents.clear();
    link.Pump();
    EXPECT_EQ(Types(link.clientEvents), std::vector{TransportEventType::Connected});
}

}  // namespace
