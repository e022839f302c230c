#include "backend/Server.hpp"

#include "engine/log/Log.hpp"

#include "backend/AccessLog.hpp"
#include "backend/Accounts.hpp"
#include "backend/Context.hpp"
#include "backend/Http.hpp"
#include "backend/HttpListener.hpp"
#include "backend/RequestHead.hpp"
#include "backend/Router.hpp"
#include "backend/Routes.hpp"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <sys/socket.h>
#include <thread>

namespace backend {
namespace {

constexpr int ListenBacklog = 256;

std::int64_t SystemSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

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
        if (id == item.end() || price == item.end() || !id->is_number_integer() || id->get<std::int64_t>() <= 0 ||
            id->get<std::int64_t>() > INT32_MAX || !IsPrice(*price)) {
            return engine::Failure("cosmetic prices " + path + ": a cosmetic item without a usable id and price");
        }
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
    if (const auto items = parsed.value.find("items"); items != parsed.value.end() && items->is_array()) {
        return PricesFromCatalogue(*items, path);
    }
    for (const auto& [key, value] : parsed.value.items()) {
        char* end = nullptr;
        long itemId = std::strtol(key.c_str(), &end, 10);
        if (*end != '\0' || itemId <= 0 || itemId > INT32_MAX || !IsPrice(value)) {
            return engine::Failure("cosmetic prices " + path + ": bad entry \"" + key + "\"");
        }
        prices[static_cast<int>(itemId)] = static_cast<int>(value.get<std::int64_t>());
    }
    return prices;
}

// The framing of a request the library has read the head of, before it reads the body.
BodyFraming FramingOf(const httplib::Request& request, std::size_t maxBody) {
    RequestHead head{.method = request.method, .target = request.target, .version = request.version, .fields = {}};
    for (const auto& [name, value] : request.headers) head.fields.emplace_back(name, value);
    BodyFraming framing = head.Framing(maxBody);
    // Without a length the library would read until the client closes.
    if (framing.kind == BodyFraming::Kind::Chunked ||
        (framing.kind == BodyFraming::Kind::None && request.method != "GET" && request.method != "HEAD")) {
        return {.kind = BodyFraming::Kind::Refused, .length = 0, .status = 400, .reason = "Length required."};
    }
    return framing;
}

}  // namespace

struct Server::Impl {
    std::unique_ptr<Context> context;
    std::unique_ptr<httplib::Server> http;
    Router* router = nullptr;  // plain HTTP: the listener serves its requests
    std::unique_ptr<HttpListener> listener;
    std::thread thread;  // HTTPS: the library's own accept loop
    int port = 0;
    bool isHttps = false;
    int listenSocket = -1;

    void Configure();
    engine::Result<int> StartHttps();
    [[nodiscard]] HttpListenerDef ListenerDef() const;
};

void Server::Impl::Configure() {
    httplib::Server& server = *http;
    const ServerConfig& config = context->config;
    if (isHttps) {
        int threads = std::max(1, config.threadCount);
        server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
        server.set_tcp_nodelay(true);
        // SO_REUSEADDR only: the library's default SO_REUSEPORT would let another process share the port.
        server.set_socket_options([this](int socket) {
            int yes = 1;
            setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
            listenSocket = socket;
        });
        server.set_keep_alive_max_count(1000);
        server.set_read_timeout(10);
        server.set_write_timeout(10);
    }
    server.set_keep_alive_timeout(std::max(1, config.idleTimeoutMilliseconds / 1000));
    server.set_payload_max_length(config.maxBodyBytes);
    std::size_t maxBody = config.maxBodyBytes;
    const bool isLibraryLoop = isHttps;
    server.set_pre_routing_handler(
        [maxBody, isLibraryLoop](const httplib::Request& request, httplib::Response& response) {
            if (isLibraryLoop) AccessLog::Begin(AccessLog::Clock::now());
            const BodyFraming framing = FramingOf(request, maxBody);
            if (framing.kind == BodyFraming::Kind::Refused) {
                ReplyText(response, framing.status, framing.reason);
                return httplib::Server::HandlerResponse::Handled;
            }
            return httplib::Server::HandlerResponse::Unhandled;
        });
    server.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        ReplyText(response, 500, "Internal error.");
    });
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
    impl->isHttps = !config.certFile.empty();
    if (impl->isHttps) {
        impl->http = std::make_unique<httplib::SSLServer>(config.certFile.c_str(), config.keyFile.c_str());
        if (!impl->http->is_valid()) return engine::Failure(std::string("certificate or key unusable"));
    } else {
        auto router = std::make_unique<Router>();
        impl->router = router.get();
        impl->http = std::move(router);
    }
    auto dummyHash = HashPassword(RandomHex(16), config.passwordParams);
    if (!dummyHash) return engine::Failure(std::string("password hashing unavailable"));
    impl->context = std::make_unique<Context>(std::move(config), std::move(*database));
    impl->context->cosmeticPrices = std::move(*prices);
    impl->context->dummyHash = std::move(*dummyHash);
    impl->Configure();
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
    return def;
}

engine::Result<int> Server::Impl::StartHttps() {
    const ServerConfig& config = context->config;
    int bound = config.port == 0 ? http->bind_to_any_port(config.bindAddress)
                                 : (http->bind_to_port(config.bindAddress, config.port) ? config.port : -1);
    if (bound <= 0) return engine::Failure(fmt::format("cannot listen on {}:{}", config.bindAddress, config.port));
    // The library listens with a backlog of 5; a burst of connecting game servers would overflow it
    // and wait a second for the retry. Listening again only raises the backlog.
    if (listenSocket >= 0) ::listen(listenSocket, ListenBacklog);
    thread = std::thread([this] { http->listen_after_bind(); });
    for (int tries = 0; tries < 5000 && !http->is_running(); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return bound;
}

engine::Result<int> Server::Start() {
    const ServerConfig& config = impl->context->config;
    if (impl->port > 0) return impl->port;
    engine::Result<int> port = engine::Failure(std::string());
    if (impl->isHttps) {
        port = impl->StartHttps();
    } else {
        impl->listener = std::make_unique<HttpListener>(impl->ListenerDef(), *impl->router);
        port = impl->listener->Start();
    }
    if (!port) return port;
    impl->port = *port;
    engine::log::Info("backend", "listening on {}:{}", config.bindAddress, *port);
    return *port;
}

void Server::Stop() {
    if (impl->listener) impl->listener->Stop();
    if (!impl->thread.joinable()) return;
    impl->http->stop();
    impl->thread.join();
}

int Server::Port() const { return impl->port; }

std::string Server::BaseUrl() const {
    return fmt::format("{}://{}:{}", impl->isHttps ? "https" : "http", impl->context->config.bindAddress, impl->port);
}

engine::Result<std::int64_t> Server::AddUser(std::string_view name, std::string_view password) {
    return backend::AddUser(*impl->context->database, name, password, impl->context->config.passwordParams,
                            impl->context->Now());
}

bool Server::Ban(std::string_view name) { return BanUser(*impl->context->database, name); }

}  // namespace backend
