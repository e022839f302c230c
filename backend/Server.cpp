/*
 * Puts the backend together and controls its life. Create checks the configuration, loads prices,
 * opens the database and builds an Impl whose Configure registers the handlers on the router;
 * Start then hands that router to a listener, and Stop or the destructor ends listening. The
 * handlers work on the one Context that Impl owns, so it has to exist before Configure runs. The
 * failures that Create and Start detect come back as results with a message.
 */
#include "backend/Server.hpp"

#include "engine/log/Log.hpp"

#include "backend/AccessLog.hpp"
#include "backend/Accounts.hpp"
#include "backend/Context.hpp"
#include "backend/Http.hpp"
#include "backend/HttpListener.hpp"
#include "backend/Router.hpp"
#include "backend/Routes.hpp"
#include "backend/TlsContext.hpp"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

namespace backend {
namespace {

std::int64_t SystemSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Checking the range in 64 bits keeps the later cast to int from changing the value. Zero counts
// as a price, and 3.0 is refused because it is not stored as an integer.
bool IsPrice(const nlohmann::json& value) {
    return value.is_number_integer() && value.get<std::int64_t>() >= 0 && value.get<std::int64_t>() <= INT32_MAX;
}

// The game's item catalogue: every item of type "Cosmetic" with its "ItemID" and "Price".
engine::Result<std::unordered_map<int, int>> PricesFromCatalogue(const nlohmann::json& items, const std::string& path) {
    std::unordered_map<int, int> prices;
    for (const auto& item : items) {
        if (!item.is_object() || item.value("type", std::string()) != "Cosmetic") continue;
        const auto id = item.find("ItemID");
        const auto price = item.find("Price");
        // The end checks come first because the later conditions dereference both iterators. One
        // bad cosmetic fails the whole load instead of being skipped.
        if (id == item.end() || price == item.end() || !id->is_number_integer() || id->get<std::int64_t>() <= 0 ||
            id->get<std::int64_t>() > INT32_MAX || !IsPrice(*price)) {
            return engine::Failure("cosmetic prices " + path + ": a cosmetic item without a usable id and price");
        }
        // An ItemID that occurs twice keeps the price of its last entry.
        prices[static_cast<int>(id->get<std::int64_t>())] = static_cast<int>(price->get<std::int64_t>());
    }
    return prices;
}

// Either a JSON object {"<itemId>": price} or the game's item catalogue.
engine::Result<std::unordered_map<int, int>> LoadPrices(const std::string& path) {
    std::unordered_map<int, int> prices;
    if (path.empty()) return prices;
    std::ifstream file(path);
    if (!file) return engine::Failure("cannot read cosmetic prices " + path);
    std::stringstream text;
    text << file.rdbuf();
    engine::json::ParsedText parsed = engine::json::Parse(text.str());
    if (!parsed.error.empty() || !parsed.value.is_object()) {
        return engine::Failure("cosmetic prices " + path + " are not a JSON object");
    }
    // An array under "items" marks the catalogue form; in any other object each key has to be an
    // item id.
    if (const auto items = parsed.value.find("items"); items != parsed.value.end() && items->is_array()) {
        return PricesFromCatalogue(*items, path);
    }
    for (const auto& [key, value] : parsed.value.items()) {
        char* end = nullptr;
        long itemId = std::strtol(key.c_str(), &end, 10);
        // strtol leaves end at the first character it did not read, so "12a" is refused at the
        // "a"; an empty key reads as 0 and fails the check for a positive id.
        if (*end != '\0' || itemId <= 0 || itemId > INT32_MAX || !IsPrice(value)) {
            return engine::Failure("cosmetic prices " + path + ": bad entry \"" + key + "\"");
        }
        prices[static_cast<int>(itemId)] = static_cast<int>(value.get<std::int64_t>());
    }
    return prices;
}

}  // namespace

// Members are destroyed in reverse order, so the listener goes before the router it was given, and
// the context that the handlers refer to goes last.
struct Server::Impl {
    std::unique_ptr<Context> context;
    Router router;
    std::shared_ptr<const TlsContext> tls;  // HTTPS
    std::unique_ptr<HttpListener> listener;
    int port = 0;

