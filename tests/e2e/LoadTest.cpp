/*
 * Measures how one server World copes with a hundred client processes, from login to departure.
 * The server runs inside the test and is stepped by hand about every 20 ms, while the backend and
 * the clients are separate processes. A first loop steps until all accounts are loaded and five
 * more seconds have passed; a second keeps stepping while the clients leave and their saves
 * finish. Timings and memory are only logged and recorded, whereas the player and save counts
 * decide whether the test passes.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/web/WorldWeb.hpp"

#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/network/CustomNetworkManager.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/scenes/Bootstrap.hpp"
#include "game/scenes/LobbySceneBuilder.hpp"

#include "tests/e2e/LoopbackStack.hpp"
#include "tests/support/ScopedEnvironment.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <numeric>
#include <sstream>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int ClientCount = 100;

// Resident memory of this process alone, so the server World and the test are included but the
// client processes are not. Returns 0 when the VmRSS entry is not found.
long ResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kilobytes = 0;
            status >> kilobytes;
            return kilobytes;
        }
        // Skips the rest of the line so that the next token read is again a key and not a value.
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

struct Counts {
    int authenticated = 0;
    int accounts = 0;
};

// The two counts are independent: a connection can be authenticated while it has no player object
// yet, and then it adds to the first count only.
Counts CountPlayers(net::NetworkServer& server) {
    Counts counts;
    for (const net::NetworkConnection* connection : server.Connections()) {
        if (connection->isAuthenticated) ++counts.authenticated;
        const net::NetworkIdentity* player = connection->identity.Get();
        const auto* account = player ? player->GetObject().Get<game::PlayerAccount>() : nullptr;
        if (account && account->IsAccountInitServer()) ++counts.accounts;
    }
    return counts;
}

// Reads what the clients wrote, so that none blocks on a full pipe; the number of lines.
std::size_t DrainOutput(std::vector<std::unique_ptr<e2e::Process>>& clients) {
    std::size_t lines = 0;
    for (auto& client : clients) lines += client->ReadAvailableLines().size();
    return lines;
}

// A save line with any status other than 200 counts as refused, so the two fields add up to all
// save requests in the log.
struct Saves {
    int answered200 = 0;
    int refused = 0;
};

// The backend's access log lines of the bag and equipment saves.
Saves CountSaves(const std::string& backendLog) {
    Saves saves;
    std::istringstream lines(e2e::ReadFile(backendLog));
    for (std::string line; std::getline(lines, line);) {
        if (line.find("POST /inv/save ") == std::string::npos &&
            line.find("POST /equipment/save ") == std::string::npos) {
            continue;
        }
        // The status follows the path directly: "POST /inv/save 200 " is answered, "POST /inv/save
        // 500 " is refused.
        ++(line.find("/save 200 ") != std::string::npos ? saves.answered200 : saves.refused);
    }
    return saves;
}

// A headless server World of the game in this process, so that its frames can be timed, with
// one hundred scripted client processes logging in against the backend stand-in.
TEST(LoadTest, HundredScriptedClientsAuthenticateAgainstOneServer) {
    // Taken before the accounts are created, so wholeRunSeconds includes the setup of the stack.
    const auto testStart = Clock::now();
    // The in-process server sends this key with its saves; the stack's backend expects it.
    testsupport::ScopedEnvironment serverKey("QUORVANE_SERVER_KEY", e2e::LoopbackStack::ServerKey);
    std::vector<std::string> names;
    for (int i = 0; i < ClientCount; ++i) names.push_back(fmt::format("load{:03}", i));
    const std::string password = "load test password";
    e2e::LoopbackStack stack(names, password);
    ASSERT_TRUE(stack.IsBackendUp());
    ASSERT_TRUE(stack.MakeKeyFile());
    const int port = e2e::FreeUdpPort();

    engine::World world;
    world.app.isBatchMode = true;
    world.app.isNoGraphics = true;
    game::GameOptions options;
    options.port = static_cast<std::uint16_t>(port);
    options.backendUrl = stack.BackendUrl();
    options.keyFilePath = stack.KeyFile();
    // Filled by MakeKeyFile, which therefore has to run before the options are built.
    options.serverKeyFingerprint = stack.Fingerprint();
    game::Bootstrap(world, options);
    world.Start(game::LobbySceneBuilder::SceneName);
    world.Step(0.02);
    net::NetworkServer& server = world.FindFirst<game::CustomNetworkManager>()->Server();
    ASSERT_TRUE(server.IsActive());
    // The baseline is read after the lobby is up but before the first client starts, so the later
    // difference reflects the players.
    const long residentBefore = ResidentKilobytes();

    std::vector<std::unique_ptr<e2e::Process>> clients;
    const auto launched = Clock::now();
    for (const std::string& name : names) clients.push_back(stack.StartClient(name, port, 120.0));

    std::vector<double> frameMs;
    auto previous = Clock::now();
    // The schedule advances by a fixed 20 ms and not from the end of the frame. If the frame due
    // at 20 ms lasts until 70 ms, those due at 40 and 60 run without sleeping and the one due at
    // 80 waits again.
    auto nextFrame = previous + 20ms;
    std::size_t outputLines = 0;
    std::optional<double> allAuthenticatedAfter;
    std::optional<double> allAccountsAfter;
    std::optional<Clock::time_point> steadyUntil;
    // Ends the loop even if some clients never finish logging in; the expectations below then
    // report how many did.
    while (Clock::now() - launched < 180s) {
        std::this_thread::sleep_until(nextFrame);
        nextFrame += 20ms;
        const auto frameStart = Clock::now();
        // The World gets the real time since the previous frame began, so game time keeps up with
        // the clients' clocks when frames run late.
        world.Step(std::chrono::duration<double>(frameStart - previous).count());
        previous = frameStart;
        // Only the step is timed. Draining the pipes and counting players come afterwards and do
        // not enter the figures.
        frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count());
        outputLines += DrainOutput(clients);
        const Counts counts = CountPlayers(server);
        const double elapsed = std::chrono::duration<double>(Clock::now() - launched).count();
        if (!allAuthenticatedAfter && counts.authenticated == ClientCount) allAuthenticatedAfter = elapsed;
        if (!allAccountsAfter && counts.accounts == ClientCount) {
            allAccountsAfter = elapsed;
            // Five more seconds, roughly 250 frames, add the load of a full server to the samples,
            // which would otherwise cover the login phase only.
            steadyUntil = Clock::now() + 5s;
        }
        if (steadyUntil && Clock::now() >= *steadyUntil) break;
    }
    const long residentWithPlayers = ResidentKilobytes();
    // Counted anew, so a client lost during the steady seconds fails the test although the full
    // number was reached once.
    const Counts counts = CountPlayers(server);
    EXPECT_EQ(counts.authenticated, ClientCount);
    EXPECT_EQ(counts.accounts, ClientCount);

    std::vector<double> sorted = frameMs;
    std::sort(sorted.begin(), sorted.end());
    const double mean = std::accumulate(sorted.begin(), sorted.end(), 0.0) / static_cast<double>(sorted.size());
    // With 1000 frames this is index 990. The integer division stays below the size for any
    // non-empty list.
    const double p99 = sorted[sorted.size() * 99 / 100];
    // A time of -1.00 means that the full count was never reached.
    engine::log::Info("load",
                      "clients={} allAuthenticatedAfter={:.2f}s allAccountsAfter={:.2f}s frames={} frameMeanMs={:.3f} "
                      "frameP99Ms={:.3f} frameMaxMs={:.3f} residentBeforeKb={} residentWithPlayersKb={}",
                      ClientCount, allAuthenticatedAfter.value_or(-1.0), allAccountsAfter.value_or(-1.0), sorted.size(),
                      mean, p99, sorted.back(), residentBefore, residentWithPlayers);
    RecordProperty("allAuthenticatedSeconds", fmt::format("{:.2f}", allAuthenticatedAfter.value_or(-1.0)));
    RecordProperty("frameMeanMs", fmt::format("{:.3f}", mean));
    RecordProperty("frameP99Ms", fmt::format("{:.3f}", p99));
    RecordProperty("residentKb", static_cast<int>(residentWithPlayers));
    // Clients say goodbye to the server when they stop, so it keeps running while they leave.
    for (auto& client : clients) ::kill(client->Pid(), SIGTERM);
    const auto leaving = Clock::now();
    const auto allGone = [&clients] {
        return std::all_of(clients.begin(), clients.end(), [](const auto& client) { return client->HasExited(); });
    };
    engine::web::WebClient& web = engine::web::WebClientOf(world);
    // The server saves each leaving player's bag and equipment; it runs until those are answered.
    while ((!allGone() || web.RunningCount() > 0) && Clock::now() - leaving < 30s) {
        std::this_thread::sleep_for(20ms);
        world.Step(0.02);
        outputLines += DrainOutput(clients);
    }
    const double leavingSeconds = std::chrono::duration<double>(Clock::now() - leaving).count();
    // Clients that outlasted the limit are ended here; their exit codes are not checked.
    for (auto& client : clients) client->Terminate();
    const Saves saves = CountSaves(stack.Folder() + "/backend.log");
    const double wholeRunSeconds = std::chrono::duration<double>(Clock::now() - testStart).count();
    engine::log::Info("load",
                      "leavingSeconds={:.2f} savesAnswered200={} savesRefused={} clientOutputLines={} "
                      "wholeRunSeconds={:.2f}",
                      leavingSeconds, saves.answered200, saves.refused, outputLines, wholeRunSeconds);
    RecordProperty("wholeRunSeconds", fmt::format("{:.2f}", wholeRunSeconds));
    // Each player leaves with a bag save and an equipment save.
    EXPECT_EQ(saves.answered200, 2 * ClientCount);
    EXPECT_EQ(saves.refused, 0);
}

}  // namespace
