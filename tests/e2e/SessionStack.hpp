#pragma once

#include "tests/e2e/LoopbackStack.hpp"
#include "tests/e2e/SessionClient.hpp"

#include <memory>
#include <string>
#include <vector>

namespace e2e {

/// The backend (with its session expiry), a key file, the headless server and session clients.
class SessionStack {
public:
    SessionStack(const std::vector<std::string>& names, int sessionExpirySeconds);

    [[nodiscard]] bool IsReady() const { return stack.IsBackendUp() && hasKeyFile; }
    [[nodiscard]] std::string AllServerLogs() const { return stack.AllServerLogs(); }
    [[nodiscard]] const std::string& Folder() const { return stack.Folder(); }

    /// Starts the headless server (again) on the stack's port; waits until it runs.
    bool StartServer();
    /// SIGTERM: the server quits its own way.
    int StopServer();
    /// SIGKILL: nothing of the server's own shutdown runs.
    void KillServer();

    std::unique_ptr<SessionClient> StartClient(const std::string& name);

private:
    LoopbackStack stack;
    int port;
    bool hasKeyFile;
};

}  // namespace e2e
