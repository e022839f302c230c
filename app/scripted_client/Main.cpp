// quorvane-scripted-client: the game's client logic without presentation, for end-to-end and
// load tests. Logs in against the backend, connects to the game server, authenticates, and
// writes one JSON line per event on standard output. The password comes from the environment
// variable QUORVANE_PASSWORD, never from the command line.
//   quorvane-scripted-client --name NAME [--server HOST] [--port N] [--backend URL]
//                            [--fingerprint HEX] [--seconds S] [--log-file PATH]
//                            [--commands PATH]
// With --commands it runs the game's own login session (heartbeat, reconnect, logout) and the
// lobby commands appended to that file (ScriptedSession).
#include "app/scripted_client/ScriptedSession.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/json/Json.hpp"
#include "engine/log/Log.hpp"
#include "game/dto/LoginRequest.hpp"
#include "game/dto/TokenResponse.hpp"
#include "game/network/BackendConfig.hpp"
#include "game/network/ClientSession.hpp"
#include "game/network/CustomNetworkManager.hpp"
#include "engine/web/WorldWeb.hpp"
#include "game/network/NetworkSettings.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/scenes/Bootstrap.hpp"
#include "game/scenes/LobbySceneBuilder.hpp"
#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkIdentity.hpp"

#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

namespace {

std::atomic<bool> stopRequested{false};

void RequestStop(int) { stopRequested = true; }

constexpr auto FrameLength = std::chrono::milliseconds(20);

struct Options {
    std::string name;
    double seconds = 0.0;
    std::string logFile;
    std::string commandsPath;
    game::GameOptions game;
};

void Report(engine::json::Value event) {
    const std::string line = engine::json::Dump(event);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

/// Steps the World at the frame rate until the condition holds, a stop arrives or time runs out.
bool RunUntil(engine::World& world, const std::function<bool()>& condition,
              std::chrono::steady_clock::time_point deadline) {
    auto previous = std::chrono::steady_clock::now();
    while (!stopRequested && std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(FrameLength);
        const auto now = std::chrono::steady_clock::now();
        world.Step(std::chrono::duration<double>(now - previous).count());
        previous = now;
    }
    return condition();
}

std::optional<game::dto::TokenResponse> Login(engine::World& world, const std::string& name, std::string password,
                                              std::chrono::steady_clock::time_point deadline) {
    std::string body = engine::json::ToJson(game::dto::LoginRequest{name, std::move(password)});
    auto request = engine::web::WebClientOf(world).PostJson(game::BackendConfig::Of(world).Login(), body);
    std::fill(body.begin(), body.end(), '\0');
    RunUntil(world, [&request] { return request->IsDone(); }, deadline);
    if (!request->IsSuccess()) {
        Report({{"event", "loginFailed"}, {"status", request->Status()}, {"reason", request->Body()}});
        return std::nullopt;
    }
    const auto reply = engine::json::FromJson<game::dto::TokenResponse>(request->Body());
    if (!reply.HasRecord()) {
        Report({{"event", "loginFailed"}, {"status", request->Status()}, {"reason", "unreadable reply"}});
        return std::nullopt;
    }
    return reply.record;
}

/// Reports what the connection brings, once each, until it ends or the run is over.
int Play(engine::World& world, std::chrono::steady_clock::time_point deadline) {
    auto& manager = *world.FindFirst<game::CustomNetworkManager>();
    net::NetworkClient& client = manager.Client();
    bool hasReportedConnected = false;
    bool hasReportedAuthenticated = false;
    bool hasReportedSpawn = false;
    bool isAccountNotified = false;
    bool hasReportedAccount = false;
    bool isGone = false;
    client.onDisconnected.Subscribe(&isGone, [&isGone] { isGone = true; });
    const auto observe = [&] {
        if (!hasReportedConnected && client.IsConnected()) {
            hasReportedConnected = true;
            Report({{"event", "connected"}});
        }
        if (!hasReportedAuthenticated && client.isAuthenticated) {
            hasReportedAuthenticated = true;
            Report({{"event", "authenticated"}});
        }
        net::NetworkIdentity* player = client.LocalPlayer();
        if (player && !hasReportedSpawn) {
            hasReportedSpawn = true;
            const engine::Vec3 position = player->GetObject().Position();
            Report({{"event", "spawned"}, {"netId", player->NetId()}, {"x", position.x}, {"y", position.y}});
            player->GetObject().Get<game::PlayerAccount>()->onAccountInitialized.Subscribe(
                &isAccountNotified, [&isAccountNotified] { isAccountNotified = true; });
        }
        const game::PlayerAccount* account = player ? player->GetObject().Get<game::PlayerAccount>() : nullptr;
        if (account && isAccountNotified && account->IsInitialized() && !hasReportedAccount) {
            hasReportedAccount = true;
            Report({{"event", "account"},
                    {"userId", account->userId.Get()},
                    {"playerName", account->playerName.Get()},
                    {"wonMatches", account->wonMatches.Get()},
                    {"gold", account->gold.Get()}});
        }
        return isGone;
    };
    RunUntil(world, observe, deadline);
    Report({{"event", isGone ? "disconnected" : "exit"}});
    manager.StopClient();
    return isGone ? 1 : 0;
}

int Run(const Options& options) {
    const char* password = std::getenv("QUORVANE_PASSWORD");
    if (!password) {
        engine::log::Error("client", "QUORVANE_PASSWORD is not set");
        return 2;
    }
    engine::World world;
    world.app.isNoGraphics = true;
    game::Bootstrap(world, options.game);
    world.Start(game::LobbySceneBuilder::SceneName);
    const auto deadline = options.seconds > 0.0
                              ? std::chrono::steady_clock::now() +
                                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                        std::chrono::duration<double>(options.seconds))
                              : std::chrono::steady_clock::time_point::max();
    if (!options.commandsPath.empty()) {
        return scripted::RunSession(world, {.name = options.name,
                                            .password = password,
                                            .commandsPath = options.commandsPath,
                                            .deadline = deadline,
                                            .shouldStop = [] { return stopRequested.load(); },
                                            .report = Report});
    }
    const auto login = Login(world, options.name, password, deadline);
    if (!login) return 1;
    Report({{"event", "login"},
            {"userId", login->userId},
            {"playerName", login->playerName},
            {"wonMatches", login->wonMatches},
            {"gold", login->gold}});
    game::ClientSession& session = game::ClientSession::Of(world);
    session.jwtToken = login->token;
    session.sessionId = login->sessionId;
    auto& manager = *world.FindFirst<game::CustomNetworkManager>();
    if (!manager.StartClient(game::NetworkSettings::Of(world).serverAddress)) {
        Report({{"event", "connectFailed"}});
        return 1;
    }
    return Play(world, deadline);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Quorvane scripted client: logs in, connects, authenticates and reports as JSON lines"};
    Options options;
    cli.add_option("--name", options.name, "Account name")->required();
    cli.add_option("--port", options.game.port, "Game server UDP port")->capture_default_str();
    const auto addOverride = [&cli](const char* flag, std::optional<std::string>& value, const char* help) {
        cli.add_option_function<std::string>(flag, [&value](const std::string& text) { value = text; }, help);
    };
    addOverride("--server", options.game.serverAddress, "Game server address");
    addOverride("--backend", options.game.backendUrl, "Backend base address");
    addOverride("--fingerprint", options.game.serverKeyFingerprint, "Expected server key fingerprint");
    cli.add_option("--seconds", options.seconds, "Exit after this many seconds (0: run until SIGTERM)");
    cli.add_option("--log-file", options.logFile, "Append log lines to this file instead of standard error");
    cli.add_option("--commands", options.commandsPath, "Run the login session and the lobby commands of this file");
    CLI11_PARSE(cli, argc, argv);
    if (!options.logFile.empty() && !engine::log::SetOutputFile(options.logFile)) return 2;
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    return Run(options);
}
