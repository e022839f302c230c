#pragma once

#include "tests/e2e/Process.hpp"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace e2e {

struct LoopbackStackDef {
    /// The backend's key of the developer gold call; empty: the call is refused.
    std::string debugKey = {};
    /// "QUORVANE_DEBUG_KEY" of the game server; empty: unset.
    std::string serverDebugKey = {};
    /// The backend's session expiry; 0 keeps the backend's own.
    int sessionExpirySeconds = 0;
};

/// The real programs on the loopback: the backend stand-in with a temporary SQLite file and its
/// accounts, a key file from the key tool, and (when asked) the headless game server.
class LoopbackStack {
public:
    /// How long a program may take to start. Waits end as soon as the program is up or has
    /// ended; the limit only stops a hung start, so it is generous for a loaded machine.
    static constexpr std::chrono::seconds StartLimit{120};
    static constexpr const char* ServerKey = "e2e-server-key";

    /// Creates the accounts (all with the same password) and starts the backend.
    LoopbackStack(const std::vector<std::string>& names, const std::string& password, LoopbackStackDef def = {});

    [[nodiscard]] bool IsBackendUp() const { return backendPort > 0; }
    [[nodiscard]] std::string BackendUrl() const { return "http://127.0.0.1:" + std::to_string(backendPort); }
    [[nodiscard]] const std::string& Folder() const { return folder.Path(); }
    [[nodiscard]] std::string KeyFile() const { return folder.Path() + "/server-keys.json"; }
    [[nodiscard]] const std::string& Fingerprint() const { return fingerprint; }
    [[nodiscard]] std::string ServerLog() const { return folder.Path() + "/server.log"; }
    /// The logs of every server started so far, the running one last.
    [[nodiscard]] std::string AllServerLogs() const { return previousLogs + ReadFile(ServerLog()); }

    /// Writes the key file with the key tool; false when it failed.
    bool MakeKeyFile();
    /// Starts the headless server (again) with the given key file; waits until it runs.
    bool StartServer(const std::string& keyFile, int port);
    Process* Server() { return server.get(); }
    /// A scripted client for one account, its standard error in the folder.
    std::unique_ptr<Process> StartClient(const std::string& name, int port, double seconds = 0.0);

private:
    TempFolder folder;
    std::string password;
    std::unique_ptr<Process> backend;
    int backendPort = 0;
    std::string fingerprint;
    std::unique_ptr<Process> server;
    std::string previousLogs;
    std::string serverDebugKey;
};

}  // namespace e2e
