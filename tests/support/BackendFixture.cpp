/*
 * Runs a backend inside the test process, over a temporary folder that holds its database and,
 * when asked for, its downloads and price file. The constructor turns the def into server
 * settings, then creates and starts the server; a failure of either is logged and leaves the base
 * URL empty. The server's clock reads a counter shared with the fixture, so a test moves time by
 * adding to it.
 */
#include "tests/support/BackendFixture.hpp"

#include "engine/log/Log.hpp"

#include <cstdlib>
#include <fstream>

namespace test {
namespace {

std::filesystem::path MakeTemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-backend-XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so pattern holds the real path afterwards; an
    // empty path means failure.
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

}  // namespace

BackendFixture::BackendFixture(BackendFixtureDef def)
    : def(std::move(def)),
      folder(MakeTemporaryFolder()),
      now(std::make_shared<std::atomic<std::int64_t>>(1'800'000'000)) {
    backend::ServerConfig config;
    config.databasePath = DatabasePath().string();
    config.serverKey = this->def.serverKey;
    config.debugKey = this->def.debugKey;
    config.sessionExpirySeconds = this->def.sessionExpirySeconds;
    config.maxFailuresPerName = this->def.maxFailuresPerName;
    config.maxFailuresPerAddress = this->def.maxFailuresPerAddress;
    config.maxSignUpsPerAddress = this->def.maxSignUpsPerAddress;
    config.maxReportsPerAccount = this->def.maxReportsPerAccount;
    config.passwordParams = this->def.passwordParams;
    // The lambda owns a share of the counter, so the counter lives as long as the settings that
    // read it.
    config.clock = [clock = now] { return clock->load(); };
    if (this->def.hasDownloads) {
        std::filesystem::create_directories(DownloadsFolder());
        config.downloadsDir = DownloadsFolder().string();
    }
    if (!this->def.cosmeticPricesFile.empty()) config.cosmeticPricesFile = this->def.cosmeticPricesFile;
    // Comes after the named file, so the map wins when both are given. Prices {1: 50, 2: 75} are
    // written as {"1":50,"2":75}.
    if (!this->def.cosmeticPrices.empty()) {
        std::ofstream prices(folder / "cosmetics.json");
        prices << "{";
        const char* separator = "";
        for (const auto& [itemId, price] : this->def.cosmeticPrices) {
            prices << separator << '"' << itemId << "\":" << price;
            separator = ",";
        }
        prices << "}";
        config.cosmeticPricesFile = (folder / "cosmetics.json").string();
    }
    if (this->def.prepareDatabase) this->def.prepareDatabase(DatabasePath());
    if (this->def.configure) this->def.configure(config);
    auto created = backend::Server::Create(std::move(config));
    if (!created) {
        engine::log::Error("test", "backend not created: {}", created.error());
        return;
    }
    server = std::move(*created);
    auto port = server->Start();
    if (!port) {
        engine::log::Error("test", "backend not started: {}", port.error());
        return;
    }
    baseUrl = server->BaseUrl();
}

BackendFixture::~BackendFixture() {
    // Members are destroyed only after this body, so the server is ended here, before the folder
    // with its database is removed.
    server.reset();
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}

std::int64_t BackendFixture::CreateUser(const std::string& name, const std::string& password) {
    if (!server) return 0;
    auto created = server->AddUser(name, password);
    if (!created) {
        engine::log::Error("test", "user not created: {}", created.error());
        return 0;
    }
    return *created;
}

bool BackendFixture::Ban(const std::string& name) { return server && server->Ban(name); }

}  // namespace test
