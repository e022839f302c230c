#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"

#include <CLI/CLI.hpp>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<bool> stopRequested{false};

void RequestStop(int) { stopRequested = true; }

struct Options {
    bool isBatchMode = false;
    bool isNoGraphics = false;
    std::string logFile;
};

/// Runs frames at the fixed rate until a stop signal arrives, then the quit callbacks.
int RunHeadless(engine::World& world) {
    using Clock = std::chrono::steady_clock;
    constexpr auto FrameLength = std::chrono::microseconds(20000);
    engine::log::Info("app", "headless server started (50 frames per second)");
    auto previous = Clock::now();
    auto nextFrame = previous + FrameLength;
    while (!stopRequested) {
        std::this_thread::sleep_until(nextFrame);
        const auto now = Clock::now();
        world.Step(std::chrono::duration<double>(now - previous).count());
        previous = now;
        nextFrame += FrameLength;
        if (nextFrame < now) nextFrame = now + FrameLength;
    }
    engine::log::Info("app", "stop signal received, shutting down");
    world.Quit();
    return 0;
}

/// The engine's own flags are single-dash words ("-batchmode"); CLI11 reads them double-dashed.
std::vector<std::string> NormalisedArguments(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    for (std::string& argument : arguments) {
        if (argument == "-batchmode" || argument == "-nographics") argument.insert(0, "-");
    }
    return arguments;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Quorvane: the game client, or with -batchmode -nographics the headless server"};
    Options options;
    cli.add_flag("--batchmode", options.isBatchMode, "Run without a window (also -batchmode)");
    cli.add_flag("--nographics", options.isNoGraphics, "Open no graphics device (also -nographics)");
    cli.add_option("--log-file", options.logFile, "Append log lines to this file instead of standard error");
    std::vector<std::string> arguments = NormalisedArguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    try {
        cli.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::ParseError& error) {
        const int code = cli.exit(error);
        return code == 0 ? 0 : 2;
    }
    if (!options.logFile.empty() && !engine::log::SetOutputFile(options.logFile)) {
        engine::log::Error("app", "cannot open log file path={}", options.logFile);
        return 1;
    }
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);

    engine::World world;
    world.app.isBatchMode = options.isBatchMode;
    world.app.isNoGraphics = options.isNoGraphics;
    world.RegisterScene("LobbyScene", [](engine::World&) {});
    world.Start("LobbyScene");
    if (world.app.IsHeadless()) return RunHeadless(world);
    engine::log::Error("app", "the client window is not available in this build; start with -batchmode -nographics");
    return 1;
}
