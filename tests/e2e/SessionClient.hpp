#pragma once

#include "engine/json/Json.hpp"

#include "tests/e2e/Process.hpp"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

/// One scripted client in session mode: its events as they arrive, and its command file.
class SessionClient {
public:
    using Event = engine::json::Value;
    static constexpr const char* Password = "e2e session password";

    SessionClient(const std::string& folder, const std::string& name, const std::vector<std::string>& common);

    void Send(const std::string& command);

    /// From now on, waits look only at events that arrive later.
    void Mark() { mark = events.size(); }

    /// The first event since the mark that satisfies `matches`, reading more until the deadline.
    std::optional<Event> WaitFor(const std::function<bool(const Event&)>& matches, std::chrono::seconds timeout);
    std::optional<Event> WaitForEvent(const std::string& kind, std::chrono::seconds timeout = std::chrono::seconds(20));
    std::optional<Event> WaitForText(const std::string& kind, const std::string& text,
                                     std::chrono::seconds timeout = std::chrono::seconds(20));

    /// The messages shown on the login screen so far, in order.
    [[nodiscard]] std::vector<std::string> Messages() const;
    /// Every event since the mark of that kind, in order.
    [[nodiscard]] std::vector<Event> EventsSinceMark(const std::string& kind) const;
    /// Every event so far, one a line (for failure output).
    [[nodiscard]] std::string Dump() const;

    /// Asks for the session state and waits for the answer.
    std::optional<Event> State();
    int Quit();
    /// Logs out (the server saves and ends the backend session at once), then quits.
    int LogoutAndQuit();

    std::vector<Event> events;

private:
    std::size_t mark = 0;
    std::string commandsPath;
    std::unique_ptr<Process> process;
};

/// A lobby list in which that account name has arrived.
std::function<bool(const SessionClient::Event&)> IsListedAs(const std::string& name);
/// The row of `name` in a lobby list event, if it is there.
std::optional<SessionClient::Event> RowOf(const SessionClient::Event& lobby, const std::string& name);
/// A lobby list whose row of `name` passes `test`.
std::function<bool(const SessionClient::Event&)> LobbyWhere(
    const std::string& name, const std::function<bool(const SessionClient::Event&)>& test);
/// A lobby list of exactly these names.
std::function<bool(const SessionClient::Event&)> LobbyOf(const std::vector<std::string>& names);

}  // namespace e2e
