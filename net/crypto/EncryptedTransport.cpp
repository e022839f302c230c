/*
 * Wraps another transport and encrypts its data, reporting a connection as Connected only once a
 * key handshake has succeeded. The client sends a hello, the server answers with its static and
 * ephemeral keys and a proof, and the client checks them and returns a sealed confirm. Poll drives
 * this: it takes the inner transport's events, moves each server peer or the one client through
 * its states, and turns sealed packets into plain Data events. Calls made between polls leave
 * their Disconnected events in pending, which the next Poll returns first.
 */
#include "net/crypto/EncryptedTransport.hpp"

#include "engine/log/Log.hpp"
#include "engine/log/RepeatedWarnings.hpp"
#include "net/crypto/Handshake.hpp"
#include "net/crypto/SecureSession.hpp"

#include <algorithm>
#include <chrono>
#include <unordered_map>

namespace net {
namespace {

using handshake::PacketType;
using Result = SecureSession::OpenResult;

constexpr const char* Tag = "encryption";

// One remote client as the server sees it, moving through the states in their order. The session
// is null in AwaitHello and set from AwaitConfirm on, so code that uses it has to check the state
// first.
struct ServerPeer {
    enum class State : std::uint8_t { AwaitHello, AwaitConfirm, Established };
    State state = State::AwaitHello;
    double connectedTime = 0.0;
    double deadline = 0.0;
    std::string address;
    std::unique_ptr<SecureSession> session;
};

enum class ClientState : std::uint8_t { Idle, Connecting, AwaitServerHello, Established };

// Reads the type from the first byte and checks its range before the cast. An empty or unknown
// packet gives nullopt, which equals no packet type, so the callers' comparisons reject it without
// a separate test.
std::optional<PacketType> TypeOf(std::span<const std::byte> packet) {
    if (packet.empty()) return std::nullopt;
    const auto type = std::to_integer<std::uint8_t>(packet[0]);
    if (type < 1 || type > 4) return std::nullopt;
    return static_cast<PacketType>(type);
}

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

struct EncryptedTransport::Impl {
    std::unique_ptr<Transport> inner;
    std::optional<ServerKeyPair> configuredKeys;
    // The keys the handshakes use, copied from configuredKeys or generated when the server starts.
    // Keeping them apart lets new keys be configured without changing those of a running server.
    std::optional<ServerKeyPair> activeKeys;
    ServerKeyValidator validator;
    double handshakeTimeoutSeconds = 10.0;
    double helloTimeoutSeconds = 3.0;
    std::size_t maxHandshakesPerAddress = 16;
    std::function<double()> clock;
    engine::log::RepeatedWarnings warnings{Tag};

    std::unordered_map<TransportConnectionId, ServerPeer> peers;

    ClientState clientState = ClientState::Idle;
    std::string clientHost;
    // Exists only between the client's hello and the server's answer; OnServerHello releases it
    // once the session keys are derived.
    std::unique_ptr<handshake::EphemeralKeyPair> clientEphemeral;
    std::unique_ptr<SecureSession> clientSession;
    double clientDeadline = 0.0;
    bool hasReportedClientError = false;
    // Disconnected events the inner transport still owes for connections we already ended.
    int clientDisconnectsToSwallow = 0;

    // Events raised by calls outside Poll, held here because callers receive events only as Poll's
    // result.
    std::vector<TransportEvent> pending;
    // Every data packet is sealed into this one buffer before the inner transport copies it.
    std::vector<std::byte> sealed;

    // Deadlines compare times from this one source. The steady clock is the default because it
    // does not jump when the system time is changed.
    double Now() const { return clock ? clock() : SteadySeconds(); }

    void OnServerEvent(TransportEvent& event, std::vector<TransportEvent>& out);
    void OnServerConnected(TransportConnectionId connection);
    [[nodiscard]] std::size_t HandshakesFrom(const std::string& address) const;
    void OnServerData(TransportConnectionId connection, ServerPeer& peer, TransportEvent& event, std::vector<TransportEvent>& out);
    void OnClientHello(TransportConnectionId connection, ServerPeer& peer, const TransportEvent& event, std::vector<TransportEvent>& out);
    void DropPeer(TransportConnectionId connection, std::string_view reason, std::vector<TransportEvent>& out);

