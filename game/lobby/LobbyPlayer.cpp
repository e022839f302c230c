/*
 * Implements the shared part of the player record: its start and stop, the ready, mode and logout
 * commands, and the reactions to synchronised changes. A command called on the owning client is
 * forwarded, and its body then runs on the server and writes synchronised variables. Their change
 * hooks update the lobby screen, the tabs and the player's match state on clients. The record sits
 * in two separate lists, LobbyManager's on the server and a per-world registry on the client side.
 */
#include "game/lobby/LobbyPlayer.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkConnection.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/combat/Health.hpp"
#include "game/combat/TeamIdentity.hpp"
#include "game/cosmetics/CharacterAppearance.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/lobby/LobbyManager.hpp"
#include "game/lobby/LobbySpawn.hpp"
#include "game/match/MatchmakingManager.hpp"
#include "game/network/CustomNetworkManager.hpp"
#include "game/network/LoginManager.hpp"
#include "game/player/NetworkEquipment.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/ui/LocalCameraBinder.hpp"
#include "game/ui/UIChat.hpp"
#include "game/ui/UILobby.hpp"
#include "game/ui/UIManager.hpp"
#include "game/ui/UIMessage.hpp"
#include "game/ui/UIRoots.hpp"
#include "game/ui/UITabController.hpp"

#include <algorithm>

