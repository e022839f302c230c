/*
 * Gives the bag and equipment tests their two ways into the running programs, plus small helpers
 * for comparing and waiting. BackendCalls talks to the backend over HTTP, mainly to store items
 * before a game client starts, and ItemsClient runs that client, feeding it commands through a
 * file and reading its JSON events. Seeding comes first and ends its own login, which leaves the
 * account free for the client. Both sides use the same password, so the stack's accounts have to
 * be created with it.
 */
#pragma once

#include "engine/json/Json.hpp"
#include "engine/web/WebClient.hpp"

#include "game/dto/LoginRequest.hpp"
#include "game/dto/TokenResponse.hpp"

#include "tests/e2e/LoopbackStack.hpp"

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Helpers of the end-to-end tests of the bag and equipment.
namespace e2e::items {

using namespace std::chrono_literals;
using Value = engine::json::Value;

inline constexpr const char* Password = "e2e items password";
inline constexpr const char* ServerKey = "e2e-server-key";  // the stack's backend runs with it

/// The backend as a test sees it: its own login, and the server-only calls with the server key.
class BackendCalls {
public:
    // Inside the initializer `url` means the parameter. The address is expected without a slash at
    // its end, since each path begins with one.
    explicit BackendCalls(std::string url) : url(std::move(url)) {}

    // Gives nothing both for a refused login and for a reply that cannot be read, so a returned
    // record always comes from a successful answer.
    std::optional<game::dto::TokenResponse> Login(const std::string& name) {
        const auto request = web.SendBlocking({.method = engine::web::WebMethod::PostJson,
                                               .url = url + "/auth/login",
                                               .headers = {},
                                               .body = engine::json::ToJson(game::dto::LoginRequest{name, Password}),
                                               .timeoutSeconds = 10});
        const auto reply = engine::json::FromJson<game::dto::TokenResponse>(request->Body());
        if (!request->IsSuccess() || !reply.HasRecord()) return std::nullopt;
        return reply.record;
    }
    // Sends the server key along with the session, as the saves used by Seed are server-only
    // calls. The result tells only success or failure, not the reason.
    bool Post(const game::dto::TokenResponse& login, const std::string& path, const std::string& json) {
        return web
            .SendBlocking({.method = engine::web::WebMethod::PostJson,
                           .url = url + path,
                           .headers = Headers(login, true),
                           .body = json,
                           .timeoutSeconds = 10})
            ->IsSuccess();
    }
    // Returns the body whatever the status was, so an error reply comes back as text too and the
    // caller has to look at the content. The server key is left out: this is a plain player's
    // read.
    std::string Get(const game::dto::TokenResponse& login, const std::string& path) {
        return web
            .SendBlocking({.method = engine::web::WebMethod::Get,
                           .url = url + path,
                           .headers = Headers(login, false),
                           .body = {},
                           .timeoutSeconds = 10})
            ->Body();
    }
    // Needs no login, only the server key; the user is named by the id in the path.
    bool ForceLogout(int userId) {
        return web
            .SendBlocking({.method = engine::web::WebMethod::PostEmptyForm,
                           .url = url + "/auth/force-logout/" + std::to_string(userId),
                           .headers = {{"X-Server-Key", ServerKey}},
                           .body = {},
                           .timeoutSeconds = 10})
            ->IsSuccess();
    }
    /// Stores the bag and equipment, then lets the user log in elsewhere.
    bool Seed(const std::string& name, const std::string& bag, const std::string& equipment) {
        // The steps run from left to right and stop at the first failure. The logout comes last
        // because both saves need the session. After a false result the bag may already be stored
        // and the session still open.
        const auto login = Login(name);
        return login && Post(*login, "/inv/save", bag) && Post(*login, "/equipment/save", equipment) &&
               ForceLogout(login->userId);
    }

private:
    static std::vector<std::pair<std::string, std::string>> Headers(const game::dto::TokenResponse& login,
                                                                    bool withServerKey) {
        // The token and the session id belong together and must come from the same login.
        std::vector<std::pair<std::string, std::string>> headers{{"Authorization", "Bearer " + login.token},
                                                                 {"X-Session-Id", login.sessionId}};
        if (withServerKey) headers.emplace_back("X-Server-Key", ServerKey);
        return headers;
    }

    std::string url;
    engine::web::WebClient web;
};

/// A scripted client that runs the game's login session and reads commands from a file.
struct ItemsClient {
    // `run` keeps the command files of several clients with one name apart, as in commands-mia-1
    // and commands-mia-2. The log and error files carry only the name, so those runs share them.
    ItemsClient(e2e::LoopbackStack& stack, const std::string& name, int port, int run)
        : commandsPath(stack.Folder() + "/commands-" + name + "-" + std::to_string(run)) {
        std::ofstream(commandsPath).flush();
        process = std::make_unique<e2e::Process>(
            e2e::BinDir() + "/quorvane-scripted-client",
            std::vector<std::string>{"--name", name, "--server", "127.0.0.1", "--port", std::to_string(port),
                                     "--backend", stack.BackendUrl(), "--fingerprint", stack.Fingerprint(),
                                     "--log-file", stack.Folder() + "/client-" + name + ".log", "--commands",
                                     commandsPath},
            e2e::Process::Environment{{"QUORVANE_PASSWORD", Password}}, stack.Folder() + "/client-" + name + ".err");
    }
    void Command(const std::string& line) { std::ofstream(commandsPath, std::ios::app) << line << "\n"; }
    /// The next bag report that satisfies the test; none when the output ends or time is up.
    std::optional<Value> AwaitItems(const std::function<bool(const Value&)>& isWanted = {}) {
        // The 30 seconds apply to each line, not to the whole wait, so a client that keeps
        // printing can extend it. Lines that are no JSON object, other events and unwanted reports
        // are consumed and lost to later calls.
        while (auto line = process->ReadLine(30s)) {
            const engine::json::ParsedText parsed = engine::json::Parse(*line);
            if (!parsed.error.empty() || !parsed.value.is_object()) continue;
            if (parsed.value.value("event", "") != "items") continue;
            if (!isWanted || isWanted(parsed.value)) return parsed.value;
        }
        return std::nullopt;
    }

    std::string commandsPath;
    std::unique_ptr<e2e::Process> process;
};

// Builds the expected list of exactly 12 slots. Missing ones are filled with 0 and 0, and extra
// ones are cut off: {{5, 2}} becomes [5, 2] followed by eleven [0, 0].
inline Value Slots(std::vector<std::pair<int, int>> named) {
    named.resize(12);
    Value slots = Value::array();
    for (const auto& [id, quantity] : named) slots.push_back({id, quantity});
    return slots;
}

// Counts occurrences that do not overlap, since the search goes on behind each hit: "aa" is found
// twice in "aaaa". `part` must not be empty, or the search would never move forward.
inline int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

/// Polls until the condition holds or the time is up.
inline bool PollUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        // The time is looked at only after a failed check, so the condition runs at least once
        // even with a timeout of 0. A slow condition is not interrupted and can make the wait
        // longer.
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

}  // namespace e2e::items
