#include "tests/fuzz/FuzzGameWorld.hpp"

#include "engine/log/Log.hpp"
#include "engine/prefs/Preferences.hpp"

#include "net/transport/MemoryTransport.hpp"

#include "game/scenes/Bootstrap.hpp"
#include "game/scenes/LobbySceneBuilder.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace fuzz {
namespace {

// A scheme no web client speaks: every request ends as a connection error in the next poll.
constexpr const char* UnreachableBackend = "unreachable://backend";
// Long waits pass in frames of this length.
constexpr double LongestFrameSeconds = 1.0;
// Below a file, so that no folder can be made for it and every save fails.
constexpr const char* NoPreferencesFile = "/dev/null/quorvane-fuzz/preferences.json";

}  // namespace

FuzzGameWorld::FuzzGameWorld(net::MemoryNetwork& memoryNetwork, bool isServer) : network(memoryNetwork) {
    world.app.isNoGraphics = isServer;
    world.SetService(std::make_unique<engine::Preferences>(NoPreferencesFile));
    game::GameOptions options;
    options.port = Port;
    options.backendUrl = UnreachableBackend;
    options.makeTransport = [this] { return std::make_unique<net::MemoryTransport>(network); };
    game::Bootstrap(world, options);
    world.Start(game::LobbySceneBuilder::SceneName);
    manager = world.FindFirst<game::CustomNetworkManager>();
    if (!manager) std::abort();
    // The manager wrapped its transport in encryption when it woke; the fuzzer speaks below it.
    manager->SetTransport(std::make_unique<net::MemoryTransport>(network));
}

void FuzzGameWorld::PassTime(double seconds, const std::function<void()>& afterEachFrame) {
    for (double left = seconds; left > 0.0; left -= LongestFrameSeconds) {
        StepLongFrame(std::min(left, LongestFrameSeconds));
        afterEachFrame();
    }
}

void FuzzGameWorld::StepLongFrame(double seconds) {
    engine::Time& time = world.MutableTime();
    const float fixedDeltaTime = time.fixedDeltaTime;
    const float maximumDeltaTime = time.maximumDeltaTime;
    time.fixedDeltaTime = static_cast<float>(seconds);
    time.maximumDeltaTime = time.fixedDeltaTime;
    world.Step(time.fixedDeltaTime);
    time.fixedDeltaTime = fixedDeltaTime;
    time.maximumDeltaTime = maximumDeltaTime;
}

void SilenceLog() { engine::log::SetConsoleEnabled(false); }

}  // namespace fuzz
