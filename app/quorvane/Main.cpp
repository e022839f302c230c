/*
 * Runs either the game client or a headless server from one executable. The arguments are parsed
 * into option structs, which then fill the world's app info and the client options. A client also
 * gets its device settings and opens the renderer before the game is bootstrapped and the lobby
 * scene starts; after that, control passes to RunHeadless or engine::RunClient. The signal handler
 * only sets a shared flag, which both paths watch to end in an orderly way. Bad arguments give
 * exit code 2, a failed log file or renderer gives 1.
 */
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/log/Log.hpp"
#include "engine/render/ClientLoop.hpp"
#include "game/network/BuildSettings.hpp"
#include "game/scenes/Bootstrap.hpp"

#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Written by the signal handler, read by RunHeadless and by the client's shouldStop callback.
std::atomic<bool> stopRequested{false};

void RequestStop(int) { stopRequested = true; }

struct Options {
    bool isBatchMode = false;
    bool isNoGraphics = false;
    std::string logFile;
    bool isOffscreen = false;
    std::string screenshotPath;
    // 0 sets no frame count, except that main turns it into 1 when a screenshot is asked for.
    int frames = 0;
};

/// A phone's screen on a desktop (development builds): the platform, the window's size in pixels,
/// the safe area's insets and the density.
struct DeviceOptions {
    // An empty optional means the flag wasn't given, so the detected platform or the default size
    // stays.
    std::optional<engine::Platform> platform;
    std::optional<std::pair<int, int>> window;
    std::optional<std::array<float, 4>> safeInsets;  // left, bottom, right, top
    // 0 means not given. The flag's check refuses 0, so the two can't be confused.
    float dpi = 0.0f;
};

// Accepts "2400x1080" and returns the pair 2400, 1080. "2400x", "0x1080" and "2400x1080px" all
// give nullopt.
std::optional<std::pair<int, int>> ParseWindow(const std::string& text) {
    int width = 0;
    int height = 0;
    char separator = 0;
    std::istringstream in(text);
    // Reading the last number up to the end of the text sets the end-of-file state, so any
    // character left over, even a space, is refused.
    if (!(in >> width >> separator >> height) || separator != 'x' || width <= 0 || height <= 0 || !in.eof()) {
        return std::nullopt;
    }
    return std::pair{width, height};
}

// Accepts exactly four numbers of zero or more, such as "100,60,50,0". Too few, a negative one or
// a different separator gives nullopt.
std::optional<std::array<float, 4>> ParseInsets(const std::string& text) {
    std::array<float, 4> insets{};
    std::istringstream in(text);
    for (std::size_t i = 0; i < insets.size(); ++i) {
        // Preset to a comma so that the first number passes the test without one; before the later
        // numbers a real separator is read over it.
        char separator = ',';
        if ((i > 0 && !(in >> separator)) || separator != ',' || !(in >> insets[i]) || insets[i] < 0.0f) return std::nullopt;
    }
    // Something is left after the fourth number, such as the ",5" in "1,2,3,4,5".
    if (!in.eof()) return std::nullopt;
    return insets;
}

