#pragma once

#include "engine/core/Result.hpp"

#include "backend/ServerConfig.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace backend {

/// The stand-in web backend: the REST endpoints, the web pages and the downloads on one HTTP(S)
/// server backed by SQLite. Logs one line per request (method, path, status, milliseconds).
class Server {
public:
    /// Opens (and migrates) the database and prepares the routes; nothing listens yet.
    static engine::Result<std::unique_ptr<Server>> Create(ServerConfig config);
    ~Server();  // stops listening
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    /// Binds and serves on a thread of its own; gives the bound port (a free one for port 0).
    engine::Result<int> Start();
    void Stop();

    [[nodiscard]] int Port() const;
    /// "http://127.0.0.1:<port>" (https with a certificate), no trailing slash.
    [[nodiscard]] std::string BaseUrl() const;

    engine::Result<std::int64_t> AddUser(std::string_view name, std::string_view password);
    bool Ban(std::string_view name);

private:
    struct Impl;
    explicit Server(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

}  // namespace backend
