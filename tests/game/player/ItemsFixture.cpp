/*
 * Puts a backend, a proxy in front of it and a game with a server and clients together, so tests
 * can change stored items and watch them arrive in play. The game reaches the backend through the
 * proxy, while logins and the direct reads and writes of stored data bypass it, so an endpoint
 * broken in the proxy does not disturb them. An account has to exist before items are stored for
 * it or a client connects with it. Player lookups return null until the player is there, so the
 * waiting methods step the game and ask again.
 */
#include "tests/game/player/ItemsFixture.hpp"

#include "engine/core/Object.hpp"
#include "engine/web/WebClient.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"

#include "game/player/NetworkEquipment.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/ui/UIMessage.hpp"

#include <cstdlib>

namespace testsupport {
namespace {

// Shared by all accounts made here, so Relogin can log in again without the password being kept in
// TestAccount.
constexpr const char* Password = "correct horse battery";

std::vector<std::pair<std::string, std::string>> Credentials(const TestAccount& account) {
    return {{"Authorization", "Bearer " + account.token}, {"X-Session-Id", account.sessionId}};
}

}  // namespace

// The proxy is built from the backend's address, so backend must stay declared before it. The key
// is in the environment before the game is created and its server started; the last argument of
// setenv overwrites a value that is already set.
ItemsFixture::ItemsFixture(int clientCount, std::function<void(engine::World&)> setup, test::BackendFixtureDef backendDef)
    : backend(std::move(backendDef)), proxy(backend.BaseUrl()) {
    ::setenv("QUORVANE_SERVER_KEY", backend.ServerKey().c_str(), 1);
    game = std::make_unique<GameFixture>(
        GameFixtureDef{.clientCount = clientCount,
                       .backendUrl = proxy.BaseUrl(),
                       .setup = [setup = std::move(setup)](engine::World& world, const game::GameOptions&) {
                           // The default setup is an empty std::function, and calling that would
                           // throw.
                           if (setup) setup(world);
                       }});
    game->StartServer();
}

ItemsFixture::~ItemsFixture() {
    // Ends the game while the key is still set and while the proxy and backend it talks to are
    // alive; those members are destroyed only after this body.
    game.reset();
    ::unsetenv("QUORVANE_SERVER_KEY");
}

TestAccount ItemsFixture::CreateAccount(const std::string& name) {
    TestAccount account;
    account.name = name;
    backend.CreateUser(name, Password);
    // The login result is not passed on: after a refused login the returned account has userId 0
    // and an empty token.
    Relogin(account);
    return account;
}

bool ItemsFixture::Relogin(TestAccount& account) {
    const auto login = LoginToBackend(backend.BaseUrl(), account.name, Password);
    // A refused login leaves the account as it was, with its former token and session id.
    if (!login) return false;
    account.userId = login->userId;
    account.token = login->token;
    account.sessionId = login->sessionId;
    return true;
}

// Sends the player's own credentials together with the server key, and blocks for up to the ten
// second timeout. The JSON goes out as given, so a test can store items the catalogue does not
// know.
bool ItemsFixture::StoreBag(const TestAccount& account, const std::string& json) {
    auto headers = Credentials(account);
    headers.emplace_back("X-Server-Key", backend.ServerKey());
    engine::web::WebClient web;
    return web
        .SendBlocking({.method = engine::web::WebMethod::PostJson,
                       .url = backend.BaseUrl() + "/inv/save",
                       .headers = headers,
                       .body = json,
                       .timeoutSeconds = 10})
        ->IsSuccess();
}

bool ItemsFixture::StoreEquipment(const TestAccount& account, const std::string& json) {
    auto headers = Credentials(account);
    headers.emplace_back("X-Server-Key", backend.ServerKey());
    engine::web::WebClient web;
    return web
        .SendBlocking({.method = engine::web::WebMethod::PostJson,
                       .url = backend.BaseUrl() + "/equipment/save",
                       .headers = headers,
                       .body = json,
                       .timeoutSeconds = 10})
        ->IsSuccess();
}

// Returns the body without looking at the status, so the text of an error answer comes back in the
// same way as a bag.
std::string ItemsFixture::StoredBag(const TestAccount& account) {
    engine::web::WebClient web;
    return web
        .SendBlocking({.method = engine::web::WebMethod::Get,
                       .url = backend.BaseUrl() + "/inv",
                       .headers = Credentials(account),
                       .body = {},
                       .timeoutSeconds = 10})
        ->Body();
}

std::string ItemsFixture::StoredEquipment(const TestAccount& account) {
    engine::web::WebClient web;
    return web
        .SendBlocking({.method = engine::web::WebMethod::Get,
                       .url = backend.BaseUrl() + "/equipment",
                       .headers = Credentials(account),
                       .body = {},
                       .timeoutSeconds = 10})
        ->Body();
}

// Gives up at once if the client cannot start. Otherwise it steps until the server has a player
// with this user id and the client has its local player, since the two can appear in different
// frames.
bool ItemsFixture::Connect(std::size_t client, const TestAccount& account) {
    if (!game->StartClient(client, account.token, account.sessionId)) return false;
    return StepUntil([&] {
        auto* player = ServerPlayer(account.userId);
        return player && ClientPlayer(client);
    });
}

bool ItemsFixture::ConnectAndLoad(std::size_t client, const TestAccount& account) {
    if (!Connect(client, account)) return false;
    return StepUntil([&] {
        // Looked up again on each check, because the components may not exist yet when the wait
        // begins. The null tests come first in the condition and guard the calls after them.
        auto* bag = ServerBag(account.userId);
        auto* equipment = ServerEquipment(account.userId);
        auto* clientBag = ClientBag(client);
        return bag && equipment && clientBag && bag->IsLoadedFromBackend() && equipment->IsLoadedFromBackend() &&
               clientBag->IsInventoryReady();
    });
}

game::UIMessage& ItemsFixture::AddToastLine(std::size_t client) {
    engine::Object& line = game->Client(client).CreateObject("Toast");
    return line.Add<game::UIMessage>();
}

engine::Object* ItemsFixture::ServerPlayer(std::int32_t userId) {
    for (auto* account : game->Server().FindAll<game::PlayerAccount>()) {
        // An object already marked destroyed is passed over, so a player on its way out is not
        // returned in place of a live one with the same user id.
        if (account->userId.Get() == userId && !account->GetObject().IsDestroyed()) return &account->GetObject();
    }
    return nullptr;
}

engine::Object* ItemsFixture::ClientPlayer(std::size_t client) {
    net::NetworkContext& network = net::NetworkContext::Of(game->Client(client));
    // The client side is asked for its local player only while it is active.
    if (!network.IsClientActive()) return nullptr;
    net::NetworkIdentity* local = network.Client().LocalPlayer();
    return local ? &local->GetObject() : nullptr;
}

// Finds the copy of a player that this client sees, its own or another's. It matches on the user
// id held in the client's world, so it returns null until that value has arrived there.
engine::Object* ItemsFixture::ClientViewOf(std::size_t client, std::int32_t userId) {
    for (auto* account : game->Client(client).FindAll<game::PlayerAccount>()) {
        if (account->userId.Get() == userId) return &account->GetObject();
    }
    return nullptr;
}

game::PlayerInventory* ItemsFixture::ServerBag(std::int32_t userId) {
    engine::Object* player = ServerPlayer(userId);
    return player ? player->Get<game::PlayerInventory>() : nullptr;
}

game::NetworkEquipment* ItemsFixture::ServerEquipment(std::int32_t userId) {
    engine::Object* player = ServerPlayer(userId);
    return player ? player->Get<game::NetworkEquipment>() : nullptr;
}

game::PlayerInventory* ItemsFixture::ClientBag(std::size_t client) {
    engine::Object* player = ClientPlayer(client);
    return player ? player->Get<game::PlayerInventory>() : nullptr;
}

}  // namespace testsupport
