/*
 * Builds a private set of programs in a temporary folder: accounts first, then the backend, and on
 * request a key file, a server and clients. The port and fingerprint printed by the earlier
 * programs are kept and passed on to the later ones, so MakeKeyFile belongs before a StartServer
 * whose clients are to connect. Failures show in IsBackendUp or in the returned values. Each
 * program's error output goes to a file in the folder.
 */
#include "tests/e2e/LoopbackStack.hpp"

#include <chrono>
#include <cstdio>
#include <thread>

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Reads until no further line comes, so the process cannot block on a full pipe, and then returns
// its exit code. The limit applies to each line and once more to the final wait.
int RunToEnd(Process& process) {
    while (process.ReadLine(LoopbackStack::StartLimit)) {
    }
    return process.Wait(LoopbackStack::StartLimit);
}

/// Until the file holds the text, the process has ended, or the start limit has passed.
bool WaitForStart(Process& process, const std::string& path, const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + LoopbackStack::StartLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (ReadFile(path).find(text) != std::string::npos) return true;
        if (process.HasExited()) break;
        std::this_thread::sleep_for(20ms);
    }
    // A last look, because the text may have been written between the previous read and the moment
    // the process ended.
    return ReadFile(path).find(text) != std::string::npos;
}

}  // namespace

LoopbackStack::LoopbackStack(const std::vector<std::string>& names, const std::string& accountPassword,
                             LoopbackStackDef def)
    : password(accountPassword), serverDebugKey(def.serverDebugKey) {
    const std::string database = folder.Path() + "/backend.sqlite";
    // The password travels in the environment and does not appear among the arguments.
    const Process::Environment environment{{"QUORVANE_PASSWORD", password}};
    std::vector<std::unique_ptr<Process>> adding;
    for (const std::string& name : names) {
        adding.push_back(std::make_unique<Process>(BinDir() + "/quorvane-backend",
                                                   std::vector<std::string>{"add-user", name, "-", "--db", database},
                                                   environment, folder.Path() + "/add-user.log"));
        if (adding.size() == 1) RunToEnd(*adding.front());  // the first one creates the schema alone
        // At most 16 processes are held at a time. With 50 names, three full batches finish here
        // and the last two names after the loop. The list has size 1 again after each clear, so
        // the first name of each batch runs alone and is waited on twice; RunToEnd has to cope
        // with a finished process.
        if (adding.size() >= 16) {
            for (auto& process : adding) RunToEnd(*process);
            adding.clear();
        }
    }
    for (auto& process : adding) RunToEnd(*process);
    // Port 0 lets the system pick a free port, so stacks running side by side do not collide. The
    // number is read back from the first output line.
    std::vector<std::string> serve{"serve", "--db", database, "--port", "0", "--server-key", ServerKey};
    // As local play runs it: the item catalogue is the price list of the cosmetics.
    serve.emplace_back("--cosmetic-prices");
    serve.push_back(SourceDir() + "/assets/Items/items.json");
    // Every client of the test comes from 127.0.0.1.
    serve.emplace_back("--max-connections-per-address");
    serve.emplace_back("1024");
    if (!def.debugKey.empty()) {
        serve.emplace_back("--debug-key");
        serve.push_back(def.debugKey);
    }
    if (def.sessionExpirySeconds > 0) {
        serve.emplace_back("--session-expiry");
        serve.push_back(std::to_string(def.sessionExpirySeconds));
    }
    backend = std::make_unique<Process>(BinDir() + "/quorvane-backend", serve, Process::Environment{},
                                        folder.Path() + "/backend.log");
    // The first line, once the backend listens; none when it ended first.
    const auto line = backend->ReadLine(StartLimit);
    const std::string prefix = "listening on 127.0.0.1:";
    if (line && line->rfind(prefix, 0) == 0) backendPort = std::stoi(line->substr(prefix.size()));
}

// The tool's first output line is taken as the fingerprint. Success needs exit code 0 and exactly
// 64 characters.
bool LoopbackStack::MakeKeyFile() {
    Process keygen(BinDir() + "/quorvane-keygen", {"--out", KeyFile()}, {}, folder.Path() + "/keygen.log");
    const auto line = keygen.ReadLine(StartLimit);
    if (line) fingerprint = *line;
    return keygen.Wait(StartLimit) == 0 && fingerprint.size() == 64;
}

bool LoopbackStack::StartServer(const std::string& keyFile, int port) {
    // The old log is kept in memory before it is deleted. If it stayed on disk, its start message
    // could make WaitForStart succeed before the new server is up.
    previousLogs += ReadFile(ServerLog());
    std::remove(ServerLog().c_str());
    Process::Environment environment{{"QUORVANE_SERVER_KEY", ServerKey}};
    if (!serverDebugKey.empty()) environment.emplace_back("QUORVANE_DEBUG_KEY", serverDebugKey);
    server = std::make_unique<Process>(
        BinDir() + "/quorvane",
        std::vector<std::string>{"-batchmode", "-nographics", "--port", std::to_string(port), "--key-file", keyFile,
                                 "--backend", BackendUrl(), "--fingerprint",
                                 fingerprint.empty() ? std::string(64, '0') : fingerprint, "--log-file", ServerLog()},
        environment, folder.Path() + "/server.err");
    // False when the server ends or the limit passes without the start message. A bad key file
    // alone does not make this fail as long as the message is written.
    return WaitForStart(*server, ServerLog(), "headless server started");
}

// The file names come from the account name, so a second client of the same account uses the same
// log paths.
std::unique_ptr<Process> LoopbackStack::StartClient(const std::string& name, int port, double seconds) {
    std::vector<std::string> arguments{"--name",     name,
                                       "--server",   "127.0.0.1",
                                       "--port",     std::to_string(port),
                                       "--backend",  BackendUrl(),
                                       "--log-file", folder.Path() + "/client-" + name + ".log"};
    // Without a positive value the option is left out and the client's own default applies.
    if (seconds > 0.0) {
        arguments.emplace_back("--seconds");
        arguments.push_back(std::to_string(seconds));
    }
    return std::make_unique<Process>(BinDir() + "/quorvane-scripted-client", arguments,
                                     Process::Environment{{"QUORVANE_PASSWORD", password}},
                                     folder.Path() + "/client-" + name + ".err");
}

}  // namespace e2e
