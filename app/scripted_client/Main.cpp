// quorvane-scripted-client: the game's client logic without presentation, for end-to-end and
// load tests. Runs the game's own login session (login, connect, heartbeat, reconnect, logout)
// and writes one JSON line per event on standard output. The password comes from the environment
// variable QUORVANE_PASSWORD, never from the command line.
//   quorvane-scripted-client --name NAME [--server HOST] [--port N] [--backend URL]
//                            [--fingerprint HEX] [--seconds S] [--log-file PATH]
//                            [--commands PATH]
// With --commands it also runs the lobby commands appended to that file (ScriptedSession),
// developer console lines ("console gold 500"), the way back from a match ("return") and chat
// ("say TEXT", "emote INDEX", "typing 1"), reporting the lines, emotes and typing flags it sees.
#include "app/scripted_client/ScriptedSession.hpp"
#include "engine/core/World.hpp"
#include "engine/json/Json.hpp"
#include "engine/log/Log.hpp"
#include "game/scenes/Bootstrap.hpp"
#include "game/scenes/LobbySceneBuilder.hpp"

#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

std::atomic<bool> stopRequested{false};

void RequestStop(int) { stopRequested = true; }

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
    return scripted::RunSession(world, {.name = options.name,
                                        .password = password,
                                        .commandsPath = options.commandsPath,
                                        .deadline = deadline,
                                        .shouldStop = [] { return stopRequested.load(); },
                                        .report = Report});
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
    cli.add_option("--commands", options.commandsPath, "Also run the lobby commands appended to this file");
    CLI11_PARSE(cli, argc, argv);
    if (!options.logFile.empty() && !engine::log::SetOutputFile(options.logFile)) return 2;
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    return Run(options);
}
