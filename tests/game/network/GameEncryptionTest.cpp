/*
 * Checks how the game sets up encryption for its server connection: which addresses count as
 * local, what a headless server reports about its key file, and when a client accepts a server's
 * key. Most tests bootstrap a World with chosen options, start the lobby scene and read the
 * captured log, whose messages are in German. The last one runs a whole server and client and
 * makes sure a refused key ends the connection before the login token goes out.
 */
#include "engine/core/Object.hpp"
#include "engine/log/Log.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkServer.hpp"
#include "net/crypto/EncryptedTransport.hpp"
#include "net/crypto/ServerKeyFile.hpp"
#include "net/transport/MemoryNetwork.hpp"
#include "net/transport/MemoryTransport.hpp"

#include "game/network/ClientSession.hpp"
#include "game/network/CustomNetworkManager.hpp"
#include "game/network/GameEncryption.hpp"
#include "game/scenes/Bootstrap.hpp"
#include "game/scenes/LobbySceneBuilder.hpp"

#include "tests/support/GameFixture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

// A folder for one test, deleted with everything in it when the object goes out of scope. The
// process id keeps parallel test runs apart, the counter several folders within one run.
class TempFolder {
public:
    TempFolder() {
        path = std::filesystem::temp_directory_path() /
               ("qv-encryption-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path);
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    std::filesystem::path path;

private:
    static inline int counter = 0;
};

/// A headless server World of the game on a memory network, started with the given key file.
struct HeadlessServer {
    HeadlessServer(const std::string& keyFile, std::optional<std::string> fingerprint = std::nullopt) {
        // Both flags must be set before Bootstrap and Start, because the key file is looked for
        // only in batch mode.
        world.app.isBatchMode = true;
        world.app.isNoGraphics = true;
        game::GameOptions options;
        options.keyFilePath = keyFile;
        options.serverKeyFingerprint = std::move(fingerprint);
        // The factory captures this, so a HeadlessServer must stay where it was built and not be
        // copied or moved.
        options.makeTransport = [this] { return std::make_unique<net::MemoryTransport>(network); };
        game::Bootstrap(world, options);
        world.Start(game::LobbySceneBuilder::SceneName);
        world.Step(0.02);
    }
    // Declared before the world and therefore destroyed after it, so the network outlives the
    // transports that were built on it.
    net::MemoryNetwork network;
    engine::World world;
};

TEST(GameEncryption, IsLocalIsExactAndCaseSensitive) {
    for (const char* local : {"localhost", "127.0.0.1", "::1"})
        EXPECT_TRUE(game::GameEncryption::IsLocal(local)) << local;
    // Near misses: other letter case, another loopback address and a leading space. Nothing is
    // trimmed or normalised, so a local server must be named in exactly one of the three forms
    // above.
    for (const char* remote : {"LOCALHOST", "Localhost", "127.0.0.2", " 127.0.0.1", "", "::2", "example.org"}) {
        EXPECT_FALSE(game::GameEncryption::IsLocal(remote)) << remote;
    }
}

TEST(GameEncryption, HeadlessServerReportsMissingUnreadableForeignAndMatchingKeyFiles) {
    TempFolder folder;
    const std::string missing = (folder.path / "none.json").string();
    const std::string garbage = (folder.path / "garbage.json").string();
    // Broken JSON: the closing brace is missing. The stream is a temporary, so the file is written
    // and closed at the end of this statement, before a server reads it.
    std::ofstream(garbage) << "{\"version\": 1, \"publicKey\": 42";
    const std::string good = (folder.path / "server-keys.json").string();
    const net::ServerKeyPair keys = net::ServerKeyPair::Generate();
    ASSERT_TRUE(net::WriteServerKeyFile(good, keys, false));
    const std::string fingerprint = net::Fingerprint(keys.publicKey);
    {
        // The capture has to exist before the server, whose constructor already writes the
        // messages. Each block has its own, so no line carries over from the case before.
        engine::log::CaptureSink log;
        HeadlessServer server(missing);
        EXPECT_TRUE(log.Contains(engine::log::Level::Error, "[Encryption] Server-Schlüssel fehlt (" + missing +
                                                                ") – Apps können sich NICHT verbinden!"));
        EXPECT_TRUE(log.Contains("[Encryption] Verbindung zum Spielserver wird verschlüsselt."));
        // A missing key file is reported as an error but does not stop the server from starting.
        EXPECT_TRUE(server.world.FindFirst<game::CustomNetworkManager>()->Server().IsActive());
    }
    {
        engine::log::CaptureSink log;
        HeadlessServer server(garbage);
        EXPECT_TRUE(
            log.Contains(engine::log::Level::Error, "[Encryption] Server-Schlüssel " + garbage + " unlesbar: "));
        EXPECT_TRUE(log.Contains(" – Apps können sich NICHT verbinden!"));
        EXPECT_TRUE(server.world.FindFirst<game::CustomNetworkManager>()->Server().IsActive());
    }
    {
        engine::log::CaptureSink log;
        // The key file is fine, but the fingerprint in the options belongs to another key. The
        // server notes the mismatch and still uses the key from the file, as the transport's
        // fingerprint shows.
        HeadlessServer server(good, std::string(64, '0'));
        EXPECT_TRUE(log.Contains("[Encryption] Server-Schlüssel geladen (" + good + "), Fingerabdruck " + fingerprint +
                                 " – passt NICHT zur App!"));
        auto* transport = dynamic_cast<net::EncryptedTransport*>(
            server.world.FindFirst<game::CustomNetworkManager>()->GetTransport());
        ASSERT_NE(transport, nullptr);
        EXPECT_EQ(transport->ServerFingerprint(), fingerprint);
    }
    {
        engine::log::CaptureSink log;
        HeadlessServer server(good, fingerprint);
        const std::string line = "[Encryption] Server-Schlüssel geladen (" + good + "), Fingerabdruck " + fingerprint;
        EXPECT_TRUE(log.Contains(line));
        // With the matching fingerprint the same line appears without the mismatch note.
        EXPECT_FALSE(log.Contains("passt NICHT"));
    }
}

TEST(GameEncryption, OutsideBatchModeNoKeyFileIsLookedFor) {
    engine::log::CaptureSink log;
    engine::World world;
    game::GameOptions options;
    // A path that does not exist: had the game looked for it, the log would hold the error about a
    // missing key.
    options.keyFilePath = "/nonexistent/keys.json";
    game::Bootstrap(world, options);
    world.Start(game::LobbySceneBuilder::SceneName);
    EXPECT_FALSE(log.Contains("Server-Schlüssel"));
    EXPECT_TRUE(log.Contains("[Encryption] Verbindung zum Spielserver wird verschlüsselt."));
}

TEST(GameEncryption, WrappingAnEncryptingTransportAgainChangesNothing) {
    engine::World world;
    game::Bootstrap(world, {});
    world.Start(game::LobbySceneBuilder::SceneName);
    auto* manager = world.FindFirst<game::CustomNetworkManager>();
    net::Transport* before = manager->GetTransport();
    // Starting the scene has already wrapped the transport and logged it, so capturing begins
    // afterwards. A second wrap would then show up as a new pointer or a new line.
    engine::log::CaptureSink log;
    game::GameEncryption::Wrap(manager);
    EXPECT_EQ(manager->GetTransport(), before);
    EXPECT_FALSE(log.Contains("[Encryption]"));
    // A null manager has to be tolerated; the call passes simply by returning.
    game::GameEncryption::Wrap(nullptr);
}

TEST(GameEncryption, RemoteServerIsAcceptedOnlyWithTheBuiltInFingerprint) {
    const std::string expected(64, 'a');
    const std::string other(64, 'b');
    engine::World world;
    game::GameOptions options;
    options.serverKeyFingerprint = expected;
    game::Bootstrap(world, options);
    world.Start(game::LobbySceneBuilder::SceneName);
    // Validation goes by the address the manager is set to connect to, so the test switches
    // between remote and local by changing this field alone.
    world.FindFirst<game::CustomNetworkManager>()->networkAddress = "203.0.113.5";
    engine::log::CaptureSink log;
    EXPECT_TRUE(game::GameEncryption::ValidateServerKey(world, expected));
    // An accepted key leaves no log line; only the refusal below reports the fingerprint it saw.
    EXPECT_FALSE(log.Contains("[Encryption]"));
    EXPECT_FALSE(game::GameEncryption::ValidateServerKey(world, other));
    EXPECT_TRUE(log.Contains(engine::log::Level::Error,
                             "[Encryption] Unbekannter Server-Schlüssel (" + other + ") – Verbindung abgelehnt."));
    world.FindFirst<game::CustomNetworkManager>()->networkAddress = "localhost";
    // The fingerprint refused a moment ago is accepted for a local address, so a developer's own
    // server needs no matching key.
    EXPECT_TRUE(game::GameEncryption::ValidateServerKey(world, other));
}

TEST(GameEncryption, ClientRefusesARemoteServerWithAnotherKeyAndNeverSendsItsToken) {
    testsupport::GameFixture fixture({.clientCount = 1, .backendUrl = "http://127.0.0.1:1"});
    ASSERT_TRUE(fixture.StartServer());
    // The session must hold a token before the client starts; with nothing to send, the check that
    // it was not sent would prove nothing.
    game::ClientSession::Of(fixture.Client(0)) = {std::string("secret-token"), std::string("sid")};
    engine::log::CaptureSink log;
    // A remote address, so the local exception does not apply and the server's key is really
    // compared.
    ASSERT_TRUE(fixture.ClientManager(0).StartClient("198.51.100.7"));
    fixture.StepUntil([&] { return log.Contains("[Encryption] Unbekannter Server-Schlüssel"); }, 100);
    // Ten more steps after the refusal, so a token sent late would still show up in the log.
    fixture.Step(10);
    EXPECT_TRUE(log.Contains("[Encryption] Unbekannter Server-Schlüssel ("));
    EXPECT_FALSE(log.Contains("Sending JWT Token"));
    EXPECT_FALSE(fixture.ClientManager(0).Client().IsConnected());
}

}  // namespace