// The options keep references to the fields of device, so it must outlive the parsing.
void AddDeviceFlags(CLI::App& cli, DeviceOptions& device) {
    // In other builds the flags are never registered, so using one is a usage error and not
    // silently ignored.
    if (!engine::AppInfo::IsDevelopmentBuild) return;
    const std::map<std::string, engine::Platform> platforms{
        {"desktop", engine::Platform::Desktop}, {"android", engine::Platform::Android}, {"ios", engine::Platform::IOS}};
    cli.add_option("--platform", device.platform, "Act as this platform: desktop, android, ios (development builds)")
        ->transform(CLI::CheckedTransformer(platforms, CLI::ignore_case));
    cli.add_option_function<std::string>(
           "--window",
           [&device](const std::string& text) {
               device.window = ParseWindow(text);
               // ValidationError is a kind of ParseError, so main's handler catches it and exits
               // with 2.
               if (!device.window) throw CLI::ValidationError("--window", "expected WIDTHxHEIGHT, e.g. 2400x1080");
           },
           "Window size in pixels, WIDTHxHEIGHT (development builds)");
    cli.add_option_function<std::string>(
           "--safe-area",
           [&device](const std::string& text) {
               device.safeInsets = ParseInsets(text);
               if (!device.safeInsets) throw CLI::ValidationError("--safe-area", "expected LEFT,BOTTOM,RIGHT,TOP pixels");
           },
           "Insets of the screen's safe area in pixels, LEFT,BOTTOM,RIGHT,TOP (development builds)");
    cli.add_option("--dpi", device.dpi, "Screen density in dots per inch (development builds)")->check(CLI::PositiveNumber);
}

// Must run after main has set the detected platform, which it may replace, and before the renderer
// opens with the client's size.
void ApplyDevice(engine::World& world, const DeviceOptions& device, engine::ClientOptions& client) {
    if (device.platform) world.app.platform = *device.platform;
    if (device.window) {
        client.width = device.window->first;
        client.height = device.window->second;
    }
    // The screen size is passed on even without --window, using the default size of the client
    // options.
    auto& input = world.Service<engine::input::Input>();
    input.SetScreenSize(client.width, client.height);
    if (device.dpi > 0.0f) input.SetDpi(device.dpi);
    if (device.safeInsets) {
        const auto [left, bottom, right, top] = *device.safeInsets;
        // Turns insets into a rectangle of left, bottom, width and height. In a 2400x1080 window,
        // insets of 100, 60, 50 and 0 give 100, 60, 2250, 1020. Insets wider than the window give
        // a size of 0, not a negative one.
        input.SetSafeArea({left, bottom, std::max(0.0f, static_cast<float>(client.width) - left - right),
                           std::max(0.0f, static_cast<float>(client.height) - bottom - top)});
    }
}

/// Runs frames at the fixed rate until a stop signal arrives, then the quit callbacks.
int RunHeadless(engine::World& world) {
    using Clock = std::chrono::steady_clock;
    constexpr auto FrameLength = std::chrono::microseconds(20000);
    engine::log::Info("app", "headless server started (50 frames per second)");
    auto previous = Clock::now();
    auto nextFrame = previous + FrameLength;
    while (!stopRequested) {
        // Sleeps until a point in time and not for a length, so the work of a frame comes out of
        // its 20 ms: after a 5 ms step about 15 ms remain.
        std::this_thread::sleep_until(nextFrame);
        const auto now = Clock::now();
        // Passes the time that really went by, so a late frame makes the world catch up in one
        // longer step.
        world.Step(std::chrono::duration<double>(now - previous).count());
        previous = now;
        nextFrame += FrameLength;
        // Drops missed frames instead of running them in a burst. If the frame due at 20 ms wakes
        // at 100 ms, the next one moves from 40 to 120 ms.
        if (nextFrame < now) nextFrame = now + FrameLength;
    }
    engine::log::Info("app", "stop signal received, shutting down");
    // The signal handler only sets a flag, because logging and the quit work aren't allowed inside
    // one; they run here, on the loop's own thread.
    world.Quit();
    return 0;
}

/// The engine's own flags are single-dash words ("-batchmode"); CLI11 reads them double-dashed.
std::vector<std::string> NormalisedArguments(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    for (std::string& argument : arguments) {
        // Only these two exact words change. Left alone, CLI11 would read "-batchmode" as a group
        // of one-letter flags.
        if (argument == "-batchmode" || argument == "-nographics") argument.insert(0, "-");
    }
    return arguments;
}

