/*
 * Keeps the list of lobby players and passes the local player's choices on to the server. Records
 * add and remove themselves through LobbyPlayer's server start and stop, and each real change
 * raises OnLobbyChanged. The mode and ready calls don't use that list: they find the local record
 * through the network client and issue commands on it.
 */
#include "game/lobby/LobbyManager.hpp"

#include "engine/core/Object.hpp"
#include "engine/log/Log.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"

#include "game/lobby/LobbyPlayer.hpp"
#include "game/ui/SceneInstance.hpp"

#include <algorithm>

namespace game {
namespace {

constexpr const char* Tag = "lobby";

// Null covers both cases, no local player yet and a local object without a record, so callers need
// a single test.
LobbyPlayer* LocalRecord(engine::World& world) {
    const net::NetworkIdentity* local = net::NetworkContext::Of(world).Client().LocalPlayer();
    return local ? local->GetObject().Get<LobbyPlayer>() : nullptr;
}

}  // namespace

void LobbyManager::Awake() { SceneInstance<LobbyManager>::Set(*this); }

LobbyManager* LobbyManager::Instance(const engine::World& world) { return SceneInstance<LobbyManager>::Get(world); }

void LobbyManager::RegisterPlayer(LobbyPlayer& player) {
    const engine::Handle<LobbyPlayer> handle(&player);
    // A repeated registration changes nothing and raises no event. A duplicate would outlive its
    // player, because unregistering erases one entry.
    if (std::find(players.begin(), players.end(), handle) != players.end()) return;
    players.push_back(handle);
    Notify();
}

void LobbyManager::UnregisterPlayer(LobbyPlayer& player) {
    const engine::Handle<LobbyPlayer> handle(&player);
    const auto found = std::find(players.begin(), players.end(), handle);
    if (found == players.end()) return;
    players.erase(found);
    Notify();
}

void LobbyManager::Notify() { OnLobbyChanged.Invoke(); }

std::vector<LobbyPlayer*> LobbyManager::GetPlayers() const {
    std::vector<LobbyPlayer*> live;
    for (const engine::Handle<LobbyPlayer>& handle : players) {
        // The result is a snapshot of plain pointers, so it should be used at once and not kept
        // while objects may be destroyed.
        if (LobbyPlayer* player = handle.Get()) live.push_back(player);
    }
    return live;
}

void LobbyManager::SetGameMode(GameMode mode) {
    // The lookup is done in two steps here, unlike in LocalRecord, so that each missing piece gets
    // its own log line.
    const net::NetworkIdentity* local = net::NetworkContext::Of(GetWorld()).Client().LocalPlayer();
    if (!local) {
        engine::log::Error(Tag, "[GameMode] NetworkClient.localPlayer == NULL");
        return;
    }
    LobbyPlayer* record = local->GetObject().Get<LobbyPlayer>();
    if (!record) {
        engine::log::Error(Tag, "[GameMode] LobbyPlayer Component == NULL");
        return;
    }
    record->CmdSetGameMode(mode);
}

void LobbyManager::OnReadyClicked() {
    // The new state is the opposite of the last synchronised one, not of what was last clicked.
    if (LobbyPlayer* record = LocalRecord(GetWorld()))
        record->CmdSetReady(!record->isReady.Get(), record->SelectedMode.Get());
}

}  // namespace game
