/*
 * Drives a BackendFixture over HTTP for the tests, with calls that block until the answer is
 * there. The Get and Post helpers of BackendClient all end in Send, which puts the fixture's base
 * URL before the path. Login turns a good reply into a TokenResponse, and Player and Server turn
 * that into the headers for later calls. The free functions cover what this client does not: a
 * browser's form post through httplib, percent-encoded form bodies, and requests sent from several
 * threads at once.
 */
#pragma once

#include "engine/json/Json.hpp"
#include "engine/web/WebClient.hpp"

#include "game/dto/LoginRequest.hpp"
#include "game/dto/TokenResponse.hpp"

#include "tests/support/BackendFixture.hpp"

#include <fmt/format.h>
#include <httplib.h>

#include <algorithm>
#include <functional>
#include <latch>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace test {

/// Blocking calls to a BackendFixture through the real web client.
class BackendClient {
public:
    using Headers = engine::web::WebClient::Headers;

    // Keeps a reference to the fixture, so the fixture must outlive the client and has to be
    // declared before it.
    explicit BackendClient(const BackendFixture& backend, engine::web::WebClientDef def = {})
        : backend(backend), web(std::move(def)) {}

    engine::web::WebRequestPtr Send(engine::web::WebMethod method, const std::string& path, Headers headers = {},
                                    std::string body = {}) {
        // The path is appended to the base URL as it stands, so callers bring the leading slash.
        return web.SendBlocking({.method = method,
                                 .url = backend.BaseUrl() + path,
                                 .headers = std::move(headers),
                                 .body = std::move(body),
                                 .timeoutSeconds = 10});
    }
    engine::web::WebRequestPtr Get(const std::string& path, Headers headers = {}) {
        return Send(engine::web::WebMethod::Get, path, std::move(headers));
    }
    template <class T>
    engine::web::WebRequestPtr Post(const std::string& path, const T& record, Headers headers = {}) {
        return PostText(path, engine::json::ToJson(record), std::move(headers));
    }
    // Takes text that is already JSON, which lets a test send a body that no record would produce.
    engine::web::WebRequestPtr PostText(const std::string& path, std::string json, Headers headers = {}) {
        return Send(engine::web::WebMethod::PostJson, path, std::move(headers), std::move(json));
    }
    engine::web::WebRequestPtr PostForm(const std::string& path, Headers headers = {}) {
        return Send(engine::web::WebMethod::PostEmptyForm, path, std::move(headers));
    }
    engine::web::WebRequestPtr PostNoBody(const std::string& path, Headers headers = {}) {
        return Send(engine::web::WebMethod::PostNoBody, path, std::move(headers));
    }

    // Hands back the raw reply, for tests that need the status or text of a refused login; Login
    // below reduces a refusal to nothing.
    engine::web::WebRequestPtr LoginRequest(const std::string& name, const std::string& password) {
        return Post("/auth/login", game::dto::LoginRequest{.username = name, .password = password});
    }
    /// The login reply, or nothing when the login failed.
    std::optional<game::dto::TokenResponse> Login(const std::string& name, const std::string& password) {
        auto request = LoginRequest(name, password);
        if (!request->IsSuccess()) return std::nullopt;
        auto read = engine::json::FromJson<game::dto::TokenResponse>(request->Body());
        // A success status with a body that does not read as a TokenResponse counts as a failed
        // login too.
        if (!read.HasRecord()) return std::nullopt;
        return read.record;
    }

    // The order matters: the friends test takes the first entry by index to send the bearer token
    // without the session id.
    static Headers Player(const game::dto::TokenResponse& login) {
        return {{"Authorization", "Bearer " + login.token}, {"X-Session-Id", login.sessionId}};
    }
    Headers Server(const game::dto::TokenResponse& login) const {
        Headers headers = Player(login);
        headers.emplace_back("X-Server-Key", backend.ServerKey());
        return headers;
    }

    engine::web::WebClient& Web() { return web; }

private:
    const BackendFixture& backend;
    engine::web::WebClient web;
};

template <class T>
T Read(const engine::web::WebRequestPtr& request) {
    // Does not ask HasRecord, so a test that must tell a refusal from a reply checks the status
    // itself.
    return engine::json::FromJson<T>(request->Body()).record;
}

// A status of 0 means that no HTTP answer came at all, since real statuses start at 100.
struct FormAnswer {
    int status = 0;
    std::string body;
};

/// The sign-up page's own form: an urlencoded POST, as a browser sends it.
inline FormAnswer PostRegisterForm(const BackendFixture& backend, const std::string& form) {
    httplib::Client web(backend.BaseUrl());
    auto result = web.Post("/auth/register", form, "application/x-www-form-urlencoded");
    if (!result) return {};
    return {result->status, result->body};
}

/// The sign-up form for a name and a password typed twice, every byte percent-encoded, so that
/// any bytes at all reach the backend as they are.
inline std::string SignUpForm(std::string_view name, std::string_view password) {
    auto encode = [](std::string_view text) {
        std::string encoded;
        // The bytes are read as unsigned so that those above 0x7F give two hex digits: 0xC3
        // becomes "%C3", where a signed char would be formatted as a negative number.
        for (unsigned char byte : text) encoded += fmt::format("%{:02X}", byte);
        return encoded;
    };
    return "username=" + encode(name) + "&password=" + encode(password) + "&password2=" + encode(password);
}

/// Runs `send(index)` on `count` threads released together, so that the requests overlap; the
/// answers' statuses in index order.
inline std::vector<int> StatusesAtOnce(int count, const std::function<int(int)>& send) {
    // Sized before the threads start: each thread writes its own element and the vector never
    // grows, so no lock is needed.
    std::vector<int> statuses(static_cast<std::size_t>(count));
    // Counts as many arrivals as there are threads. With a count of 3, the first two block until
    // the third arrives, and then all go on together.
    std::latch start(count);
    std::vector<std::thread> threads;
    for (int index = 0; index < count; ++index) {
        // The index is copied because the loop changes it while the threads run; the rest is
        // captured by reference and lives until the joins below.
        threads.emplace_back([&, index] {
            start.arrive_and_wait();
            statuses[static_cast<std::size_t>(index)] = send(index);
        });
    }
    // The joins must come before the return, as the threads still use the latch, the vector and
    // `send`.
    for (auto& thread : threads) thread.join();
    return statuses;
}

inline int CountOf(const std::vector<int>& statuses, int status) {
    return static_cast<int>(std::count(statuses.begin(), statuses.end(), status));
}

}  // namespace test
