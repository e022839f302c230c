#include "backend/Server.hpp"

#include "engine/log/Log.hpp"

#include "backend/Accounts.hpp"
#include "backend/Context.hpp"
#include "backend/Http.hpp"
#include "backend/Routes.hpp"

#include <httplib.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <sys/socket.h>
#include <thread>

namespace backend {
namespace {

// Start of the request this worker thread is handling: set before routing, read by the logger,
// both on the thread that serves the request.
constexpr int ListenBacklog = 256;

thread_local std::chrono::steady_clock::time_point requestStart;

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

// The decoded path may hold any byte; control characters would forge log lines.
std::string Printable(std::string text) {
    constexpr std::size_t MaxLength = 200;
    if (text.size() > MaxLength) text.resize(MaxLength);
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return text;
}

std::uint64_t ContentLength(const httplib::Request& request) {
    std::string text = request.get_header_value("Content-Length");
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos) {
        return text.empty() ? 0 : UINT64_MAX;
    }
    return std::stoull(text);
}

}  // namespace

struct Server::Impl {
    std::unique_ptr<Context> context;
    std::unique_ptr<httplib::Server> http;
    std::thread thread;
    int port = 0;
    bool isHttps = false;
    int listenSocket = -1;

    void Configure();
};

void Server::Impl::Configure() {
    httplib::Server& server = *http;
    const ServerConfig& config = context->config;
    int threads = std::max(1, config.threadCount);
    server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    server.set_tcp_nodelay(true);
    // SO_REUSEADDR only: the library's default SO_REUSEPORT would let another process share the port.
    server.set_socket_options([this](int socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listenSocket = socket;
    });
    server.set_keep_alive_timeout(2);
    server.set_keep_alive_max_count(1000);
    server.set_read_timeout(10);
    server.set_write_timeout(10);
    server.set_payload_max_length(config.maxBodyBytes);
    std::size_t maxBody = config.maxBodyBytes;
    server.set_pre_routing_handler([maxBody](const httplib::Request& request, httplib::Response& response) {
        requestStart = std::chrono::steady_clock::now();
        if (ContentLength(request) > maxBody) {
            ReplyText(response, 400, "Request body too large.");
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
        auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - requestStart);
        engine::log::Info("http", "{} {} {} {}ms", Printable(request.method), Printable(request.path), response.status,
                          elapsed.count());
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
        impl->http = std::make_unique<httplib::Server>();
    }
    auto dummyHash = HashPassword(RandomHex(16), config.passwordParams);
    if (!dummyHash) return engine::Failure(std::string("password hashing unavailable"));
    impl->context = std::make_unique<Context>(std::move(config), std::move(*database));
    impl->context->cosmeticPrices = std::move(*prices);
    impl->context->dummyHash = std::move(*dummyHash);
    impl->Configure();
    return std::unique_ptr<Server>(new Server(std::move(impl)));
}

engine::Result<int> Server::Start() {
    const ServerConfig& config = impl->context->config;
    if (impl->thread.joinable()) return impl->port;
    int port = config.port == 0 ? impl->http->bind_to_any_port(config.bindAddress)
                                : (impl->http->bind_to_port(config.bindAddress, config.port) ? config.port : -1);
    if (port <= 0) {
        return engine::Failure(fmt::format("cannot listen on {}:{}", config.bindAddress, config.port));
    }
    impl->port = port;
    // The library listens with a backlog of 5; a burst of connecting game servers would overflow it
    // and wait a second for the retry. Listening again only raises the backlog.
    if (impl->listenSocket >= 0) ::listen(impl->listenSocket, ListenBacklog);
    impl->thread = std::thread([this] { impl->http->listen_after_bind(); });
    for (int tries = 0; tries < 5000 && !impl->http->is_running(); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    engine::log::Info("backend", "listening on {}:{}", config.bindAddress, port);
    return port;
}

void Server::Stop() {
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
