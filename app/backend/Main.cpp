// quorvane-backend: the stand-in web backend.
//   serve --db PATH --port N [--bind 127.0.0.1] [--server-key K] [--debug-key K]
//         [--cert FILE --key FILE] [--downloads DIR] [--cosmetic-prices FILE] [--session-expiry S]
//         [--max-connections-per-address N]
//   add-user NAME PASSWORD --db PATH   (PASSWORD "-" reads QUORVANE_PASSWORD; a password typed on
//                                       the command line stays in the shell history)
//   ban NAME --db PATH
#include "engine/log/Log.hpp"

#include "backend/Accounts.hpp"
#include "backend/Database.hpp"
#include "backend/Server.hpp"

#include <CLI/CLI.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

// Set by the signal handler and polled by Serve. A volatile sig_atomic_t is a type that a signal
// handler may write portably, so the handler does nothing but set it.
volatile std::sig_atomic_t stopRequested = 0;

void OnSignal(int) { stopRequested = 1; }

// Whole seconds since the Unix epoch, the creation time that AddUser hands to the accounts code.
std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Runs the server until SIGINT or SIGTERM. A failed Create or Start is logged and gives exit code
// 1; a requested stop gives 0.
int Serve(backend::ServerConfig config) {
    // Copied before the config is moved away, because the listening line below still prints it.
    std::string bindAddress = config.bindAddress;
    auto server = backend::Server::Create(std::move(config));
    if (!server) {
        engine::log::Error("backend", "{}", server.error());
        return 1;
    }
    // The result holds the port in use, which matters with --port 0, where the caller can't know
    // it beforehand.
    auto port = (*server)->Start();
    if (!port) {
        engine::log::Error("backend", "{}", port.error());
        return 1;
    }
    // Tests and scripts read the port from this line.
    std::printf("listening on %s:%d\n", bindAddress.c_str(), *port);
    // Standard output to a pipe is normally buffered in full, so without the flush a waiting
    // script would not see the port while the server runs.
    std::fflush(stdout);
    std::signal(SIGINT, &OnSignal);
    std::signal(SIGTERM, &OnSignal);
    while (stopRequested == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    (*server)->Stop();
    engine::log::Info("backend", "stopped");
    return 0;
}

// Takes the password by value so that it can be replaced by the one from the environment. Prints
// the new account's id on success.
int AddUser(const std::string& databasePath, const std::string& name, std::string password) {
    // Only an unset variable is refused here; an empty one goes on to backend::AddUser as it is.
    if (password == "-") {
        const char* fromEnvironment = std::getenv("QUORVANE_PASSWORD");
        if (!fromEnvironment) {
            engine::log::Error("backend", "QUORVANE_PASSWORD is not set");
            return 1;
        }
        password = fromEnvironment;
    }
    auto database = backend::Database::Open(databasePath);
    // InitSecrets runs only if the database opened. The message below relies on that order: with
    // an open database, the failure must have come from InitSecrets.
    if (!database || !backend::InitSecrets()) {
        engine::log::Error("backend", "{}", database ? "libsodium could not start" : database.error());
        return 1;
    }
    auto created = backend::AddUser(**database, name, password, backend::PasswordParams::Interactive(), Now());
    if (!created) {
        engine::log::Error("backend", "user not added: {}", created.error());
        return 1;
    }
    std::printf("added user %lld\n", static_cast<long long>(*created));
    return 0;
}

// Works on the database file itself, without contacting a running server. A name that BanUser
// doesn't accept gives exit code 1.
int Ban(const std::string& databasePath, const std::string& name) {
    auto database = backend::Database::Open(databasePath);
    if (!database) {
        engine::log::Error("backend", "{}", database.error());
        return 1;
    }
    if (!backend::BanUser(**database, name)) {
        engine::log::Error("backend", "no such user");
        return 1;
    }
    std::printf("banned\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Quorvane stand-in web backend"};
    // Exactly one subcommand must be given. The last return of main depends on this.
    app.require_subcommand(1);

    // The options write straight into these fields during parsing, so a flag that isn't given
    // leaves the default of ServerConfig in place.
    backend::ServerConfig config;
    CLI::App* serve = app.add_subcommand("serve", "Serve the REST endpoints, pages and downloads");
    serve->add_option("--db", config.databasePath, "SQLite database file")->required();
    serve->add_option("--port", config.port, "Port (0 picks a free one)")->required();
    serve->add_option("--bind", config.bindAddress, "Address to listen on")->capture_default_str();
    // Keys are better given by environment: a command line is visible to every user of the machine.
    serve->add_option("--server-key", config.serverKey, "Key of the game servers' calls (unset: refused)")
        ->envname("QUORVANE_SERVER_KEY");
    serve->add_option("--debug-key", config.debugKey, "Key of the developer gold call (unset: refused)")
        ->envname("QUORVANE_DEBUG_KEY");
    auto* cert = serve->add_option("--cert", config.certFile, "TLS certificate (PEM)");
    auto* key = serve->add_option("--key", config.keyFile, "TLS private key (PEM)");
    // Each option needs the other, so a certificate without its key, or a key without its
    // certificate, ends as a usage error before the server is created.
    cert->needs(key);
    key->needs(cert);
    serve->add_option("--downloads", config.downloadsDir, "Folder served under /downloads/");
    serve->add_option("--cosmetic-prices", config.cosmeticPricesFile, "JSON object of cosmetic item id to price");
    serve
        ->add_option("--max-connections-per-address", config.maxConnectionsPerAddress,
                     "Open connections one address may hold (more get 503)")
        ->capture_default_str()
        ->check(CLI::Range(1, 65536));
    // The range includes both ends: one second up to 86400 seconds, which is one day. Zero is
    // refused.
    serve->add_option("--session-expiry", config.sessionExpirySeconds, "Seconds of silence that end a session")
        ->capture_default_str()
        ->check(CLI::Range(1, 86400));

    // add-user and ban share name and databasePath. That works because one run parses just one
    // subcommand.
    std::string databasePath;
    std::string name;
    std::string password;
    CLI::App* addUser =
        app.add_subcommand("add-user",
                           "Create an account. PASSWORD \"-\" reads QUORVANE_PASSWORD; a password given as an "
                           "argument stays in the shell history");
    addUser->add_option("NAME", name)->required();
    addUser->add_option("PASSWORD", password)->required();
    addUser->add_option("--db", databasePath)->required();

    CLI::App* ban = app.add_subcommand("ban", "Ban an account and end its sessions");
    ban->add_option("NAME", name)->required();
    ban->add_option("--db", databasePath)->required();

    // Returns from main on --help and on bad arguments, so the code below sees only a complete
    // command line.
    CLI11_PARSE(app, argc, argv);
    if (serve->parsed()) return Serve(std::move(config));
    if (addUser->parsed()) return AddUser(databasePath, name, std::move(password));
    // Neither serve nor add-user was parsed, so the one required subcommand must be ban.
    return Ban(databasePath, name);
}
