#pragma once

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/json/Json.hpp"
#include "engine/ui/Text.hpp"
#include "engine/web/WebClient.hpp"

#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/bots/BotSpawner.hpp"
#include "game/chat/LocalPlayerChat.hpp"
#include "game/combat/Health.hpp"
#include "game/dto/MeResponse.hpp"
#include "game/lobby/LobbyManager.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/GameManager.hpp"
#include "game/match/Match.hpp"
#include "game/match/MatchManager.hpp"
#include "game/match/MatchmakingManager.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerTemplate.hpp"
#include "game/ui/UIChat.hpp"
#include "game/ui/UIManager.hpp"
#include "game/ui/UIMessage.hpp"

#include "tests/game/lobby/screens/ScreenSupport.hpp"
#include "tests/game/player/ItemsFixture.hpp"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace matchtest {

/// A match server in the game's own scene: the arena registry over `arenaCount` arenas 200 units
/// apart and the match manager on the server World (the scene has the matchmaker), and `humans` players logged in
/// at the real backend, each on its own client World with a toast line.
class MatchGame {
public:
    static constexpr float ArenaSpacing = 200.0f;

    /// `withScreens`: the clients draw their screens offscreen, so the chat overlay shows lines.
    explicit MatchGame(int humans, int arenaCount = 3, bool withScreens = false)
        : fixture(humans, [arenaCount, withScreens](engine::World& world) {
              AddMatchServer(world, arenaCount);
              if (withScreens && !world.app.IsHeadless()) screentest::OpenScreen(world, 1);
          }) {
        for (int i = 0; i < humans; ++i) {
            accounts.push_back(fixture.CreateAccount("player" + std::to_string(i)));
            isConnected = isConnected && fixture.Connect(Index(i), accounts.back());
            fixture.AddToastLine(Index(i));
        }
        isConnected = isConnected && fixture.StepUntil([&] {
            for (int i = 0; i < humans; ++i) {
                if (!fixture.ClientPlayer(Index(i))) return false;
            }
            return true;
        });
    }

    /// `arenaCount` 0 keeps the scene's own arenas, with their zones, maps and chests.
    static void AddMatchServer(engine::World& world, int arenaCount) {
        if (arenaCount == 0) return;
        world.AddStartupHook(engine::StartupStage::AfterFirstScene, [arenaCount](engine::World& target) {
            if (!target.app.IsHeadless()) return;
            std::vector<engine::Handle<engine::Object>> arenas;
            for (int i = 0; i < arenaCount; ++i) {
                engine::Object& arena = target.CreateObject("Arena" + std::to_string(i));
                arena.SetPosition({ArenaSpacing * static_cast<float>(i + 1), 0.0f, 0.0f});
                arena.SetActive(false);
                arenas.emplace_back(&arena);
            }
            // The scene holds the match server's registry and manager; the tests give it arenas of their own.
            game::GameManager::Instance(target)->matchAreas = arenas;
        });
    }

    [[nodiscard]] engine::World& ServerWorld() { return fixture.game->Server(); }
    [[nodiscard]] engine::World& ClientWorld(int i) { return fixture.game->Client(Index(i)); }
    [[nodiscard]] game::GameManager& Games() { return *game::GameManager::Instance(ServerWorld()); }
    [[nodiscard]] game::MatchManager& Matches() { return *game::MatchManager::Instance(ServerWorld()); }
    [[nodiscard]] game::MatchmakingManager& Matchmaker() { return *game::MatchmakingManager::Instance(ServerWorld()); }
    [[nodiscard]] game::LobbyManager& Lobby() { return *game::LobbyManager::Instance(ServerWorld()); }
    [[nodiscard]] net::NetworkServer& NetServer() { return net::NetworkContext::Of(ServerWorld()).Server(); }
    [[nodiscard]] game::BotSpawner& Bots() { return game::BotSpawner::Of(ServerWorld()); }

    /// Human i's record on the server.
    [[nodiscard]] game::LobbyPlayer& Record(int i) {
        return *fixture.ServerPlayer(accounts[Index(i)].userId)->Get<game::LobbyPlayer>();
    }
    /// Human i's own record on its client.
    [[nodiscard]] game::LobbyPlayer& Own(int i) { return *fixture.ClientPlayer(Index(i))->Get<game::LobbyPlayer>(); }
    [[nodiscard]] game::UIMessage& Toast(int i) { return *game::UIMessage::Instance(ClientWorld(i)); }

