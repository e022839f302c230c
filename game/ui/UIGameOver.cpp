#include "game/ui/UIGameOver.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/ui/Button.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"

#include "game/lobby/LobbyPlayer.hpp"
#include "game/network/LoginManager.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/ui/LocalCameraBinder.hpp"

namespace game {

UIGameOver* UIGameOver::Find(engine::World& world) { return world.FindFirst<UIGameOver>(true); }

void UIGameOver::Start() {
    if (engine::ui::Button* button = lobbyButton.Get()) {
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener([this] { OnLobbyClicked(); });
    }
}

void UIGameOver::ShowEndScreen(const MatchResult& shownResult) {
    result = shownResult;
    isShown = true;
    isLeaving = false;
    if (panel) panel->SetActive(true);
    if (engine::ui::Button* button = lobbyButton.Get()) button->interactable = true;
}

void UIGameOver::ForceHide() {
    if (panel) panel->SetActive(false);
    isShown = false;
    if (engine::ui::Button* button = lobbyButton.Get()) button->interactable = false;
}

void UIGameOver::OnLobbyClicked() {
    if (isLeaving) return;
    isLeaving = true;
    StartCoroutine(LeaveToLobby());
}

engine::Task UIGameOver::LeaveToLobby() {
    engine::World& world = GetWorld();
    if (LocalCameraBinder* binder = LocalCameraBinder::Find(world)) {
        binder->StopSpectating();
        binder->FreezeCam();
    }
    ForceHide();
    if (LoginManager* login = world.FindFirst<LoginManager>()) co_await login->RefreshStatsCoroutine();
    const net::NetworkIdentity* local = net::NetworkContext::Of(world).Client().LocalPlayer();
    if (!local) {
        isLeaving = false;
        co_return;
    }
    if (auto* stats = local->GetObject().Get<PlayerStats>()) stats->SuppressNextLevelPopup();
    if (auto* record = local->GetObject().Get<LobbyPlayer>()) record->CmdReturnToLobby();
    isLeaving = false;
}

}  // namespace game
