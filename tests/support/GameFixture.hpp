#pragma once

#include "engine/core/World.hpp"

#include "net/core/Messages.hpp"
#include "net/transport/MemoryNetwork.hpp"
#include "net/wire/NetworkWriter.hpp"

#include "game/dto/TokenResponse.hpp"
#include "game/network/CustomNetworkManager.hpp"
#include "game/scenes/GameOptions.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct GameFixtureDef {
    int clientCount = 1;
    std::string backendUrl;
    /// Runs on every World after the game's bootstrap, before it starts (it may replace a scene).
    std::function<void(engine::World&, const game::GameOptions&)> setup = {};
    /// The server's key file; none: no file is named.
    std::optional<std::string> keyFilePath = std::nullopt;
    bool isServerBatchMode = false;
    /// The clients start as players who have had the one-time touch help, so that it opens over
    /// none of the screens a touch test taps; false: it opens as on a fresh install.
    bool hasSeenTouchHelp = true;
};

/// The game's own lobby scene in a server World and client Worlds, joined by a memory network
/// (encrypted, as in the game) on one hand-driven clock. Web requests of every World are let
/// finish before each frame, so the backend answers within a frame of game time.
class GameFixture {
public:
    static constexpr std::uint16_t Port = game::GameOptions::DefaultPort;

    explicit GameFixture(GameFixtureDef def);
    ~GameFixture();

    bool StartServer();
    /// Sets the client's session and starts connecting.
    bool StartClient(std::size_t index, const std::string& token, const std::string& sessionId);
    void Step(int frames = 1, double deltaSeconds = 0.02);
    bool StepUntil(const std::function<bool()>& condition, int maxFrames = 500);
    /// Until the requests of every World have finished (real time, bounded).
    void SettleWeb();

    [[nodiscard]] engine::World& Server() { return *server; }
    [[nodiscard]] engine::World& Client(std::size_t index) { return *clients[index]; }
    [[nodiscard]] game::CustomNetworkManager& ServerManager();
    [[nodiscard]] game::CustomNetworkManager& ClientManager(std::size_t index);
    [[nodiscard]] net::MemoryNetwork& Network() { return *network; }
    [[nodiscard]] double Now() const { return now; }
    [[nodiscard]] game::GameOptions Options(bool isServer) const;

private:
    std::unique_ptr<engine::World> MakeWorld(bool isServer);

    GameFixtureDef def;
    double now = 0.0;
    std::unique_ptr<net::MemoryNetwork> network;
    std::unique_ptr<engine::World> server;
    std::vector<std::unique_ptr<engine::World>> clients;
    /// The clients' preferences, never the user's (unless a fixture chose a data folder itself).
    std::filesystem::path prefsFolder;
};

/// A hand-made peer on the same memory network: encrypted like a game client (or plain, to
/// send what no client would), with no game logic, for feeding the server bad input.
class RawClient {
public:
    RawClient(GameFixture& fixture, bool isEncrypted = true);
    ~RawClient();

    bool Connect();
    void SendBytes(const std::vector<std::byte>& bytes);
    template <class Message>
    void Send(const Message& message) {
        net::NetworkWriter writer;
        if (!net::WriteMessage(writer, message)) return;
        const auto data = writer.Data();
        SendBytes({data.begin(), data.end()});
    }
    void Disconnect();
    /// Polls its transport; the fixture steps the Worlds.
    void Poll();

    [[nodiscard]] bool IsConnected() const { return isConnected; }
    [[nodiscard]] bool WasDisconnected() const { return wasDisconnected; }
    /// Fixture times of the first message received and of the disconnect; negative before.
    [[nodiscard]] double FirstMessageTime() const { return firstMessageTime; }
    [[nodiscard]] double DisconnectTime() const { return disconnectTime; }
    [[nodiscard]] const std::vector<std::vector<std::byte>>& Received() const { return received; }

private:
    GameFixture& fixture;
    std::unique_ptr<net::Transport> transport;
    bool isConnected = false;
    bool wasDisconnected = false;
    double firstMessageTime = -1.0;
    double disconnectTime = -1.0;
    std::vector<std::vector<std::byte>> received;
};

/// Logs in through the backend's real endpoint; nothing when the login failed.
std::optional<game::dto::TokenResponse> LoginToBackend(const std::string& baseUrl, const std::string& name,
                                                       const std::string& password);

}  // namespace testsupport
