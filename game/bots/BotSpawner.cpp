/*
 * Builds a bot from the normal player template and takes it down again. Spawn creates the object,
 * gives it a name and match data, adds the ServerBot that steers it, then registers it under a
 * fresh bot connection. Despawn removes the object first and the connection second. The world
 * pointer and the id counter are shared by these calls, so the spawner has to be obtained through
 * Of.
 */
#include "game/bots/BotSpawner.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"

#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkManager.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/bots/BotConnection.hpp"
#include "game/bots/ServerBot.hpp"
#include "game/cosmetics/Cosmetics.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/Match.hpp"
#include "game/player/PlayerAccount.hpp"

#include <algorithm>

namespace game {
namespace {

constexpr const char* Tag = "bots";

// Without a manager the name is empty, which Spawn treats like an unknown template.
std::string PlayerTemplateOf(const engine::World& world) {
    const auto* manager = world.FindFirst<net::NetworkManager>(true);
    return manager ? manager->playerTemplate : std::string();
}

}  // namespace

BotSpawner& BotSpawner::Of(engine::World& world) {
    BotSpawner& spawner = world.Service<BotSpawner>();
    // The other methods use this pointer without a check.
    spawner.world = &world;
    return spawner;
}

LobbyPlayer* BotSpawner::Spawn(engine::Vec3 pos, const Match& match, std::vector<std::string>* usedNames) {
    const std::string playerTemplate = PlayerTemplateOf(*world);
    engine::Object* object = playerTemplate.empty() || !world->HasTemplate(playerTemplate)
                                 ? nullptr
                                 : world->Instantiate(playerTemplate, pos);
    auto* bot = object ? object->Get<LobbyPlayer>() : nullptr;
    if (!bot) {
        // A template without a LobbyPlayer would otherwise leave a stray object in the world. No
        // name has been drawn yet, so a failed spawn uses none up.
        if (object) world->Destroy(*object);
        engine::log::Error(Tag, "[Bots] Kein Player-Prefab im NetworkManager.");
        return nullptr;
    }
    const std::string name = PickName(usedNames);
    if (usedNames) usedNames->push_back(name);

    // The identity is filled in before AddPlayerForConnection, so the server registers a player
    // that is already complete.
    bot->isBot = true;
    bot->currentMatchId = match.matchId;
    bot->SelectedMode = match.mode;
    bot->appearance =
        static_cast<std::uint8_t>(world->random.RangeExclusive(0, Cosmetics::CountOf(Cosmetics::Kind::Look)));
    if (auto* account = object->Get<PlayerAccount>()) {
        account->userId = 0;
        // The prefix appears only here; usedNames holds the bare name that PickName compares.
        account->playerName = "[BOT] " + name;
        account->wonMatches = 0;
        account->gold = 0;
    }
    object->SetName("Bot " + name);
    object->Add<ServerBot>();

    net::NetworkServer& server = net::NetworkContext::Of(*world).Server();
    // The first bot gets -1000, the next -1001. Despawn relies on the sign to recognise bot
    // connections.
    net::NetworkConnection& connection = BotConnection::Open(server, nextConnectionId--);
    server.AddPlayerForConnection(connection, *object);
    engine::log::Info(Tag, "[Bots] {0} für Match {1} erzeugt.", name, match.matchId);
    return bot;
}

// With no list, the first draw is taken. Once all 16 names are in use every attempt fails, and the
// result looks like "Moss17".
std::string BotSpawner::PickName(const std::vector<std::string>* used) {
    const auto draw = [this] { return std::string(Names[world->random.RangeExclusive(0, Names.size())]); };
    for (int attempt = 0; attempt < NameDraws; ++attempt) {
        std::string name = draw();
        if (!used || std::find(used->begin(), used->end(), name) == used->end()) return name;
    }
    return draw() + std::to_string(world->random.RangeInclusive(2, 98));
}

void BotSpawner::Despawn(LobbyPlayer* bot) {
    if (!bot || !bot->isBot.Get()) return;
    net::NetworkServer& server = net::NetworkContext::Of(*world).Server();
    const net::NetworkConnection* connection = bot->ConnectionToClient();
    // Read before Destroy, because the connection is reached through the bot. Zero stands for no
    // connection and skips Close.
    const int connectionId = connection ? connection->ConnectionId() : 0;
    server.Destroy(bot->GetObject());
    if (connectionId < 0) BotConnection::Close(server, connectionId);
}

}  // namespace game
