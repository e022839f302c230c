#pragma once

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/MatchmakingManager.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/ui/UILobby.hpp"
#include "game/ui/UIMessage.hpp"
#include "game/ui/UIPartyInvite.hpp"

#include "tests/support/BackendFixture.hpp"
#include "tests/support/GameFixture.hpp"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace lobbytest {

/// The game's lobby scene with a real backend: a server World (its matchmaker included) and client Worlds
/// with the lobby screen, the toast line and the invite popup, each client logged in as one of
/// `names`.
class LobbyGame {
public:
    static constexpr const char* Password = "correct horse";

    /// `clientCount` above the number of names adds client Worlds that ConnectAll leaves alone.
    explicit LobbyGame(std::vector<std::string> playerNames, test::BackendFixtureDef backendDef = {},
                       std::size_t clientCount = 0)
        : names(std::move(playerNames)), backend(backendDef) {
        // The server's calls (saves, forced logouts) carry the backend's server key.
        setenv("QUORVANE_SERVER_KEY", backend.ServerKey().c_str(), 1);
        fixture = std::make_unique<testsupport::GameFixture>(
            testsupport::GameFixtureDef{.clientCount = static_cast<int>(std::max(clientCount, names.size())),
                                        .backendUrl = backend.BaseUrl(),
                                        .setup = AddStandIns});
    }

    static void AddStandIns(engine::World& world, const game::GameOptions&) {
        world.AddStartupHook(engine::StartupStage::AfterFirstScene, [](engine::World& target) {
            if (target.app.IsHeadless()) return;
            target.Build("LobbyScreen", [](engine::Object& object) {
                object.Add<game::UILobby>();
                object.Add<game::UIMessage>();
            });
        });
    }

    /// Logs every client in at the backend, connects it and waits until every client has its
    /// account filled and sees every other player.
    bool ConnectAll() {
        if (!fixture->StartServer()) return false;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (backend.CreateUser(names[i], Password) <= 0) return false;
            const auto login = testsupport::LoginToBackend(backend.BaseUrl(), names[i], Password);
            if (!login || !fixture->StartClient(i, login->token, login->sessionId)) return false;
        }
        return fixture->StepUntil([this] {
            for (std::size_t i = 0; i < names.size(); ++i) {
                const net::NetworkIdentity* local = Manager(i).Client().LocalPlayer();
                if (!local || !local->GetObject().Get<game::PlayerAccount>()->IsInitialized()) return false;
                if (game::LobbyPlayer::AllPlayers(fixture->Client(i)).size() != names.size()) return false;
            }
            return true;
        });
    }

    void Step(int frames = 1) { fixture->Step(frames); }
    bool StepUntil(const std::function<bool()>& condition, int maxFrames = 500) {
        return fixture->StepUntil(condition, maxFrames);
    }

    [[nodiscard]] net::NetworkManager& Manager(std::size_t i) { return fixture->ClientManager(i); }
    [[nodiscard]] engine::World& ClientWorld(std::size_t i) { return fixture->Client(i); }
    [[nodiscard]] engine::World& ServerWorld() { return fixture->Server(); }
    [[nodiscard]] testsupport::GameFixture& Fixture() { return *fixture; }
    [[nodiscard]] test::BackendFixture& Backend() { return backend; }

    [[nodiscard]] std::uint32_t NetIdOf(std::size_t i) { return Manager(i).Client().LocalPlayer()->NetId(); }
    /// Client i's own record, on its client.
    [[nodiscard]] game::LobbyPlayer& Own(std::size_t i) {
        return *Manager(i).Client().LocalPlayer()->GetObject().Get<game::LobbyPlayer>();
    }
    /// Client i's record as the server holds it.
    [[nodiscard]] game::LobbyPlayer& OnServer(std::size_t i) {
        return *fixture->ServerManager().Server().FindIdentity(NetIdOf(i))->GetObject().Get<game::LobbyPlayer>();
    }
    /// Client `owner`'s record as client `viewer` sees it.
    [[nodiscard]] game::LobbyPlayer* SeenBy(std::size_t viewer, std::size_t owner) {
        net::NetworkIdentity* identity = Manager(viewer).Client().FindIdentity(NetIdOf(owner));
        return identity ? identity->GetObject().Get<game::LobbyPlayer>() : nullptr;
    }
    [[nodiscard]] game::UIMessage& Toast(std::size_t i) { return *game::UIMessage::Instance(ClientWorld(i)); }
    /// Client i's invite popup; none before its first invite.
    [[nodiscard]] game::UIPartyInvite* Invite(std::size_t i) { return game::UIPartyInvite::Instance(ClientWorld(i)); }
    [[nodiscard]] bool InviteShown(std::size_t i) { return Invite(i) && Invite(i)->IsShown(); }
    [[nodiscard]] game::UILobby& Lobby(std::size_t i) { return *game::UILobby::Instance(ClientWorld(i)); }
    [[nodiscard]] game::MatchmakingManager& Matchmaker() { return *game::MatchmakingManager::Instance(ServerWorld()); }

    ~LobbyGame() { unsetenv("QUORVANE_SERVER_KEY"); }

private:
    std::vector<std::string> names;
    test::BackendFixture backend;
    std::unique_ptr<testsupport::GameFixture> fixture;
};

}  // namespace lobbytest