    void Configure();
    [[nodiscard]] HttpListenerDef ListenerDef() const;
};

void Server::Impl::Configure() {
    httplib::Server& server = router;
    const ServerConfig& config = context->config;
    server.set_payload_max_length(config.maxBodyBytes);
    server.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        ReplyText(response, 500, "Internal error.");
    });
    // Turns the library's 413 for an oversized body into the same 400 and text that
    // RequestHead::Framing gives, and otherwise fills in a text only where the body was left
    // empty.
    server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (response.status == 413) {
            ReplyText(response, 400, "Request body too large.");
        } else if (response.body.empty()) {
            ReplyText(response, response.status, response.status == 404 ? "Not found." : "Request failed.");
        }
    });
    server.set_logger([](const httplib::Request& request, const httplib::Response& response) {
        AccessLog::Write(request.method, request.path, response.status);
    });
    RegisterAuthRoutes(server, *context);
    RegisterStatsRoutes(server, *context);
    RegisterCosmeticsRoutes(server, *context);
    RegisterInventoryRoutes(server, *context);
    RegisterFriendsRoutes(server, *context);
    RegisterPagesRoutes(server, *context);
}

Server::Server(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}

Server::~Server() { Stop(); }

// The order matters: libsodium has to run before the dummy hash is made, and config must not be
// read again once it has moved into the Context. Local owners hold what was built so far, so an
// early return releases it.
engine::Result<std::unique_ptr<Server>> Server::Create(ServerConfig config) {
    if (!InitSecrets()) return engine::Failure(std::string("libsodium could not start"));
    if (!config.clock) config.clock = &SystemSeconds;
    if (config.certFile.empty() != config.keyFile.empty()) {
        return engine::Failure(std::string("--cert and --key go together"));
    }
    auto prices = LoadPrices(config.cosmeticPricesFile);
    if (!prices) return engine::Failure(prices.error());
    auto database = Database::Open(config.databasePath);
    if (!database) return engine::Failure(database.error());
    auto impl = std::make_unique<Impl>();
    if (!config.certFile.empty()) {
        auto tls = TlsContext::Load(config.certFile, config.keyFile);
        if (!tls) return engine::Failure(tls.error());
        impl->tls = std::move(*tls);
    }
    // Hashes a random password with the configured work factors; if hashing fails, the server is
    // not created at all.
    auto dummyHash = HashPassword(RandomHex(16), config.passwordParams);
    if (!dummyHash) return engine::Failure(std::string("password hashing unavailable"));
    impl->context = std::make_unique<Context>(std::move(config), std::move(*database));
    impl->context->cosmeticPrices = std::move(*prices);
    impl->context->dummyHash = std::move(*dummyHash);
    impl->Configure();
    // The constructor is private, so std::make_unique cannot call it.
    return std::unique_ptr<Server>(new Server(std::move(impl)));
}

HttpListenerDef Server::Impl::ListenerDef() const {
    const ServerConfig& config = context->config;
    HttpListenerDef def;
    def.bindAddress = config.bindAddress;
    def.port = config.port;
    def.workerCount = config.threadCount;
    def.slowPaths = {"/auth/login", "/auth/register", "/auth/change-password", "/auth/delete-account"};
    // As many as the hashing threads and their queue take, so that none of these is refused as busy.
    def.slowWorkerCount = std::max(1, config.hashThreadCount + std::max(0, config.maxWaitingHashes) / 2);
    def.headerDeadline = std::chrono::milliseconds(config.headDeadlineMilliseconds);
    def.bodyDeadline = std::chrono::milliseconds(config.bodyDeadlineMilliseconds);
    def.idleTimeout = std::chrono::milliseconds(config.idleTimeoutMilliseconds);
    def.maxBodyBytes = config.maxBodyBytes;
    def.maxConnectionsPerAddress = config.maxConnectionsPerAddress;
    def.tls = tls;
    return def;
}

// A call after a successful one returns the stored port without binding again. The port is stored
// only on success, so a failed start can be retried with a new listener.
engine::Result<int> Server::Start() {
    const ServerConfig& config = impl->context->config;
    if (impl->port > 0) return impl->port;
    impl->listener = std::make_unique<HttpListener>(impl->ListenerDef(), impl->router);
    engine::Result<int> port = impl->listener->Start();
    if (!port) return port;
    impl->port = *port;
    engine::log::Info("backend", "listening on {}:{}", config.bindAddress, *port);
    return *port;
}

void Server::Stop() {
    // The listener is null until Start, and the destructor also comes here for a server that was
    // never started.
    if (impl->listener) impl->listener->Stop();
}

int Server::Port() const { return impl->port; }

// Takes the port from impl, not config, so a configured 0 shows as the port bound; before Start it
// still reads 0.
std::string Server::BaseUrl() const {
    return fmt::format("{}://{}:{}", impl->tls ? "https" : "http", impl->context->config.bindAddress, impl->port);
}

engine::Result<std::int64_t> Server::AddUser(std::string_view name, std::string_view password) {
    // The qualified name is needed because the member AddUser hides the free function.
    return backend::AddUser(*impl->context->database, name, password, impl->context->config.passwordParams,
                            impl->context->Now());
}

bool Server::Ban(std::string_view name) { return BanUser(*impl->context->database, name); }

}  // namespace backend