/// The server's port, and in development builds the overrides of the built-in addresses.
void AddGameFlags(CLI::App& cli, game::GameOptions& game) {
    cli.add_option("--port", game.port, "UDP port of the game server")->capture_default_str();
    if (!engine::AppInfo::IsDevelopmentBuild) return;
    // The stored callback refers to the field itself, so the game options must outlive the
    // parsing. A flag that isn't given leaves its field empty.
    const auto addOverride = [&cli](const char* flag, std::optional<std::string>& value, const char* help) {
        cli.add_option_function<std::string>(flag, [&value](const std::string& text) { value = text; }, help);
    };
    addOverride("--backend", game.backendUrl, "Backend base address (development builds)");
    addOverride("--server-address", game.serverAddress, "Game server address (development builds)");
    addOverride("--fingerprint", game.serverKeyFingerprint, "Expected server key fingerprint (development builds)");
    addOverride("--key-file", game.keyFilePath, "Server key file (development builds)");
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Quorvane: the game client, or with -batchmode -nographics the headless server"};
    Options options;
    cli.add_flag("--batchmode", options.isBatchMode, "Run without a window (also -batchmode)");
    cli.add_flag("--nographics", options.isNoGraphics, "Open no graphics device (also -nographics)");
    cli.add_option("--log-file", options.logFile, "Append log lines to this file instead of standard error");
    cli.add_flag("--offscreen", options.isOffscreen, "Draw into an offscreen target instead of a window");
    cli.add_option("--screenshot", options.screenshotPath, "Save the last frame to this PNG file");
    cli.add_option("--frames", options.frames, "Run this many frames, then exit (1 with --screenshot)")
        ->check(CLI::NonNegativeNumber);
    game::GameOptions gameOptions;
    AddGameFlags(cli, gameOptions);
    DeviceOptions device;
    AddDeviceFlags(cli, device);
    std::vector<std::string> arguments = NormalisedArguments(argc, argv);
    // CLI11 takes plain character pointers. They point into the strings of arguments, which must
    // not change or go away before parsing is done.
    std::vector<char*> pointers;
    for (std::string& argument : arguments) pointers.push_back(argument.data());
    try {
        cli.parse(static_cast<int>(pointers.size()), pointers.data());
    } catch (const CLI::ParseError& error) {
        // Prints the help or the error message. Only --help and its like return 0; for a real
        // error the full help follows on standard error.
        const int code = cli.exit(error);
        if (code == 0) return 0;
        fmt::print(stderr, "{}", cli.help());
        return 2;
    }
    // Done before the world is built, so that the log lines of start-up go to the file too.
    if (!options.logFile.empty() && !engine::log::SetOutputFile(options.logFile)) {
        engine::log::Error("app", "cannot open log file path={}", options.logFile);
        return 1;
    }
    // Installed before the slow start-up. A signal that arrives during it is remembered, and the
    // headless loop then ends before its first frame.
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);

    engine::World world;
    world.app.isBatchMode = options.isBatchMode;
    world.app.isNoGraphics = options.isNoGraphics;
    world.app.platform = engine::input::Input::SystemPlatform();
    world.app.version = std::string(game::build::AppVersion());
    engine::ClientOptions client;
    client.isOffscreen = options.isOffscreen;
    client.screenshotPath = options.screenshotPath;
    // A screenshot without a frame count runs one frame, since there must be a last frame to save.
    // With --frames 10 it runs ten and saves the tenth.
    client.frames = options.frames == 0 && !options.screenshotPath.empty() ? 1 : options.frames;
    client.shouldStop = [] { return stopRequested.load(); };
    // A headless run has no screen, so the device flags are accepted there but have no effect.
    if (!world.app.IsHeadless()) ApplyDevice(world, device, client);
    // The renderer opens before the first scene so that start-up hooks can register their drawers.
    if (!world.app.IsHeadless() && !engine::OpenClientRenderer(world, client)) return 1;
    game::Bootstrap(world, gameOptions);
    world.Start("LobbyScene");
    if (world.app.IsHeadless()) return RunHeadless(world);
    return engine::RunClient(world, client);
}
