/*
 * Sets up a backend, a proxy in front of it and a game with one client, and offers helpers for
 * preparing an account and looking at it from each side. The game talks to the backend through the
 * proxy, while the helpers here go to the backend directly. CreateAccount has to come before
 * ConnectAndLoad, because it stores the login that the client, the requests and the player lookup
 * all use. The lookups return null until the player exists on the side they ask.
 */
#include "tests/game/cosmetics/CosmeticsFixture.hpp"

#include "engine/core/Object.hpp"
#include "engine/json/Json.hpp"
#include "engine/web/WebClient.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"

#include "game/dto/ChangeGoldRequest.hpp"
#include "game/dto/MeResponse.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/ui/UIMessage.hpp"

#include <cstdlib>
#include <string>

namespace testsupport {
namespace {

constexpr const char* Password = "correct horse battery";

// The client's preferences go to a folder of their own, never to the user's.
std::filesystem::path UseTemporaryDataFolder() {
    // mkdtemp writes the final name over the six X characters, so the string must be one that can
    // be changed.
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-cosmetics-XXXXXX").string();
    const char* made = ::mkdtemp(pattern.data());
    const std::filesystem::path folder = made ? std::filesystem::path(made) : std::filesystem::temp_directory_path();
    ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
    // Returned so that the fixture can delete the folder at the end.
    return folder;
}

test::BackendFixtureDef CatalogueBackend() {
    // Prices come from the game's own item file. Without the variable, the path is taken from the
    // working directory.
    const char* sources = std::getenv("QUORVANE_SOURCE_DIR");
    const std::filesystem::path root = sources ? sources : ".";
    test::BackendFixtureDef def;
    def.cosmeticPricesFile = (root / "assets" / "Items" / "items.json").string();
    return def;
}

}  // namespace

CosmeticsFixture::CosmeticsFixture()
    : dataFolder(UseTemporaryDataFolder()),
      backend(CatalogueBackend()),
      proxy(backend.BaseUrl()) {
    ::setenv("QUORVANE_SERVER_KEY", backend.ServerKey().c_str(), 1);
    // The server key is already in the environment at this point, before the server starts.
    game = std::make_unique<GameFixture>(GameFixtureDef{.clientCount = 1, .backendUrl = proxy.BaseUrl()});
    game->StartServer();
}

CosmeticsFixture::~CosmeticsFixture() {
    // The game goes first, while the proxy, the backend and the data folder it uses are still
    // there.
    game.reset();
    ::unsetenv("QUORVANE_SERVER_KEY");
    ::unsetenv("XDG_DATA_HOME");
    // With an error code the removal reports a failure instead of throwing, which matters inside a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dataFolder, ignored);
}

// Creates the user, logs in and fills bag and balance. Returns false as soon as the login or one
// of the requests fails.
bool CosmeticsFixture::CreateAccount(const std::string& name, const std::string& bagJson, int gold) {
    backend.CreateUser(name, Password);
    const auto login = LoginToBackend(backend.BaseUrl(), name, Password);
    if (!login) return false;
    // Must be stored before the requests below, which send the token and the session in their
    // headers.
    userId = login->userId;
    token = login->token;
    sessionId = login->sessionId;
    const std::string goldBody = engine::json::ToJson(game::dto::ChangeGoldRequest{.userId = userId, .amount = gold});
    // The bag is saved first, and a failure there skips the gold. With an amount of 0 or less no
    // gold request is made and the bag alone decides the result.
    return StoreBag(bagJson) && (gold <= 0 || PostWithServerKey("/stats/change-gold", goldBody));
}

bool CosmeticsFixture::StoreBag(const std::string& bagJson) { return PostWithServerKey("/inv/save", bagJson); }

// Blocks until the reply is there or ten seconds have passed, without stepping the game. The
// server key goes along with the player's own login.
bool CosmeticsFixture::PostWithServerKey(const std::string& path, const std::string& json) {
    engine::web::WebClient web;
    return web
        .SendBlocking({.method = engine::web::WebMethod::PostJson,
                       .url = backend.BaseUrl() + path,
                       .headers = {{"Authorization", "Bearer " + token},
                                   {"X-Session-Id", sessionId},
                                   {"X-Server-Key", backend.ServerKey()}},
                       .body = json,
                       .timeoutSeconds = 10})
        ->IsSuccess();
}

bool CosmeticsFixture::ConnectAndLoad() {
    // If the client does not start, there is nothing to wait for.
    if (!game->StartClient(0, token, sessionId)) return false;
    // Waits for both sides: the server must have the bag from the backend, and the client must
    // have its own player.
    return StepUntil([&] {
        game::PlayerInventory* bag = ServerBag();
        return bag && bag->IsLoadedFromBackend() && ClientRecord();
    });
}

game::LobbyPlayer* CosmeticsFixture::ServerRecord() {
    // Finds the player by the account's user id, so it returns null before login is complete.
    for (auto* account : game->Server().FindAll<game::PlayerAccount>()) {
        // An object marked as destroyed can still be found, for example just after a disconnect,
        // and is passed over.
        if (account->userId.Get() == userId && !account->GetObject().IsDestroyed())
            return account->GetObject().Get<game::LobbyPlayer>();
    }
    return nullptr;
}

game::LobbyPlayer* CosmeticsFixture::ClientRecord() {
    net::NetworkContext& network = net::NetworkContext::Of(game->Client(0));
    // The local player is asked for only while the client is active.
    if (!network.IsClientActive()) return nullptr;
    net::NetworkIdentity* local = network.Client().LocalPlayer();
    return local ? local->GetObject().Get<game::LobbyPlayer>() : nullptr;
}

game::PlayerInventory* CosmeticsFixture::ServerBag() {
    // The bag sits on the same object as the record, so without a record there is none.
    game::LobbyPlayer* record = ServerRecord();
    return record ? record->GetObject().Get<game::PlayerInventory>() : nullptr;
}

// Reads the balance stored in the backend, independent of what the game currently shows. Only the
// player's own login is sent, without the server key.
int CosmeticsFixture::BackendGold() {
    engine::web::WebClient web;
    const auto reply = web.SendBlocking({.method = engine::web::WebMethod::Get,
                                         .url = backend.BaseUrl() + "/stats/me",
                                         .headers = {{"Authorization", "Bearer " + token}, {"X-Session-Id", sessionId}},
                                         .body = {},
                                         .timeoutSeconds = 10});
    return engine::json::FromJson<game::dto::MeResponse>(reply->Body()).record.gold;
}

game::UIMessage& CosmeticsFixture::AddToastLine() {
    // The line belongs to the client's world and lives as long as that world keeps the object.
    return game->Client(0).CreateObject("Toast").Add<game::UIMessage>();
}

}  // namespace testsupport
