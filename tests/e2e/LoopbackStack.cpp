#include "tests/e2e/LoopbackStack.hpp"

#include <chrono>

namespace e2e {
namespace {

using namespace std::chrono_literals;

int RunToEnd(Process& process) {
    while (process.ReadLine(30s)) {
    }
    return process.Wait(30s);
}

}  // namespace

LoopbackStack::LoopbackStack(const std::vector<std::string>& names, const std::string& accountPassword)
    : password(accountPassword) {
    const std::string database = folder.Path() + "/backend.sqlite";
    const Process::Environment environment{{"QUORVANE_PASSWORD", password}};
    std::vector<std::unique_ptr<Process>> adding;
    for (const std::string& name : names) {
        adding.push_back(std::make_unique<Process>(BinDir() + "/quorvane-backend",
                                                   std::vector<std::string>{"add-user", name, "-", "--db", database},
                                                   environment, folder.Path() + "/add-user.log"));
        if (adding.size() == 1) RunToEnd(*adding.front());  // the first one creates the schema alone
        if (adding.size() >= 16) {
            for (auto& process : adding) RunToEnd(*process);
            adding.clear();
        }
    }
    for (auto& process : adding) RunToEnd(*process);
    backend = std::make_unique<Process>(
        BinDir() + "/quorvane-backend",
        std::vector<std::string>{"serve", "--db", database, "--port", "0", "--server-key", "e2e-server-key"},
        Process::Environment{}, folder.Path() + "/backend.log");
    const auto line = backend->ReadLine(10s);
    const std::string prefix = "listening on 127.0.0.1:";
    if (line && line->rfind(prefix, 0) == 0) backendPort = std::stoi(line->substr(prefix.size()));
}

bool LoopbackStack::MakeKeyFile() {
    Process keygen(BinDir() + "/quorvane-keygen", {"--out", KeyFile()}, {}, folder.Path() + "/keygen.log");
    const auto line = keygen.ReadLine(10s);
    if (line) fingerprint = *line;
    return keygen.Wait(10s) == 0 && fingerprint.size() == 64;
}

bool LoopbackStack::StartServer(const std::string& keyFile, int port) {
    server = std::make_unique<Process>(
        BinDir() + "/quorvane",
        std::vector<std::string>{"-batchmode", "-nographics", "--port", std::to_string(port), "--key-file", keyFile,
                                 "--backend", BackendUrl(), "--fingerprint",
                                 fingerprint.empty() ? std::string(64, '0') : fingerprint, "--log-file", ServerLog()},
        Process::Environment{{"QUORVANE_SERVER_KEY", "e2e-server-key"}}, folder.Path() + "/server.err");
    return WaitForFileText(ServerLog(), "headless server started", 10s);
}

std::unique_ptr<Process> LoopbackStack::StartClient(const std::string& name, int port, double seconds) {
    std::vector<std::string> arguments{"--name",     name,
                                       "--server",   "127.0.0.1",
                                       "--port",     std::to_string(port),
                                       "--backend",  BackendUrl(),
                                       "--log-file", folder.Path() + "/client-" + name + ".log"};
    if (seconds > 0.0) {
        arguments.emplace_back("--seconds");
        arguments.push_back(std::to_string(seconds));
    }
    return std::make_unique<Process>(BinDir() + "/quorvane-scripted-client", arguments,
                                     Process::Environment{{"QUORVANE_PASSWORD", password}},
                                     folder.Path() + "/client-" + name + ".err");
}

}  // namespace e2e
