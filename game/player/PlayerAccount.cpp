/*
 * Fills a player's account from the login data held by its connection, shares the public part with
 * clients through synced fields and reports gold changes to the backend. CmdInitAccount takes
 * effect once on the server: it stores the credentials, then SetAccount writes the synced values
 * and notifies the clients. On a client, WaitForName holds the name plate back until a name has
 * arrived; later name changes redraw it. Gold changes on the server first, then a coroutine posts
 * the amount with the stored credentials.
 */
#include "game/player/PlayerAccount.hpp"

#include "engine/core/World.hpp"
#include "engine/json/Json.hpp"
#include "engine/log/Log.hpp"

#include "net/core/NetworkConnection.hpp"

#include "game/dto/ChangeGoldRequest.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/network/AuthData.hpp"
#include "game/network/BackendConfig.hpp"
#include "game/network/DebugSettings.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/ui/UILobby.hpp"
#include "game/ui/UIPlayerName.hpp"
#include "engine/web/WorldWeb.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

namespace game {
namespace {

constexpr const char* Tag = "account";

void RefreshLobbyList(const engine::World& world) {
    if (UILobby* lobby = UILobby::Instance(world)) lobby->UpdatePlayerList();
}

// False for empty text and for nothing but whitespace. The parameter is unsigned because
// std::isspace is undefined for negative values, which the bytes of non-ASCII letters can be where
// char is signed.
bool HasVisibleCharacter(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) == 0; });
}

}  // namespace

PlayerAccount::PlayerAccount() {
    RegisterCommand<&PlayerAccount::CmdInitAccount>("CmdInitAccount");
    RegisterRpc<&PlayerAccount::RpcNotifyAccountInitialized>("RpcNotifyAccountInitialized");
}

// ---- Filling the account ----

void PlayerAccount::CmdInitAccount() {
    if (ForwardCommand<&PlayerAccount::CmdInitAccount>()) return;
    net::NetworkConnection* sender = CommandSender();
    // The pointer form of any_cast gives null instead of throwing, so a missing sender and a
    // connection without login data end in the same branch.
    const AuthData* data = sender ? std::any_cast<AuthData>(&sender->authenticationData) : nullptr;
    if (!data) {
        engine::log::Error(Tag, "[Account] Keine geprüften Kontodaten für Verbindung {0} – trenne.",
                           sender ? std::to_string(sender->ConnectionId()) : std::string());
        if (sender) sender->Disconnect();
        return;
    }
    // A repeated command is ignored, as a second fill would bring back the gold from the login:
    // with 100 at login and 30 spent, the balance would jump from 70 to 100.
    if (accountInitServer) return;
    accountInitServer = true;
    // The credentials go in before SetAccount announces the account, so a gold change made after
    // that finds them in place.
    SetBackendSession(data->token, data->sessionId);
    SetAccount(data->userId, data->playerName, data->wonMatches, data->gold);
}

void PlayerAccount::SetBackendSession(std::string jwtToken, std::string sessionId) {
    if (!ServerGuard("PlayerAccount.SetBackendSession")) return;
    // Plain members, not SyncVars, so the credentials are not synchronised to clients.
    backendJwtToken = std::move(jwtToken);
    backendSessionId = std::move(sessionId);
}

void PlayerAccount::SetAccount(std::int32_t newUserId, const std::string& newPlayerName, std::int32_t newWins,
                               std::int32_t newGold) {
    if (!ServerGuard("PlayerAccount.SetAccount")) return;
    userId = newUserId;
    playerName = newPlayerName;
    wonMatches = newWins;
    gold = newGold;
    UpdatePlayerName();
    RpcNotifyAccountInitialized();
}

void PlayerAccount::RpcNotifyAccountInitialized() {
    if (ForwardRpc<&PlayerAccount::RpcNotifyAccountInitialized>()) return;
    onAccountInitialized.Invoke();
}

std::optional<std::string> PlayerAccount::GetBackendJwtToken() const {
    // No value means the call came from the wrong side; an empty string means the account is not
    // filled yet.
    if (!ServerGuard("PlayerAccount.GetBackendJwtToken")) return std::nullopt;
    return backendJwtToken;
}

std::optional<std::string> PlayerAccount::GetBackendSessionId() const {
    if (!ServerGuard("PlayerAccount.GetBackendSessionId")) return std::nullopt;
    return backendSessionId;
}

// ---- Client side ----

void PlayerAccount::OnStartClient() { StartCoroutine(WaitForName()); }