namespace game {
namespace {

constexpr const char* Tag = "lobby";

// CmdSetReady is overloaded, so its address is ambiguous as a template argument; the casts choose
// one version each. Registration and forwarding must use the same constant.
constexpr auto SetReadyKeepMode = static_cast<void (LobbyPlayer::*)(bool)>(&LobbyPlayer::CmdSetReady);
constexpr auto SetReadyWithMode = static_cast<void (LobbyPlayer::*)(bool, GameMode)>(&LobbyPlayer::CmdSetReady);

/// The records started on one World's client side.
struct LobbyPlayerRegistry {
    // Handles let a record destroyed without OnStopClient read as null instead of dangling.
    std::vector<engine::Handle<LobbyPlayer>> players;
};

void RefreshLobbyList(const engine::World& world) {
    if (UILobby* lobby = UILobby::Instance(world)) lobby->UpdatePlayerList();
}

}  // namespace

LobbyPlayer::LobbyPlayer() {
    // The two overloads need different names here to be told apart as remote calls.
    RegisterCommand<SetReadyKeepMode>("CmdSetReady");
    RegisterCommand<SetReadyWithMode>("CmdSetReady(bool,GameMode)");
    RegisterCommand<&LobbyPlayer::CmdSetGameMode>("CmdSetGameMode");
    RegisterCommand<&LobbyPlayer::CmdRequestLogout>("CmdRequestLogout");
    RegisterCommand<&LobbyPlayer::CmdInviteToParty>("CmdInviteToParty");
    RegisterCommand<&LobbyPlayer::CmdAnswerPartyInvite>("CmdAnswerPartyInvite");
    RegisterCommand<&LobbyPlayer::CmdLeaveParty>("CmdLeaveParty");
    RegisterCommand<&LobbyPlayer::CmdSetAppearance>("CmdSetAppearance");
    RegisterCommand<&LobbyPlayer::CmdSetTrail>("CmdSetTrail");
    RegisterCommand<&LobbyPlayer::CmdSetFace>("CmdSetFace");
    RegisterTarget<&LobbyPlayer::TargetPartyMessage>("TargetPartyMessage");
    RegisterTarget<&LobbyPlayer::TargetPartyInvite>("TargetPartyInvite");
    RegisterTarget<&LobbyPlayer::TargetCosmeticResult>("TargetCosmeticResult");
    // The match calls are registered separately by this helper; a new command or target call must
    // be added in one of the two places.
    RegisterMatchCalls();
}

std::vector<LobbyPlayer*> LobbyPlayer::AllPlayers(const engine::World& world) {
    std::vector<LobbyPlayer*> live;
    // The registry may not exist yet when no record has started on the client side, in which case
    // the list is empty.
    if (const LobbyPlayerRegistry* registry = world.FindService<LobbyPlayerRegistry>()) {
        for (const engine::Handle<LobbyPlayer>& handle : registry->players) {
            if (LobbyPlayer* player = handle.Get()) live.push_back(player);
        }
    }
    return live;
}

engine::Vec3 LobbyPlayer::SpawnPosition() const {
    const LobbySpawn* spawn = LobbySpawn::Instance(GetWorld());
    // Without a lobby spawn in the world the position falls back to the origin.
    return spawn ? spawn->GetObject().Position() : engine::Vec3{};
}

float LobbyPlayer::Now() const { return static_cast<float>(GetWorld().GetTime().time); }

// ---- Networked life ----

void LobbyPlayer::Awake() { stats = GetObject().Get<PlayerStats>(); }

// Inside the class the method hides the type of the same name, hence the qualified game::Health.
game::Health* LobbyPlayer::Health() const { return GetObject().Get<game::Health>(); }

TeamIdentity* LobbyPlayer::Team() const { return GetObject().Get<TeamIdentity>(); }

PlayerStats* LobbyPlayer::Stats() const { return stats.Get(); }

void LobbyPlayer::OnStartServer() {
    serverNetId = NetId();
    account = GetObject().Get<PlayerAccount>();
    if (LobbyManager* manager = LobbyManager::Instance(GetWorld())) manager->RegisterPlayer(*this);
}

void LobbyPlayer::OnStopServer() {
    LeavePartyServer(LeftGameReason);
    if (LobbyManager* manager = LobbyManager::Instance(GetWorld())) manager->UnregisterPlayer(*this);
}

void LobbyPlayer::OnStartClient() {
    account = GetObject().Get<PlayerAccount>();
    auto& registry = GetWorld().Service<LobbyPlayerRegistry>().players;
    const engine::Handle<LobbyPlayer> self(this);
    // A second start must not add the record again, or AllPlayers would return it twice.
    if (std::find(registry.begin(), registry.end(), self) == registry.end()) registry.push_back(self);
    RefreshLobbyList(GetWorld());
    // Shows the values the record already holds at its start; the hooks handle later changes.
    ApplyAppearance();
    const UIRoots* roots = UIRoots::Instance(GetWorld());
    if (engine::Object* playersRoot = roots ? roots->PlayersRoot.Get() : nullptr)
        GetObject().SetParent(playersRoot, true);
    // Covers another player's record that is already in a match when it starts here. The local
    // player's state is set in OnStartAuthority.
    if (IsLocalPlayer() || !IsInMatch()) return;
    if (Player* player = GetObject().Get<Player>()) player->SetInMatch(true);
}

void LobbyPlayer::OnAppearanceChanged(std::uint8_t, std::uint8_t) { ApplyAppearance(); }

void LobbyPlayer::ApplyAppearance() {
    if (LootKit::Headless(GetWorld())) return;
    auto* look = GetObject().Get<CharacterAppearance>();
    // An object without the component gets one on first use, and later calls reuse it.
    if (!look) look = &GetObject().Add<CharacterAppearance>();
    look->SetVariant(appearance.Get());
    look->SetFace(face.Get());
}

void LobbyPlayer::OnStopClient() {
    auto& registry = GetWorld().Service<LobbyPlayerRegistry>().players;
    const engine::Handle<LobbyPlayer> self(this);
    // Besides this record, handles whose records have already been destroyed are swept out.
    std::erase_if(registry, [&self](const engine::Handle<LobbyPlayer>& handle) { return handle == self || !handle; });
    RefreshLobbyList(GetWorld());  // a player who left loses their row at once
}

void LobbyPlayer::OnStartLocalPlayer() {
    // The hook updates the button on changes only, so its first state is set here.
    if (UILobby* lobby = UILobby::Instance(GetWorld())) lobby->UpdateReadyButton(isReady.Get());
    StartCoroutine(InitAccount());
}

void LobbyPlayer::OnStartAuthority() {
    if (Player* player = GetObject().Get<Player>()) player->SetInMatch(IsInMatch());
    if (auto* own = GetObject().Get<PlayerAccount>()) {
        own->UpdateHierarchyName();
        own->UpdatePlayerName();
    }
    if (UILobby* lobby = UILobby::Instance(GetWorld())) lobby->SetReadyButtonInteractable(true);
}

engine::Task LobbyPlayer::InitAccount() {
    net::NetworkClient& client = Network().Client();
    while (!client.LocalPlayer()) co_await engine::NextFrame();
    co_await engine::Seconds(InitAccountDelaySeconds);
    // The wait above only shows that some local player exists, so after the delay this checks that
    // it is this record.
    if (!IsLocalPlayer()) co_return;
    if (auto* own = GetObject().Get<PlayerAccount>()) own->CmdInitAccount();
    if (LoginManager* login = GetWorld().FindFirst<LoginManager>())
        login->StartCoroutine(login->RefreshStatsCoroutine());
}

// ---- Commands ----

void LobbyPlayer::CmdSetReady(bool value) {
    // A true result means the call was sent on and ends here; the lines below it are the server's
    // part. The other commands in this file begin the same way.
    if (ForwardCommand<SetReadyKeepMode>(value)) return;
    // This overload uses the mode the server has stored, so a newly chosen mode must arrive before
    // it or be sent with the other overload.
    ApplyReady(value, SelectedMode.Get());
}

void LobbyPlayer::CmdSetReady(bool ready, GameMode mode) {
    if (ForwardCommand<SetReadyWithMode>(ready, mode)) return;
    ApplyReady(ready, mode);
}

// A mode outside the known ones is stored as sent: it matches no queue, and nothing indexes by it.
void LobbyPlayer::ApplyReady(bool ready, GameMode mode) {
    // Only becoming ready is refused, because a player held for one match could otherwise be
    // queued for another. Withdrawing still passes. The refusal comes before any write, so the
    // mode sent along is dropped too.
    if (ready && isMatchBeingPrepared) {
        engine::log::Info(Tag, "[Lobby] ready refused while a match is prepared netId={}", NetId());
        return;
    }
    isReady = ready;
    SelectedMode = mode;
    // Placed ahead of the early return so that the duo partner's sync also runs when ready is
    // withdrawn.
    SyncPartnerReady(ready, mode);
    if (!ready) return;
    if (MatchmakingManager* matchmaker = MatchmakingManager::Instance(GetWorld())) matchmaker->CheckSoon();
}

void LobbyPlayer::CmdSetGameMode(GameMode mode) {
    if (ForwardCommand<&LobbyPlayer::CmdSetGameMode>(mode)) return;
    // Only the mode changes: the ready state stays, and neither the partner sync nor the
    // matchmaker is called.
    SelectedMode = mode;
}

void LobbyPlayer::CmdRequestLogout() {
    if (ForwardCommand<&LobbyPlayer::CmdRequestLogout>()) return;
    // The cast gives null both when no manager is found and when it is of another type, so one
    // test handles both.
    auto* manager = dynamic_cast<CustomNetworkManager*>(GetWorld().FindFirst<net::NetworkManager>(true));
    if (!manager) {
        engine::log::Error(Tag, "[Logout] CustomNetworkManager nicht gefunden.");
        return;
    }
    // One logout per record: a repeated request while the first runs would save and log out twice.
    if (isLogoutRequested) {
        engine::log::Info(Tag, "[Logout] repeated logout request ignored netId={}", NetId());
        return;
    }
    // Set only after the manager was found, so a request that failed for lack of one can be
    // repeated.
    isLogoutRequested = true;
    manager->StartLogout(ConnectionToClient(), GetObject().Get<PlayerAccount>());
}

void LobbyPlayer::ToggleReady() {
    if (!IsLocalPlayer()) return;
    // The one-argument overload leaves the choice of mode to the server's stored value.
    CmdSetReady(!isReady.Get());
}

// ---- Server operations ----

void LobbyPlayer::ResetMatchStats(std::int32_t playerCount) {
    if (!ServerGuard("LobbyPlayer.ResetMatchStats")) return;
    // Synchronised and server-only values are cleared together. A new per-match field belongs here
    // as well, or its value would carry over into the next match.
    matchKills = 0;
    hasBounty = false;
    matchPlacement = 0;
    matchPlayerCount = playerCount;
    matchKilledBy.clear();
    matchGoldEarned = 0;
    matchSurvivedSeconds = 0;
    matchDamage = 0;
    matchMonsterKills = 0;
    matchBossKills = 0;
    matchGoldPaid = false;
}

// ---- Change hooks (where a client is active) ----

void LobbyPlayer::OnReadyChanged(bool, bool newValue) {
    UILobby* lobby = UILobby::Instance(GetWorld());
    if (!lobby) return;
    lobby->UpdatePlayerList();
    // Any record's change refreshes the list, but the button shows the local player's state alone.
    if (IsLocalPlayer()) lobby->UpdateReadyButton(newValue);
}

void LobbyPlayer::OnGameModeChanged(GameMode, GameMode) {
    UILobby* lobby = UILobby::Instance(GetWorld());
    if (!lobby) {
        engine::log::Warn(Tag, "[GameMode] UILobby.Instance == NULL");
        return;
    }
    lobby->UpdatePlayerList();
}

void LobbyPlayer::OnMatchChanged(std::int32_t, std::int32_t newId) {
    // Match ids start at 0, so 0 already counts as a match, while -1 means the lobby.
    const bool inMatch = newId >= 0;
    if (Player* player = GetObject().Get<Player>()) player->SetInMatch(inMatch);
    // Raised ahead of the screen checks, so listeners hear of the change even in a world without a
    // UIManager.
    OnMatchStateChanged.Invoke(inMatch);
    if (auto* own = GetObject().Get<PlayerAccount>()) {
        own->UpdateHierarchyName();
        own->UpdatePlayerName();
    }
    engine::World& world = GetWorld();
    // Everything below depends on the screens, including ShowLobbyAgain with its server-side gear
    // reset.
    if (!UIManager::Instance(world)) return;
    // The local test keeps another player's move between lobby and match from switching this
    // player's tabs.
    if (UITabController* tabs = UITabController::Find(world); tabs && IsLocalPlayer()) {
        if (inMatch) {
            tabs->SetMatchState();
        } else {
            tabs->SetLobbyState();
        }
    }
    if (!inMatch) ShowLobbyAgain();
    UILobby* lobby = UILobby::Instance(world);
    if (!lobby) return;
    lobby->SetReadyButtonInteractable(true);
    if (LocalCameraBinder* binder = LocalCameraBinder::Find(world)) binder->ValidateSpectatorTarget();
}

void LobbyPlayer::ShowLobbyAgain() {
    // On a host the server's own copy goes back to the lobby's gear and level here.
    if (IsServerActive()) {
        if (auto* equipment = GetObject().Get<NetworkEquipment>()) equipment->ResetEquipment();
        if (auto* inventory = GetObject().Get<PlayerInventory>()) inventory->ClearExceptCosmetics();
        if (PlayerStats* progression = Stats()) progression->SetLevel(1);
    }
    // The toast and the chat belong to the local player: another player's return leaves them.
    if (!IsLocalPlayer()) return;
    if (UIMessage* toast = UIMessage::Instance(GetWorld())) toast->Clear();
    if (UIChat* chat = UIChat::Instance(GetWorld())) chat->Reset();
}

void LobbyPlayer::OnPartnerChanged(std::uint32_t, std::uint32_t) { RefreshLobbyList(GetWorld()); }

}  // namespace game
