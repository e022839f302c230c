/*
 * Connects the HUD to the local player and switches its panels. Screens register callbacks with
 * SetBinder; BindPlayer then stores the player and its lobby record and runs the callbacks in
 * BindStep order. IsMatch answers from that stored record, so it is false until a player is bound.
 * The bag calls all end by hiding the backpack button, and only the toggle plays a sound.
 */
#include "game/ui/UIManager.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/ui/Text.hpp"

#include "net/core/NetworkIdentity.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/Player.hpp"
#include "game/ui/SceneInstance.hpp"

#include <fmt/format.h>

namespace game {

namespace {

// A player without a network identity counts as not local.
bool IsLocalPlayer(const Player& player) {
    const auto* identity = player.GetObject().Get<net::NetworkIdentity>();
    return identity && identity->IsLocalPlayer();
}

void SetShown(const engine::Handle<engine::Object>& object, bool shown) {
    if (engine::Object* target = object.Get()) target->SetActive(shown);
}

}  // namespace

UIManager* UIManager::Instance(const engine::World& world) { return SceneInstance<UIManager>::Get(world); }

void UIManager::SetBinder(BindStep step, Binder binder) {
    // Count is the array's size, so the test keeps the index in range. A binder set after
    // BindPlayer runs only at the next bind.
    if (step < BindStep::Count) binders[static_cast<std::size_t>(step)] = std::move(binder);
}

void UIManager::BindPlayer(Player& target) {
    if (!IsLocalPlayer(target)) return;
    // Stored before the loop so that a binder can already ask for BoundPlayer and
    // BoundLobbyPlayer.
    player = target;
    lobbyplayer = target.GetObject().Get<LobbyPlayer>();
    for (std::size_t step = 0; step < binders.size(); ++step) {
        // Chat is step 8, so the logout button appears after steps 0 to 7, whether or not Chat has
        // a binder.
        if (static_cast<BindStep>(step) == BindStep::Chat) ShowLogoutButton();
        if (binders[step]) binders[step](target);
    }
}

Player* UIManager::BoundPlayer() const { return player.Get(); }

LobbyPlayer* UIManager::BoundLobbyPlayer() const { return lobbyplayer.Get(); }

bool UIManager::IsMatch() const {
    const LobbyPlayer* record = lobbyplayer.Get();
    return record && record->IsInMatch();
}

void UIManager::ToggleInventory() {
    engine::Object* page = inventoryUI.Get();
    if (!page) return;
    // Read before the flip, because both the new state and the choice of sound depend on it.
    const bool wasShown = page->IsActiveSelf();
    page->SetActive(!wasShown);
    GameAudio::Play(GetWorld(), wasShown ? "inv_close" : "ui_open", ToggleVolume, 0.0f);
    HideBackpack();
}

void UIManager::OpenInventory() { SetInventoryShown(true); }

void UIManager::CloseInventory() { SetInventoryShown(false); }

void UIManager::HideInventoryUI() { SetInventoryShown(false); }

void UIManager::ShowLogoutButton() { SetShown(logoutButton, true); }

void UIManager::HideLogoutButton() { SetShown(logoutButton, false); }

void UIManager::ShowMatchMenu(bool vis) {
    // Without a match menu the logout button is left alone too; SetShown alone would skip only the
    // menu.
    if (!matchMenu.Get()) return;
    SetShown(matchMenu, vis);
    SetShown(logoutButton, !vis);
}

void UIManager::SetAlivePlayerCount(int alivePlayers, int totalPlayers) {
    if (engine::ui::Text* counter = matchAlivePlayersText.Get())
        counter->text = fmt::format("{} / {}", alivePlayers, totalPlayers);
}

void UIManager::EndDrag() {
    CurrentDraggedItem.Reset();
    SetShown(MouseFollower, false);
}

void UIManager::Awake() {
    const UIManager* existing = Instance(GetWorld());
    // A second hub destroys its whole object and returns before Set, so Instance keeps naming the
    // first one.
    if (existing && existing != this) {
        GetWorld().Destroy(GetObject());
        return;
    }
    SceneInstance<UIManager>::Set(*this);
}

void UIManager::Update() {
    const auto* input = GetWorld().FindService<engine::input::Input>();
    if (!input || !input->GetKeyDown(engine::input::KeyCode::I)) return;
    // Typing the letter i in the chat must not flip the bag.
    if (isChatTyping && isChatTyping()) return;
    ToggleInventory();
}

void UIManager::SetInventoryShown(bool shown) {
    SetShown(inventoryUI, shown);
    // The backpack button is hidden on closing as well as on opening.
    HideBackpack();
}

void UIManager::HideBackpack() { SetShown(backpack, false); }

}  // namespace game
