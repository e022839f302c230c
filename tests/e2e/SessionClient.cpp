/*
 * Drives one scripted client process: commands go to it as lines appended to a file, and its
 * events come back as JSON lines on standard output. WaitFor reads those lines into events, and
 * the other waits are filters over it. Output is read only during a wait, so Messages,
 * EventsSinceMark and Dump know just what earlier waits have read. The functions at the end build
 * lobby conditions to hand to WaitFor.
 */
#include "tests/e2e/SessionClient.hpp"

#include <algorithm>
#include <fstream>

namespace e2e {

using namespace std::chrono_literals;
using Event = SessionClient::Event;
using Clock = std::chrono::steady_clock;

SessionClient::SessionClient(const std::string& folder, const std::string& name, const std::vector<std::string>& common)
    : commandsPath(folder + "/commands-" + name + ".txt") {
    // Creates the command file, or empties one left under the same name, before the client is
    // started with its path.
    std::ofstream(commandsPath).flush();
    std::vector<std::string> arguments{"--name",     name,         "--commands",
                                       commandsPath, "--log-file", folder + "/client-" + name + ".log"};
    arguments.insert(arguments.end(), common.begin(), common.end());
    // The password travels in the environment, so it does not appear in the argument list.
    process = std::make_unique<Process>(BinDir() + "/quorvane-scripted-client", arguments,
                                        Process::Environment{{"QUORVANE_PASSWORD", Password}},
                                        folder + "/client-" + name + ".err");
}

// The temporary stream closes at the end of the statement, which writes the line out at once.
void SessionClient::Send(const std::string& command) { std::ofstream(commandsPath, std::ios::app) << command << '\n'; }

std::optional<Event> SessionClient::WaitFor(const std::function<bool(const Event&)>& matches,
                                            std::chrono::seconds timeout) {
    // Events already read come first: with five events and the mark at 3, indexes 3 and 4 are
    // tested before anything is read. A match does not move the mark, so the same wait repeated
    // returns the same event until Mark is called.
    for (std::size_t i = mark; i < events.size(); ++i) {
        if (matches(events[i])) return events[i];
    }
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Less than a millisecond left rounds down to 0, so the wait is kept at 1 ms or more.
        const auto line = process->ReadLine(std::max(left, 1ms));
        if (!line) continue;
        engine::json::ParsedText parsed = engine::json::Parse(*line);
        // Lines that are not JSON objects are passed over and not stored.
        if (!parsed.error.empty() || !parsed.value.is_object()) continue;
        events.push_back(parsed.value);
        if (matches(parsed.value)) return parsed.value;
    }
    return std::nullopt;
}

std::optional<Event> SessionClient::WaitForEvent(const std::string& kind, std::chrono::seconds timeout) {
    return WaitFor([&](const Event& event) { return event.value("event", "") == kind; }, timeout);
}

std::optional<Event> SessionClient::WaitForText(const std::string& kind, const std::string& text,
                                                std::chrono::seconds timeout) {
    return WaitFor(
        [&](const Event& event) { return event.value("event", "") == kind && event.value("text", "") == text; },
        timeout);
}

std::vector<std::string> SessionClient::Messages() const {
    std::vector<std::string> texts;
    for (const Event& event : events) {
        if (event.value("event", "") == "message") texts.push_back(event.value("text", ""));
    }
    return texts;
}

std::vector<Event> SessionClient::EventsSinceMark(const std::string& kind) const {
    std::vector<Event> found;
    for (std::size_t i = mark; i < events.size(); ++i) {
        if (events[i].value("event", "") == kind) found.push_back(events[i]);
    }
    return found;
}

std::string SessionClient::Dump() const {
    std::string text;
    for (const Event& event : events) text += engine::json::Dump(event) + "\n";
    return text;
}

// The search starts at the mark, so call Mark before asking a second time; otherwise the earlier
// answer is returned.
std::optional<Event> SessionClient::State() {
    Send("state");
    return WaitForEvent("state", 10s);
}

int SessionClient::Quit() {
    Send("quit");
    // The result is not needed: Terminate copes with a client that has ended and with one still
    // running.
    WaitForEvent("exit", 10s);
    return process->Terminate();
}

int SessionClient::LogoutAndQuit() {
    // Keeps a showLogin event read earlier from being taken for the answer to this logout.
    Mark();
    Send("logout");
    WaitForEvent("showLogin", 20s);
    return Quit();
}

std::function<bool(const Event&)> IsListedAs(const std::string& name) {
    // The name is captured by value, so the condition may outlive the caller's string.
    return [name](const Event& event) { return event.value("event", "") == "lobby" && RowOf(event, name); };
}

std::optional<Event> RowOf(const Event& lobby, const std::string& name) {
    for (const Event& row : lobby["players"]) {
        if (row.value("name", "") == name) return row;
    }
    return std::nullopt;
}

std::function<bool(const Event&)> LobbyWhere(const std::string& name, const std::function<bool(const Event&)>& test) {
    return [name, test](const Event& event) {
        if (event.value("event", "") != "lobby") return false;
        const auto row = RowOf(event, name);
        return row && test(*row);
    };
}

std::function<bool(const Event&)> LobbyOf(const std::vector<std::string>& names) {
    return [names](const Event& event) {
        // The equal count rules out extra rows, so for distinct names the match is exact: a list
        // of mia, bob and a third player fails for {mia, bob}.
        if (event.value("event", "") != "lobby" || event["players"].size() != names.size()) return false;
        return std::all_of(names.begin(), names.end(), [&](const std::string& name) { return RowOf(event, name); });
    };
}

}  // namespace e2e
