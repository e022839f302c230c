/*
 * Builds one server World and several client Worlds that talk over a memory network, and steps
 * them together from a single thread. Game time is the number now: Step advances it, and the
 * network reads it through its clock. Before each frame the outstanding web requests are polled to
 * completion in real time, so replies do not depend on how fast frames run. RawClient joins the
 * same network without a World and must be polled by the test, and LoginToBackend fetches the
 * token that StartClient takes.
 */
#include "tests/support/GameFixture.hpp"

#include "engine/json/Json.hpp"
#include "engine/prefs/Preferences.hpp"
#include "engine/web/WebClient.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkServer.hpp"
#include "net/crypto/EncryptedTransport.hpp"
#include "net/transport/MemoryTransport.hpp"

#include "game/dto/LoginRequest.hpp"
#include "game/network/ClientSession.hpp"
#include "game/scenes/Bootstrap.hpp"
#include "game/scenes/LobbySceneBuilder.hpp"
#include "game/ui/UISettingsHelp.hpp"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace testsupport {

// The network's clock captures this, and the Worlds are made from def and network, so these
// members must be ready first. The fixture must stay at one address while the network lives.
GameFixture::GameFixture(GameFixtureDef fixtureDef)
    : def(std::move(fixtureDef)),
      network(std::make_unique<net::MemoryNetwork>(net::MemoryNetworkDef{.clock = [this] { return now; }})) {
    server = MakeWorld(true);
    for (int i = 0; i < def.clientCount; ++i) clients.push_back(MakeWorld(false));
}

GameFixture::~GameFixture() {
    // The Worlds end before the preferences folder is deleted, so their stores are gone by the
    // time the files are.
    clients.clear();
    server.reset();
    std::error_code ignored;
    if (!prefsFolder.empty()) std::filesystem::remove_all(prefsFolder, ignored);
}

game::GameOptions GameFixture::Options(bool isServer) const {
    game::GameOptions options;
    options.port = Port;
    options.backendUrl = def.backendUrl;
    if (isServer) options.keyFilePath = def.keyFilePath;
    // Each call makes a new transport on the one shared network. The function captures this, so
    // the options must not be used after the fixture is gone.
    options.makeTransport = [this] { return std::make_unique<net::MemoryTransport>(*network); };
    return options;
}

std::unique_ptr<engine::World> GameFixture::MakeWorld(bool isServer) {
    auto world = std::make_unique<engine::World>();
    world->app.isBatchMode = isServer && def.isServerBatchMode;
    world->app.isNoGraphics = isServer;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A non-empty XDG_DATA_HOME means that the data folder was already chosen, and no store is set
    // here. An empty value counts as unset.
    if (!isServer && !(dataHome && *dataHome)) {
        if (prefsFolder.empty()) {
            std::string pattern = (std::filesystem::temp_directory_path() / "qv-game-prefs-XXXXXX").string();
            if (::mkdtemp(pattern.data())) prefsFolder = pattern;
        }
        if (!prefsFolder.empty()) {
            // The World joins clients only after this method returns, so the size is its own
            // index: the first client gets client0.json.
            const std::string file = "client" + std::to_string(clients.size()) + ".json";
            // Set before Bootstrap, setup and Start, so that they can already find this store.
            world->SetService(std::make_unique<engine::Preferences>(prefsFolder / file));
        }
    }
    const game::GameOptions options = Options(isServer);
    game::Bootstrap(*world, options);
    if (def.setup) def.setup(*world, options);
    // In memory, in the store the test gave its clients; a World without one gets nothing.
    auto* prefs = world->FindService<engine::Preferences>();
    if (def.hasSeenTouchHelp && prefs && !isServer) prefs->SetInt(game::UISettingsHelp::TouchHelpPref, 1);
    world->Start(game::LobbySceneBuilder::SceneName);
    return world;
}

// The World must hold a CustomNetworkManager, since the search result is dereferenced directly. A
// setup that replaces the scene has to keep one.
game::CustomNetworkManager& GameFixture::ServerManager() { return *server->FindFirst<game::CustomNetworkManager>(); }

game::CustomNetworkManager& GameFixture::ClientManager(std::size_t index) {
    return *clients[index]->FindFirst<game::CustomNetworkManager>();
}

