/*
 * Wraps the manager's transport in an encrypting one and supplies what that needs: the key pair on
 * a headless server, and a check of the server's key for clients. Wrap runs while the manager
 * wakes, and the check it installs is called later with the fingerprint of the server's key. Both
 * sides use the expected fingerprint from the World's NetworkSettings: the server to log whether
 * its key matches, the client to accept or refuse.
 */
#include "game/network/GameEncryption.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"

#include "net/core/NetworkManager.hpp"
#include "net/crypto/EncryptedTransport.hpp"
#include "net/crypto/ServerKeyFile.hpp"

#include "game/network/NetworkSettings.hpp"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace game {
namespace {

constexpr const char* Tag = "encryption";

// The headless server's key pair; none when the file is missing or unreadable (the transport
// then makes an ephemeral one).
std::optional<net::ServerKeyPair> LoadServerKeys(engine::World& world) {
    const std::string path = GameEncryption::KeyPath(world);
    std::error_code error;
    // The overload with an error code does not throw; a path that cannot be examined counts as
    // missing.
    if (!std::filesystem::exists(path, error)) {
        engine::log::Error(Tag, "[Encryption] Server-Schlüssel fehlt ({}) – Apps können sich NICHT verbinden!", path);
        return std::nullopt;
    }
    engine::Result<net::ServerKeyPair> keys = net::LoadServerKeyFile(path);
    if (!keys) {
        engine::log::Error(Tag, "[Encryption] Server-Schlüssel {} unlesbar: {} – Apps können sich NICHT verbinden!",
                           path, keys.error());
        return std::nullopt;
    }
    const std::string fingerprint = net::Fingerprint(keys->publicKey);
    // The comparison only decides what is logged. A pair with another fingerprint is still used,
    // but clients expecting the configured one refuse it unless they connect to a local address.
    if (fingerprint == NetworkSettings::Of(world).serverKeyFingerprint) {
        engine::log::Info(Tag, "[Encryption] Server-Schlüssel geladen ({}), Fingerabdruck {}", path, fingerprint);
    } else {
        engine::log::Warn(Tag, "[Encryption] Server-Schlüssel geladen ({}), Fingerabdruck {} – passt NICHT zur App!",
                          path, fingerprint);
    }
    return *keys;
}

}  // namespace

std::string GameEncryption::KeyPath(engine::World& world) {
    // An empty path counts as not given, for the flag as well as the variable: with the flag ""
    // and the variable "keys.json" the result is "keys.json".
    if (const auto& flagged = NetworkSettings::Of(world).keyFilePath; flagged && !flagged->empty()) return *flagged;
    const char* fromEnvironment = std::getenv(KeyPathVariable);
    if (fromEnvironment && *fromEnvironment) return fromEnvironment;
    return std::string(DefaultKeyPath);
}

bool GameEncryption::IsLocal(std::string_view address) {
    return address == "localhost" || address == "127.0.0.1" || address == "::1";
}

bool GameEncryption::ValidateServerKey(engine::World& world, std::string_view fingerprint) {
    const net::NetworkManager* manager = world.FindFirst<net::NetworkManager>(true);
    // Without a manager the address is empty, which is not local, so the fingerprint alone
    // decides.
    const std::string address = manager ? manager->networkAddress : std::string();
    if (IsLocal(address)) return true;
    if (fingerprint == NetworkSettings::Of(world).serverKeyFingerprint) return true;
    engine::log::Error(Tag, "[Encryption] Unbekannter Server-Schlüssel ({}) – Verbindung abgelehnt.", fingerprint);
    return false;
}

void GameEncryption::Wrap(net::NetworkManager* manager) {
    if (!manager || !manager->GetTransport()) return;
    // A second wrapper would encrypt the traffic twice.
    if (dynamic_cast<net::EncryptedTransport*>(manager->GetTransport())) return;
    engine::World& world = manager->GetWorld();
    std::optional<net::ServerKeyPair> keys;
    // Outside batch mode no key file is read and the transport receives no pair.
    if (world.app.isBatchMode) keys = LoadServerKeys(world);
    // The factory borrows the local key pair by reference and moves it out, so it must run before
    // Wrap returns, and only once. The key check keeps a reference to the World, which therefore
    // has to outlive the transport.
    manager->WrapTransport([&world, &keys](std::unique_ptr<net::Transport> inner) {
        return std::make_unique<net::EncryptedTransport>(net::EncryptedTransportDef{
            .inner = std::move(inner),
            .serverKeys = std::move(keys),
            .validateServerKey = [&world](std::span<const std::byte>, std::string_view fingerprint) {
                return ValidateServerKey(world, fingerprint);
            }});
    });
    engine::log::Info(Tag, "[Encryption] Verbindung zum Spielserver wird verschlüsselt.");
}

}  // namespace game
