// quorvane-keygen --out FILE [--force]: writes a server key file (mode 0600) and prints the
// fingerprint of its public key, which clients check.

#include "engine/log/Log.hpp"
#include "net/crypto/ServerKeyFile.hpp"

#include <CLI/CLI.hpp>
#include <fmt/core.h>

int main(int argc, char** argv) {
    CLI::App app{"Writes a server key pair for the encrypted game link."};
    std::string out;
    bool isForced = false;
    app.add_option("--out", out, "key file to write")->required();
    app.add_flag("--force", isForced, "replace an existing file");
    CLI11_PARSE(app, argc, argv);

    const auto keys = net::ServerKeyPair::Generate();
    const auto written = net::WriteServerKeyFile(out, keys, isForced);
    if (!written) {
        engine::log::Error("keygen", "could not write key file path={}: {}", out, written.error());
        return 1;
    }
    fmt::print("{}\n", net::Fingerprint(keys.publicKey));
    return 0;
}