bool GameFixture::StartServer() { return ServerManager().StartServer(); }

bool GameFixture::StartClient(std::size_t index, const std::string& token, const std::string& sessionId) {
    // The session is filled in before the connection starts. A true result means only that
    // connecting began; the Worlds must be stepped for it to go further.
    game::ClientSession& session = game::ClientSession::Of(Client(index));
    session.jwtToken = token;
    session.sessionId = sessionId;
    return ClientManager(index).StartClient("127.0.0.1");
}

void GameFixture::SettleWeb() {
    // One deadline covers all Worlds together, so a hanging request costs at most about 30 seconds
    // in total, not per World.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto settle = [deadline](engine::World& world) {
        engine::web::WebClient* web = world.FindService<engine::web::WebClient>();
        if (!web) return;
        while (web->RunningCount() > 0 && std::chrono::steady_clock::now() < deadline) {
            web->Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    settle(*server);
    for (auto& client : clients) settle(*client);
}

void GameFixture::Step(int frames, double deltaSeconds) {
    for (int i = 0; i < frames; ++i) {
        SettleWeb();
        // Time moves before the Worlds step, so they all see the same new time: three frames of
        // 0.02 take now from 0 to 0.06. The server steps first, so what a client sends in its step
        // reaches the server in the next frame at the earliest.
        now += deltaSeconds;
        server->Step(deltaSeconds);
        for (auto& client : clients) client->Step(deltaSeconds);
    }
}

bool GameFixture::StepUntil(const std::function<bool()>& condition, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (condition()) return true;
        // Uses the default step of 0.02 s, so 500 frames cover 10 seconds of game time.
        Step();
    }
    return condition();
}

// ---- RawClient ----

RawClient::RawClient(GameFixture& owner, bool isEncrypted) : fixture(owner) {
    auto inner = std::make_unique<net::MemoryTransport>(fixture.Network());
    if (!isEncrypted) {
        transport = std::move(inner);
        return;
    }
    transport = std::make_unique<net::EncryptedTransport>(net::EncryptedTransportDef{
        .inner = std::move(inner),
        .validateServerKey = [](std::span<const std::byte>, std::string_view) { return true; }});
}

RawClient::~RawClient() = default;

bool RawClient::Connect() { return transport->ClientConnect("127.0.0.1", GameFixture::Port); }

void RawClient::SendBytes(const std::vector<std::byte>& bytes) { transport->ClientSend(net::Channel::Reliable, bytes); }

void RawClient::Disconnect() { transport->ClientDisconnect(); }

// The connection flags, times and received messages change only here, so a test has to call this
// between steps before reading them.
void RawClient::Poll() {
    for (net::TransportEvent& event : transport->Poll()) {
        if (event.side != net::TransportSide::Client) continue;
        switch (event.type) {
            case net::TransportEventType::Connected:
                isConnected = true;
                break;
            case net::TransportEventType::Data:
                // Fixture time starts at 0, a valid time, so a negative value marks "not yet".
                // Later messages leave the first time alone.
                if (firstMessageTime < 0.0) firstMessageTime = fixture.Now();
                received.push_back(std::move(event.data));
                break;
            case net::TransportEventType::Disconnected:
                isConnected = false;
                wasDisconnected = true;
                if (disconnectTime < 0.0) disconnectTime = fixture.Now();
                break;
            case net::TransportEventType::Error:
                break;
        }
    }
}

std::optional<game::dto::TokenResponse> LoginToBackend(const std::string& baseUrl, const std::string& name,
                                                       const std::string& password) {
    // A client of its own, used blocking, so the login needs no World and no stepping.
    engine::web::WebClient web;
    const auto request = web.SendBlocking({.method = engine::web::WebMethod::PostJson,
                                           .url = baseUrl + "/auth/login",
                                           .headers = {},
                                           .body = engine::json::ToJson(game::dto::LoginRequest{name, password}),
                                           .timeoutSeconds = 10});
    if (!request->IsSuccess()) return std::nullopt;
    const auto reply = engine::json::FromJson<game::dto::TokenResponse>(request->Body());
    // A successful status is not enough: the body must also parse into a token record.
    if (!reply.HasRecord()) return std::nullopt;
    return reply.record;
}

}  // namespace testsupport
