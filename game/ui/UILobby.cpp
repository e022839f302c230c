#include "game/ui/UILobby.hpp"

#include "engine/core/Object.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/ui/SceneInstance.hpp"
#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"

#include <algorithm>
#include <cctype>

namespace game {
void UILobby::Awake() { SceneInstance<UILobby>::Set(*this); }

UILobby* UILobby::Instance(const engine::World& world) { return SceneInstance<UILobby>::Get(world); }

void UILobby::UpdatePlayerList() {
    if (!IsActiveAndEnabled()) return;
    ++listRefreshCount;
    rows.clear();
    for (const LobbyPlayer* player : LobbyPlayer::AllPlayers(GetWorld())) {
        if (!player->IsInLobby()) continue;
        rows.push_back({player->NetId(), player->DisplayName(), player->SelectedMode.Get(), player->isReady.Get(),
                        player->HasPartner()});
    }
}

void UILobby::RefreshAccountUI() {
    const net::NetworkIdentity* local = net::NetworkContext::Of(GetWorld()).Client().LocalPlayer();
    const PlayerAccount* account = local ? local->GetObject().Get<PlayerAccount>() : nullptr;
    accountName = account ? account->playerName.Get() : std::string("Player");
    std::transform(accountName.begin(), accountName.end(), accountName.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    accountWins = account ? account->wonMatches.Get() : 0;
    accountGold = account ? account->gold.Get() : 0;
}

void UILobby::UpdateReadyButton(bool isReady) { isReadyShown = isReady; }

void UILobby::SetReadyButtonInteractable(bool value) { isReadyInteractable = value; }

}  // namespace game
