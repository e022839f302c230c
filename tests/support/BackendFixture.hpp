#pragma once

#include "backend/Server.hpp"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace test {

struct BackendFixtureDef {
    std::string serverKey = "test-server-key";  // empty: server-only calls are refused
    std::string debugKey = "test-debug-key";
    int sessionExpirySeconds = 90;
    int maxFailuresPerName = 5;
    int maxFailuresPerAddress = 1000;   // every test client shares 127.0.0.1
    int maxSignUpsPerAddress = 10;
    int maxReportsPerAccount = 10;
    backend::PasswordParams passwordParams = backend::PasswordParams::Fastest();
    // Called with the database path before the backend opens it, to lay down an earlier database.
    std::function<void(const std::filesystem::path&)> prepareDatabase;
    std::map<int, int> cosmeticPrices;  // item id -> price
    std::string cosmeticPricesFile;     // instead: a prices file or the item catalogue
    bool hasDownloads = false;          // a downloads folder inside the temporary folder
    std::function<void(backend::ServerConfig&)> configure;  // last changes to the settings
};

/// The real backend in this process on a free loopback port, with a temporary SQLite file and a
/// clock the test steps by hand (it starts at a fixed time and moves only on AdvanceClock).
class BackendFixture {
public:
    explicit BackendFixture(BackendFixtureDef def = {});
    ~BackendFixture();
    BackendFixture(const BackendFixture&) = delete;
    BackendFixture& operator=(const BackendFixture&) = delete;

    [[nodiscard]] const std::string& BaseUrl() const { return baseUrl; }
    [[nodiscard]] const std::string& ServerKey() const { return def.serverKey; }
    [[nodiscard]] const std::string& DebugKey() const { return def.debugKey; }
    [[nodiscard]] const std::filesystem::path& Folder() const { return folder; }
    [[nodiscard]] std::filesystem::path DatabasePath() const { return folder / "backend.sqlite"; }
    [[nodiscard]] std::filesystem::path DownloadsFolder() const { return folder / "downloads"; }

    /// Creates an account through the backend's own code; its user id, or 0 (with a log line).
    std::int64_t CreateUser(const std::string& name, const std::string& password);
    bool Ban(const std::string& name);
    void AdvanceClock(std::int64_t seconds) { *now += seconds; }

    backend::Server& Server() { return *server; }

private:
    BackendFixtureDef def;
    std::filesystem::path folder;
    std::shared_ptr<std::atomic<std::int64_t>> now;
    std::unique_ptr<backend::Server> server;
    std::string baseUrl;
};

}  // namespace test
