#pragma once

#include "tests/e2e/Process.hpp"

#include <memory>
#include <string>
#include <vector>

namespace e2e {

/// The real programs on the loopback: the backend stand-in with a temporary SQLite file and its
/// accounts, a key file from the key tool, and (when asked) the headless game server.
class LoopbackStack {
public:
    /// Creates the accounts (all with the same password) and starts the backend.
    LoopbackStack(const std::vector<std::string>& names, const std::string& password);

    [[nodiscard]] bool IsBackendUp() const { return backendPort > 0; }
    [[nodiscard]] std::string BackendUrl() const { return "http://127.0.0.1:" + std::to_string(backendPort); }
    [[nodiscard]] const std::string& Folder() const { return folder.Path(); }
    [[nodiscard]] std::string KeyFile() const { return folder.Path() + "/server-keys.json"; }
    [[nodiscard]] const std::string& Fingerprint() const { return fingerprint; }
    [[nodiscard]] std::string ServerLog() const { return folder.Path() + "/server.log"; }

    /// Writes the key file with the key tool; false when it failed.
    bool MakeKeyFile();
    /// Starts the headless server with the given key file; waits until it runs.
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
};

}  // namespace e2e