    void OnClientEvent(TransportEvent& event, std::vector<TransportEvent>& out);
    void OnClientData(TransportEvent& event, std::vector<TransportEvent>& out);
    void OnServerHello(const TransportEvent& event, std::vector<TransportEvent>& out);
    void EndClient();
    void FailClient(std::string_view reason, std::vector<TransportEvent>& out);

    void CheckDeadlines(std::vector<TransportEvent>& out);
};

EncryptedTransport::EncryptedTransport(EncryptedTransportDef def) : impl(std::make_unique<Impl>()) {
    impl->inner = std::move(def.inner);
    impl->configuredKeys = std::move(def.serverKeys);
    impl->validator = std::move(def.validateServerKey);
    impl->handshakeTimeoutSeconds = def.handshakeTimeoutSeconds;
    impl->helloTimeoutSeconds = def.helloTimeoutSeconds;
    impl->maxHandshakesPerAddress = def.maxHandshakesPerAddress;
    impl->clock = std::move(def.clock);
}

EncryptedTransport::~EncryptedTransport() = default;

void EncryptedTransport::SetServerKeys(ServerKeyPair keys) {
    // Takes effect at the next ServerStart; until then handshakes go on with activeKeys.
    impl->configuredKeys = std::move(keys);
}

std::string EncryptedTransport::ServerFingerprint() const {
    const auto& keys = impl->activeKeys ? impl->activeKeys : impl->configuredKeys;
    return keys ? Fingerprint(keys->publicKey) : std::string();
}

void EncryptedTransport::SetServerKeyValidator(ServerKeyValidator validator) {
    impl->validator = std::move(validator);
}

Transport& EncryptedTransport::Inner() {
    return *impl->inner;
}

bool EncryptedTransport::ServerStart(std::uint16_t port) {
    // Refusing a second start also keeps activeKeys from being replaced while peers are in a
    // handshake with the old ones.
    if (impl->inner->ServerActive()) return false;
    if (impl->configuredKeys) {
        impl->activeKeys = impl->configuredKeys;
    } else {
        impl->activeKeys = ServerKeyPair::Generate();
        engine::log::Info(Tag, "no server key pair loaded, using an ephemeral one fingerprint={}",
                          Fingerprint(impl->activeKeys->publicKey));
    }
    return impl->inner->ServerStart(port);
}

void EncryptedTransport::ServerStop() {
    impl->inner->ServerStop();
    // This raises no Disconnected events for the peers. Events the inner transport may still
    // report for them find no entry in OnServerEvent and are ignored.
    impl->peers.clear();
}

bool EncryptedTransport::ServerActive() const {
    return impl->inner->ServerActive();
}

std::uint16_t EncryptedTransport::ServerPort() const {
    return impl->inner->ServerPort();
}

bool EncryptedTransport::ServerSend(TransportConnectionId connection, Channel channel, std::span<const std::byte> data) {
    const auto peer = impl->peers.find(connection);
    // A peer in AwaitConfirm already has a session but is refused too, since the layer above has
    // not been told of it yet.
    if (peer == impl->peers.end() || peer->second.state != ServerPeer::State::Established) return false;
    // The shared buffer is used up within this call, so the next send may overwrite it. When
    // sealing fails, nothing reaches the inner transport.
    return peer->second.session->SealInto(PacketType::Data, channel, data, impl->sealed) &&
           impl->inner->ServerSend(connection, channel, impl->sealed);
}

void EncryptedTransport::ServerDisconnect(TransportConnectionId connection) {
    const auto peer = impl->peers.find(connection);
    if (peer == impl->peers.end()) return;
    // Read before the erase, which destroys the peer. With the entry gone, the inner transport's
    // own Disconnected event is ignored, so the one queued here is the only one reported. A peer
    // that never got as far as Connected leaves without an event.
    const bool wasEstablished = peer->second.state == ServerPeer::State::Established;
    impl->peers.erase(peer);
    impl->inner->ServerDisconnect(connection);
    if (wasEstablished) impl->pending.push_back(MakeEvent(TransportSide::Server, TransportEventType::Disconnected, connection));
}

// Keeps the same books as ServerDisconnect and differs only in how the inner transport ends the
// connection.
void EncryptedTransport::ServerDrop(TransportConnectionId connection) {
    const auto peer = impl->peers.find(connection);
    if (peer == impl->peers.end()) return;
    const bool wasEstablished = peer->second.state == ServerPeer::State::Established;
    impl->peers.erase(peer);
    impl->inner->ServerDrop(connection);
    if (wasEstablished)
        impl->pending.push_back(MakeEvent(TransportSide::Server, TransportEventType::Disconnected, connection));
}

std::size_t EncryptedTransport::ServerBacklogBytes(TransportConnectionId connection) const {
    return impl->inner->ServerBacklogBytes(connection);
}

std::string EncryptedTransport::ServerAddress(TransportConnectionId connection) const {
    return impl->inner->ServerAddress(connection);
}

bool EncryptedTransport::ClientConnect(std::string_view host, std::uint16_t port) {
    // The state is tested first, so a client that is already connecting or connected never starts
    // a second inner connection.
    if (impl->clientState != ClientState::Idle || !impl->inner->ClientConnect(host, port)) return false;
    impl->clientState = ClientState::Connecting;
    impl->clientHost = std::string(host);
    impl->hasReportedClientError = false;
    return true;
}

void EncryptedTransport::ClientDisconnect() {
    if (impl->clientState == ClientState::Idle) return;
    // EndClient sets the state to Idle at once, so a new ClientConnect is accepted before the next
    // Poll has delivered the Disconnected event.
    impl->EndClient();
    impl->pending.push_back(MakeEvent(TransportSide::Client, TransportEventType::Disconnected));
}

bool EncryptedTransport::ClientConnected() const {
    return impl->clientState == ClientState::Established;
}

bool EncryptedTransport::ClientSend(Channel channel, std::span<const std::byte> data) {
    if (impl->clientState != ClientState::Established) return false;
    return impl->clientSession->SealInto(PacketType::Data, channel, data, impl->sealed) &&
           impl->inner->ClientSend(channel, impl->sealed);
}

std::vector<TransportEvent> EncryptedTransport::Poll() {
    std::vector<TransportEvent> out = std::move(impl->pending);
    // A moved-from vector has no guaranteed content, so it is cleared before anything is queued
    // again.
    impl->pending.clear();
    for (auto& event : impl->inner->Poll()) {
        if (event.side == TransportSide::Server) {
            impl->OnServerEvent(event, out);
        } else {
            impl->OnClientEvent(event, out);
        }
    }
    // Deadlines come after the events, so a hello or confirm that arrived since the last poll
    // still counts even if its time has just run out. The flush comes last so that handshake
    // answers written during this poll go out with it.
    impl->CheckDeadlines(out);
    impl->warnings.Flush(impl->Now());
    impl->inner->Flush();
    return out;
}

void EncryptedTransport::Flush() {
    impl->inner->Flush();
}

void EncryptedTransport::SetTimeoutMs(std::uint32_t milliseconds) {
    Transport::SetTimeoutMs(milliseconds);
    impl->inner->SetTimeoutMs(milliseconds);
}

void EncryptedTransport::Impl::OnServerEvent(TransportEvent& event, std::vector<TransportEvent>& out) {
    const TransportConnectionId connection = event.connectionId;
    if (event.type == TransportEventType::Connected) {
        OnServerConnected(connection);
        return;
    }
    // Errors are passed on whatever the state of the peer, even when there is no entry for it.
    if (event.type == TransportEventType::Error) {
        out.push_back(std::move(event));
        return;
    }
    const auto peer = peers.find(connection);
    // Covers connections that were refused, dropped or disconnected here while the inner transport
    // still had events for them.
    if (peer == peers.end()) return;
    if (event.type == TransportEventType::Disconnected) {
        const bool wasEstablished = peer->second.state == ServerPeer::State::Established;
        peers.erase(peer);
        if (wasEstablished) out.push_back(std::move(event));
        return;
    }
    OnServerData(connection, peer->second, event, out);
}

// Peers in the handshake cost a slot and a key exchange each; one address gets only a few at a
// time, and each must say hello soon.
void EncryptedTransport::Impl::OnServerConnected(TransportConnectionId connection) {
    std::string address = inner->ServerAddress(connection);
    // With a limit of 16, the seventeenth unfinished handshake from an address is refused. A
    // refused connection gets no peer entry, so nothing about it is reported above.
    if (HandshakesFrom(address) >= maxHandshakesPerAddress) {
        warnings.Warn(Now(), "too many handshakes", address,
                      "refused connection={} address={}: {} handshakes from it already", connection, address,
                      maxHandshakesPerAddress);
        inner->ServerDrop(connection);
        return;
    }
    const double now = Now();
    // The first deadline covers only the hello: with 3 and 10 seconds it is 3 seconds from now.
    // OnClientHello extends it to the full handshake time.
    peers[connection] = ServerPeer{.state = ServerPeer::State::AwaitHello,
                                   .connectedTime = now,
                                   .deadline = now + std::min(helloTimeoutSeconds, handshakeTimeoutSeconds),
                                   .address = std::move(address),
                                   .session = nullptr};
}

std::size_t EncryptedTransport::Impl::HandshakesFrom(const std::string& address) const {
    return static_cast<std::size_t>(std::count_if(peers.begin(), peers.end(), [&](const auto& entry) {
        // Established peers do not count, so many players behind one address can be connected as
        // long as few of them are in the handshake together.
        return entry.second.state != ServerPeer::State::Established && entry.second.address == address;
    }));
}

// Before the hello only a reliable client hello is accepted. After it a packet must open with the
// session, and the first one that does completes the handshake.
void EncryptedTransport::Impl::OnServerData(TransportConnectionId connection, ServerPeer& peer, TransportEvent& event,
                                            std::vector<TransportEvent>& out) {
    const auto type = TypeOf(event.data);
    if (peer.state == ServerPeer::State::AwaitHello) {
        if (type == PacketType::ClientHello && event.channel == Channel::Reliable) {
            OnClientHello(connection, peer, event, out);
        } else {
            DropPeer(connection, "handshake failed: expected the client hello", out);
        }
        return;
    }
    // Data is let through in AwaitConfirm as well, because a data packet on another channel can
    // arrive ahead of the reliable confirm.
    const bool isConfirm = peer.state == ServerPeer::State::AwaitConfirm && type == PacketType::Confirm &&
                           event.channel == Channel::Reliable;
    // Past this check the type is known to hold a value, Confirm or Data, which the dereference in
    // the Open call relies on.
    if (!isConfirm && type != PacketType::Data) {
        DropPeer(connection, "unexpected packet", out);
        return;
    }
    std::vector<std::byte> plaintext;
    switch (peer.session->Open(*type, event.channel, event.data, plaintext)) {
        case Result::Ok: break;
        // A repeated packet costs only itself; the connection and its state stay as they were.
        case Result::Replayed:
            warnings.Warn(Now(), "replayed packet", peer.address, "dropped replayed packet connection={} counter={}",
                          connection, peer.session->LastCounter());
            return;
        case Result::Malformed:
        // DropPeer erases the entry that peer refers to, so the function has to return without
        // touching peer again.
        case Result::Forged: DropPeer(connection, "packet did not decrypt", out); return;
    }
    if (peer.state == ServerPeer::State::AwaitConfirm) {
        // The confirm, or any sealed packet, shows the client accepted our key.
        peer.state = ServerPeer::State::Established;
        // Queued before the data below, so the layer above sees Connected before the first Data
        // event even when one packet causes both.
        out.push_back(MakeEvent(TransportSide::Server, TransportEventType::Connected, connection));
    }
    // A confirm ends here, as it carries nothing for the layer above.
    if (type == PacketType::Data) {
        event.data = std::move(plaintext);
        out.push_back(std::move(event));
    }
}

void EncryptedTransport::Impl::OnClientHello(TransportConnectionId connection, ServerPeer& peer, const TransportEvent& event,
                                             std::vector<TransportEvent>& out) {
    const auto clientKey = handshake::ParseClientHello(event.data);
    if (!clientKey || !activeKeys) {
        DropPeer(connection, "handshake failed: malformed client hello", out);
        return;
    }
    // Made anew for each hello and gone when this function returns; only its public half is sent
    // to the client.
    const handshake::EphemeralKeyPair ephemeral;
    const auto keys = handshake::DeriveAsServer(*activeKeys, ephemeral, *clientKey);
    if (!keys) {
        DropPeer(connection, "handshake failed: invalid client key", out);
        return;
    }
    // The sending key comes first and the receiving key second. The client passes the same two
    // keys the other way round, so each side opens what the other sealed.
    peer.session = std::make_unique<SecureSession>(keys->serverToClient, keys->clientToServer);
    peer.state = ServerPeer::State::AwaitConfirm;
    // Counted from the connect, not from the hello: connected at 100 with a 10 second timeout, the
    // peer has until 110 even if its hello came at 102.
    peer.deadline = peer.connectedTime + handshakeTimeoutSeconds;
    inner->ServerSend(connection, Channel::Reliable,
                      handshake::MakeServerHello({activeKeys->publicKey, ephemeral.publicKey, keys->proof}));
}

void EncryptedTransport::Impl::DropPeer(TransportConnectionId connection, std::string_view reason,
                                        std::vector<TransportEvent>& out) {
    // Copied before the entry is erased and the inner connection dropped, as both the log line and
    // its grouping need it.
    const std::string address = inner->ServerAddress(connection);
    warnings.Warn(Now(), reason, address, "dropped connection={} address={}: {}", connection, address, reason);
    const auto peer = peers.find(connection);
    const bool wasEstablished = peer != peers.end() && peer->second.state == ServerPeer::State::Established;
    if (peer != peers.end()) peers.erase(peer);
    inner->ServerDrop(connection);
    // A peer that fails in the handshake was never reported as Connected, so it goes with a log
    // line only.
    if (wasEstablished) out.push_back(MakeEvent(TransportSide::Server, TransportEventType::Disconnected, connection));
}

void EncryptedTransport::Impl::OnClientEvent(TransportEvent& event, std::vector<TransportEvent>& out) {
    // Tested before the state, because a new attempt may already be under way when the old
    // connection's event arrives. After one EndClient the count is 1; the late Disconnected brings
    // it to 0, and the following one is handled as the new connection's own.
    if (event.type == TransportEventType::Disconnected && clientDisconnectsToSwallow > 0) {
        --clientDisconnectsToSwallow;
        return;
    }
    if (clientState == ClientState::Idle) return;
    switch (event.type) {
        case TransportEventType::Connected:
            if (clientState != ClientState::Connecting) return;
            clientEphemeral = std::make_unique<handshake::EphemeralKeyPair>();
            clientState = ClientState::AwaitServerHello;
            // The client's handshake time starts when the inner connection stands; waiting in
            // Connecting has no deadline here.
            clientDeadline = Now() + handshakeTimeoutSeconds;
            inner->ClientSend(Channel::Reliable, handshake::MakeClientHello(clientEphemeral->publicKey));
            return;
        case TransportEventType::Error:
            // Remembers an error seen during the handshake, so that the Disconnected case below
            // does not add a second, more general one.
            hasReportedClientError = clientState != ClientState::Established;
            out.push_back(std::move(event));
            return;
        case TransportEventType::Disconnected: {
            const bool wasEstablished = clientState == ClientState::Established;
            if (!wasEstablished && !hasReportedClientError) {
                TransportEvent error = MakeEvent(TransportSide::Client, TransportEventType::Error);
                error.error = "connection closed during the encryption handshake";
                out.push_back(std::move(error));
            }
            // The inner transport has already reported this end, so the state is reset directly.
            // EndClient would count one more event to swallow and hide the next connection's
            // Disconnected.
            clientState = ClientState::Idle;
            clientEphemeral.reset();
            clientSession.reset();
            out.push_back(std::move(event));
            return;
        }
        case TransportEventType::Data: OnClientData(event, out); return;
    }
}

void EncryptedTransport::Impl::OnClientData(TransportEvent& event, std::vector<TransportEvent>& out) {
    const auto type = TypeOf(event.data);
    if (clientState == ClientState::AwaitServerHello) {
        if (type == PacketType::ServerHello && event.channel == Channel::Reliable) {
            OnServerHello(event, out);
        } else {
            FailClient("handshake failed: expected the server hello", out);
        }
        return;
    }
    // A handshake packet after the handshake is as unexpected as an unknown type, and either one
    // ends the connection.
    if (clientState != ClientState::Established || type != PacketType::Data) {
        FailClient("unexpected packet from the server", out);
        return;
    }
    std::vector<std::byte> plaintext;
    switch (clientSession->Open(PacketType::Data, event.channel, event.data, plaintext)) {
        case Result::Ok:
            event.data = std::move(plaintext);
            out.push_back(std::move(event));
            return;
        // As on the server, a repeated packet is dropped and the connection goes on.
        case Result::Replayed:
            engine::log::Warn(Tag, "dropped replayed packet from host={} counter={}", clientHost, clientSession->LastCounter());
            return;
        case Result::Malformed:
        case Result::Forged: FailClient("packet did not decrypt", out); return;
    }
}

void EncryptedTransport::Impl::OnServerHello(const TransportEvent& event, std::vector<TransportEvent>& out) {
    const auto hello = handshake::ParseServerHello(event.data);
    if (!hello) {
        FailClient("handshake failed: malformed server hello", out);
        return;
    }
    // Mixes the client's ephemeral key with both of the server's keys. The ephemeral pair is
    // released right after, whether or not the checks succeed.
    const auto keys = handshake::DeriveAsClient(*clientEphemeral, hello->serverStatic, hello->serverEphemeral);
    clientEphemeral.reset();
    // The proof is checked before the validator is asked, so the validator judges only keys that
    // the server has shown it holds.
    if (!keys || !handshake::ProofsMatch(keys->proof, hello->proof)) {
        FailClient("handshake failed: the server did not prove its key", out);
        return;
    }
    const std::string fingerprint = Fingerprint(hello->serverStatic);
    // Without a validator every key is refused; accepting any key takes a validator that says so.
    if (!validator || !validator(hello->serverStatic, fingerprint)) {
        FailClient(fmt::format("server key refused fingerprint={}", fingerprint), out);
        return;
    }
    clientSession = std::make_unique<SecureSession>(keys->clientToServer, keys->serverToClient);
    // An empty sealed packet that tells the server its key was accepted. It is sent before
    // Connected is reported, so it precedes the application's first reliable message.
    const auto confirm = clientSession->Seal(PacketType::Confirm, Channel::Reliable, {});
    inner->ClientSend(Channel::Reliable, *confirm);
    // The client does not wait for an answer to the confirm and may send at once.
    clientState = ClientState::Established;
    out.push_back(MakeEvent(TransportSide::Client, TransportEventType::Connected));
}

void EncryptedTransport::Impl::EndClient() {
    inner->ClientDisconnect();
    // The inner transport will still report the end of this connection, while the callers of
    // EndClient report their own, so one Disconnected is marked to be swallowed.
    ++clientDisconnectsToSwallow;
    clientState = ClientState::Idle;
    clientEphemeral.reset();
    clientSession.reset();
}

void EncryptedTransport::Impl::FailClient(std::string_view reason, std::vector<TransportEvent>& out) {
    engine::log::Warn(Tag, "connection to host={} failed: {}", clientHost, reason);
    EndClient();
    // The error goes ahead of Disconnected so that the reason is known when the connection ends.
    // Both are raised for failures after the handshake too.
    TransportEvent error = MakeEvent(TransportSide::Client, TransportEventType::Error);
    error.error = std::string(reason);
    out.push_back(std::move(error));
    out.push_back(MakeEvent(TransportSide::Client, TransportEventType::Disconnected));
}

void EncryptedTransport::Impl::CheckDeadlines(std::vector<TransportEvent>& out) {
    const double now = Now();
    // Collected first because DropPeer erases from peers, which would invalidate the iterator of a
    // loop still running over it.
    std::vector<TransportConnectionId> late;
    for (const auto& [connection, peer] : peers) {
        if (peer.state != ServerPeer::State::Established && now >= peer.deadline) late.push_back(connection);
    }
    for (const TransportConnectionId connection : late) DropPeer(connection, "handshake timed out", out);
    if (clientState == ClientState::AwaitServerHello && now >= clientDeadline) FailClient("handshake timed out", out);
}

}  // namespace net