engine::Task PlayerAccount::WaitForName() {
    // The name may reach the client after the object has started there. The flag below must be set
    // before UpdatePlayerName, which does nothing without it.
    co_await engine::WaitUntil([this] { return HasVisibleCharacter(playerName.Get()); });
    isInitialized = true;
    UpdatePlayerName();
    RefreshLobbyList(GetWorld());
}

void PlayerAccount::OnPlayerNameChanged(const std::string&, const std::string&) {
    // If the name arrives before WaitForName has resumed, this call draws nothing and the
    // coroutine draws the plate instead.
    UpdatePlayerName();
    UpdateHierarchyName();
    RefreshLobbyList(GetWorld());
}

void PlayerAccount::OnGoldChangedSync(std::int32_t, std::int32_t) { onGoldChanged.Invoke(); }

// The name plate belongs to the client's screens; a headless client has none.
void PlayerAccount::UpdatePlayerName() {
    if (!IsClientActive() || !isInitialized) return;
    UIPlayerName* tag = GetObject().GetInChildren<UIPlayerName>(true);
    if (!tag) return;
    const LobbyPlayer* record = GetObject().Get<LobbyPlayer>();
    // A match id of -1 means no match. Only the match plate shows a level, taken as 1 when there
    // are no stats.
    if (record && record->currentMatchId.Get() != -1) {
        const PlayerStats* stats = GetObject().Get<PlayerStats>();
        tag->SetMatchName(playerName.Get(), stats ? stats->level.Get() : 1);
    } else {
        tag->SetLobbyName(playerName.Get());
    }
}

void PlayerAccount::UpdateHierarchyName() {
    const PlayerStats* stats = GetObject().Get<PlayerStats>();
    const LobbyPlayer* lobbyPlayer = GetObject().Get<LobbyPlayer>();
    // A player Ada at level 3, in no match and with network id 12, becomes "Ada_Lv3_Match-1_Id12".
    GetObject().SetName(fmt::format("{0}_Lv{1}_Match{2}_Id{3}", playerName.Get(), stats ? stats->level.Get() : 1,
                                    lobbyPlayer ? lobbyPlayer->currentMatchId.Get() : -1, NetId()));
}

// ---- Gold ----

bool PlayerAccount::IsBot() const {
    const LobbyPlayer* lobbyPlayer = GetObject().Get<LobbyPlayer>();
    return lobbyPlayer && lobbyPlayer->isBot.Get();
}

void PlayerAccount::ChangeGold(std::int32_t amount) {
    if (!ServerGuard("PlayerAccount.ChangeGold")) return;
    // The balance changes before the backend is asked, so a purchase right afterwards is already
    // checked against the new amount.
    gold = gold.Get() + amount;
    onGoldChanged.Invoke();
    // A bot's gold lives only on the server and is not reported.
    if (IsBot()) return;
    StartCoroutine(ChangeGoldRoutine(amount));
}

void PlayerAccount::SetGold(std::int32_t newGold) {
    gold = newGold;
    onGoldChanged.Invoke();
}

engine::Task PlayerAccount::ChangeGoldRoutine(std::int32_t amount) {
    // Only the player's own login may pay: without it the call is skipped, never sent with
    // another account's credentials.
    if (backendJwtToken.empty() || backendSessionId.empty()) {
        engine::log::Warn(Tag, "[Account] ChangeGold ohne eigene Anmeldedaten (User {}) – übersprungen.", userId.Get());
        co_return;
    }
    // The backend gets the difference, not the new balance: spending 30 sends -30.
    const std::string body = engine::json::ToJson(dto::ChangeGoldRequest{.userId = userId.Get(), .amount = amount});
    engine::log::Info(Tag, "{}", body);
    BackendConfig::Headers headers = BackendConfig::SessionHeaders(backendJwtToken, backendSessionId);
    // Only payouts carry the server key; a deduction goes out with the session headers alone.
    if (amount > 0) DebugSettings::AddServerKey(headers);
    engine::World& world = GetWorld();
    engine::web::WebRequestPtr request =
        engine::web::WebClientOf(world).PostJson(BackendConfig::Of(world).ChangeGold(), body, headers, ChangeGoldTimeoutSeconds);
    // The awaited predicate holds a plain pointer: the frame's own handle keeps the request alive.
    const engine::web::WebRequest* pending = request.get();
    co_await engine::WaitUntil([pending] { return pending->IsDone(); });
    if (request->IsSuccess()) co_return;
    engine::log::Error(Tag, "ChangeGold HTTP Fehler: {0}", request->Status());
    engine::log::Error(Tag, "{}", request->Error());
    engine::log::Error(Tag, "{}", request->Body());
}

}  // namespace game
