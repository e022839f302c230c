/*
 * Puts the backend, the headless server and scripted clients together for session tests. The port
 * is chosen once at construction, so a restarted server is found where running clients already
 * look. StartServer must come before StopServer or KillServer, which act on its process.
 */
#include "tests/e2e/SessionStack.hpp"

#include <csignal>

namespace e2e {

using namespace std::chrono_literals;

SessionStack::SessionStack(const std::vector<std::string>& names, int sessionExpirySeconds)
    : stack(names, SessionClient::Password, {.sessionExpirySeconds = sessionExpirySeconds}),
      port(FreeUdpPort()),
      hasKeyFile(stack.MakeKeyFile()) {}

bool SessionStack::StartServer() { return stack.StartServer(stack.KeyFile(), port); }

int SessionStack::StopServer() { return stack.Server()->Terminate(); }

// Returns once the killed process is collected; ReadLine serves as the pause between checks.
void SessionStack::KillServer() {
    ::kill(stack.Server()->Pid(), SIGKILL);
    while (!stack.Server()->HasExited()) stack.Server()->ReadLine(100ms);
}

std::unique_ptr<SessionClient> SessionStack::StartClient(const std::string& name) {
    return std::make_unique<SessionClient>(
        stack.Folder(), name,
        std::vector<std::string>{"--server", "127.0.0.1", "--port", std::to_string(port), "--backend",
                                 stack.BackendUrl(), "--fingerprint", stack.Fingerprint()});
}

}  // namespace e2e
