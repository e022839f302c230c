#pragma once

#include "engine/json/Json.hpp"

#include <chrono>
#include <functional>
#include <string>

namespace engine {
class World;
}

namespace scripted {

struct SessionOptions {
    std::string name;
    std::string password;
    /// A file the test appends commands to, one a line; read as it grows. Empty: no commands.
    std::string commandsPath;
    std::chrono::steady_clock::time_point deadline;
    std::function<bool()> shouldStop;
    std::function<void(engine::json::Value)> report;
};

/// Runs the client's own login session (login manager, heartbeat, reconnect, logout) and the
/// lobby commands read from the command file, reporting the connection, the spawn, the account
/// and what the screens would show. Returns the exit code.
int RunSession(engine::World& world, SessionOptions options);

}  // namespace scripted