    /// A lobby player made on the server alone from the player template, owned by a connection
    /// that drops what is sent to it: for rules that only read the server's records.
    game::LobbyPlayer& AddLobbyPlayer(const std::string& name) {
        engine::Object* object = ServerWorld().Instantiate(game::PlayerTemplate::Name);
        object->Get<game::PlayerAccount>()->playerName = name;
        NetServer().AddPlayerForConnection(NetServer().AddBotConnection(), *object);
        return *object->Get<game::LobbyPlayer>();
    }
    /// Readies the player for the mode on the server, as his ready command would.
    static void Ready(game::LobbyPlayer& player, game::GameMode mode, bool ready = true) {
        player.SelectedMode = mode;
        player.isReady = ready;
    }
    static void MakeDuo(game::LobbyPlayer& first, game::LobbyPlayer& second) {
        first.partnerNetId = second.NetId();
        second.partnerNetId = first.NetId();
    }

    /// Reserves and starts a match for the humans given, with bots filling up to `bots`.
    game::Match& StartWith(const std::vector<int>& humans, game::GameMode mode, int bots = 0) {
        std::vector<engine::Handle<game::LobbyPlayer>> players;
        for (int i : humans) players.emplace_back(&Record(i));
        game::Match* match = Games().CreateMatch(players, mode);
        match->botsToAdd = bots;
        Games().StartMatch(*match);
        return *match;
    }

    /// Kills the player with hits from `attacker` (none: no attacker); the hit roll may miss.
    static bool Kill(game::LobbyPlayer& player, net::NetworkIdentity* attacker = nullptr) {
        game::Health* health = player.Health();
        for (int attempt = 0; attempt < 100 && health->IsAlive(); ++attempt) {
            health->TakeDamage(100000, attacker, false, true);
        }
        return !health->IsAlive();
    }

    /// Human i's wins and gold as the backend stores them.
    [[nodiscard]] game::dto::MeResponse Stored(int i) {
        const testsupport::TestAccount& account = accounts[Index(i)];
        engine::web::WebClient web;
        const auto reply = web.SendBlocking(
            {.method = engine::web::WebMethod::Get,
             .url = fixture.backend.BaseUrl() + "/stats/me",
             .headers = {{"Authorization", "Bearer " + account.token}, {"X-Session-Id", account.sessionId}},
             .body = {},
             .timeoutSeconds = 10});
        const auto parsed = engine::json::FromJson<game::dto::MeResponse>(reply->Body());
        return parsed.record;
    }

    /// The chat overlay's lines of client i, oldest first (its hub bound to the local player).
    std::vector<std::string> ChatLines(int i) {
        std::vector<std::string> lines;
        game::UIChat* overlay = game::UIChat::Instance(ClientWorld(i));
        game::LocalPlayerChat* chat = game::LocalPlayerChat::LocalInstance(ClientWorld(i));
        if (!overlay || !chat) return lines;
        if (!overlay->BoundChat())
            game::UIManager::Instance(ClientWorld(i))->BindPlayer(*chat->GetObject().Get<game::Player>());
        for (engine::Object* child : overlay->messageParent->Children()) {
            if (child->IsDestroyed() || !child->Get<game::UIChat::ChatLine>()) continue;
            lines.push_back(child->Get<engine::ui::Text>()->text);
        }
        return lines;
    }
    bool ChatShows(int i, const std::string& systemText) {
        const std::string shown = game::LocalPlayerChat::SystemLine(systemText);
        const std::vector<std::string> lines = ChatLines(i);
        return std::find(lines.begin(), lines.end(), shown) != lines.end();
    }

    [[nodiscard]] double NetworkNow() { return NetServer().Time(); }
    void Step(int frames = 1) { fixture.Step(frames); }
    bool StepUntil(const std::function<bool()>& condition, int maxFrames = 1500) {
        return fixture.StepUntil(condition, maxFrames);
    }
    /// Steps whole frames of 0.02 s until that much game time has passed.
    void StepSeconds(double seconds) { Step(static_cast<int>(seconds / 0.02 + 0.5)); }

    testsupport::ItemsFixture fixture;
    std::vector<testsupport::TestAccount> accounts;
    bool isConnected = true;

private:
    static std::size_t Index(int i) { return static_cast<std::size_t>(i); }
};

}  // namespace matchtest
