// The cosmetics of the lobby record: the owned list from the backend, purchases, and what the
// player wears. The server decides what is worn; a request for an unowned cosmetic shows the free
// default until the cosmetic becomes owned.
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/json/Json.hpp"
#include "engine/log/Log.hpp"
#include "engine/web/WorldWeb.hpp"

#include "net/core/NetworkConnection.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/cosmetics/Cosmetics.hpp"
#include "game/dto/CosmeticsResponse.hpp"
#include "game/dto/UnlockRequestDto.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/model/CosmeticItemSO.hpp"
#include "game/network/BackendConfig.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/ui/UIMessage.hpp"

#include <algorithm>

namespace game {
namespace {

// Each of the three cosmetic slots is kept as a requested index and a worn index. Commands and
// purchases write only the requested side, and ApplyCosmeticsServer derives the worn side from it
// and the owned list. Both backend routines take the same path: post with the account's
// credentials, wait, replace the owned list from the reply, then apply again. That order matters,
// since applying first would judge ownership by the old list. A purchase also reports back to the
// buyer's client, which saves the choice and shows a toast.
constexpr const char* Tag = "cosmetics";
constexpr float EquipVolume = 0.5f;
constexpr float EquipPitchVariance = 0.05f;

using Kind = CosmeticItemSO::Kind;

// Clamps to 0..CountOf(kind)-1: with 5 looks, 9 becomes 4 and -1 becomes 0. The kind needs at
// least one entry, because std::clamp requires an upper bound that is not below the lower one.
std::uint8_t Capped(int index, Kind kind) {
    return static_cast<std::uint8_t>(std::clamp(index, 0, Cosmetics::CountOf(kind) - 1));
}

// Kinds travel as numbers; anything that is neither a look nor a face is a trail.
Kind KindOf(std::int32_t kind) {
    if (kind == static_cast<std::int32_t>(Kind::Look)) return Kind::Look;
    if (kind == static_cast<std::int32_t>(Kind::Face)) return Kind::Face;
    return Kind::Trail;
}

// Ownership is asked anew on each call and the request itself is left unchanged, so a later call
// can still grant it.
std::uint8_t WornOrDefault(const LobbyPlayer& player, Kind kind, std::uint8_t requested) {
    return Cosmetics::Owns(&player, kind, requested) ? requested : std::uint8_t{0};
}

// The account's own credentials only: without them no call is made for this player.
bool HasCredentials(const PlayerAccount& account, const char* call) {
    // Both values must be present; one alone counts as no login.
    if (!account.BackendJwt().empty() && !account.BackendSession().empty()) return true;
    engine::log::Warn(Tag, "[Cosmetics] {} skipped: no backend login for user {}", call, account.userId.Get());
    return false;
}

// Only what the account now owns leaves the bag: a cosmetic the backend did not claim stays an item,
// or the next save would lose it.
void TakeOwnedCosmeticsOutOfBag(PlayerInventory& bag, const LobbyPlayer& owner) {
    InventorySO& slots = bag.InventoryData();
    bool wasRemoved = false;
    // The index moves on after a removal, so the loop relies on RemoveItem emptying a slot in
    // place rather than shifting later ones down.
    for (int index = 0; index < slots.Size(); ++index) {
        const InventoryItem slot = slots.GetItemAt(index);
        if (slot.IsEmpty() || !Cosmetics::OwnsItem(&owner, slot.itemID)) continue;
        slots.RemoveItem(index, slot.quantity);
        wasRemoved = true;
    }
    // One sync after the loop covers all removals, and an unchanged bag causes none.
    if (wasRemoved) bag.SyncToOwner();
}

}  // namespace

// ---- Commands ----

void LobbyPlayer::CmdSetAppearance(std::uint8_t index) {
    if (ForwardCommand<&LobbyPlayer::CmdSetAppearance>(index)) return;
    // Stored before any ownership check; only the apply step below decides whether it is worn.
    requestedAppearance = Capped(index, Kind::Look);
    ApplyCosmeticsServer();
}

void LobbyPlayer::CmdSetTrail(std::uint8_t index) {
    if (ForwardCommand<&LobbyPlayer::CmdSetTrail>(index)) return;
    requestedTrail = Capped(index, Kind::Trail);
    ApplyCosmeticsServer();
}

void LobbyPlayer::CmdSetFace(std::uint8_t index) {
    if (ForwardCommand<&LobbyPlayer::CmdSetFace>(index)) return;
    requestedFace = Capped(index, Kind::Face);
    ApplyCosmeticsServer();
}

// Reports the outcome of UnlockRoutine to the buyer. The kind and index are read only on success,
// which is why the failure path can send 0 for both.
void LobbyPlayer::TargetCosmeticResult(net::NetworkConnection* target, std::string message, bool success,
                                       std::int32_t kind, std::int32_t index) {
    if (ForwardTarget<&LobbyPlayer::TargetCosmeticResult>(target, message, success, kind, index)) return;
    engine::World& world = GetWorld();
    if (success) {
        Cosmetics::SetSavedChoice(world, KindOf(kind), index);
        GameAudio::Play(world, "equip", EquipVolume, EquipPitchVariance);
    }
    if (UIMessage* toast = UIMessage::Instance(world)) {
        toast->ShowMessage(message, success ? UIMessage::MessageType::Success : UIMessage::MessageType::Error);
    }
}

// ---- Server operations ----

void LobbyPlayer::LoadCosmeticsServer() {
    if (!ServerGuard("LobbyPlayer.LoadCosmeticsServer")) return;
    // Returns before the reply has arrived, so a caller must not expect the owned list to be
    // filled yet.
    StartCoroutine(LoadCosmeticsRoutine());
}

// Replaces the list instead of merging, so an id absent from ids is no longer owned. Duplicates
// collapse: 4, 7, 4 is stored as 4, 7. What is worn does not change until ApplyCosmeticsServer
// runs.
void LobbyPlayer::SetUnlockedServer(const std::vector<std::int32_t>& ids) {
    if (!ServerGuard("LobbyPlayer.SetUnlockedServer")) return;
    unlockedCosmetics.Clear();
    for (const std::int32_t id : ids) {
        if (!unlockedCosmetics.Contains(id)) unlockedCosmetics.Add(id);
    }
}

// The pointer is moved into the routine's own parameter, which keeps the cosmetic alive through
// the web wait.
void LobbyPlayer::UnlockCosmeticServer(std::shared_ptr<const CosmeticItemSO> cosmetic) {
    if (!ServerGuard("LobbyPlayer.UnlockCosmeticServer")) return;
    StartCoroutine(UnlockRoutine(std::move(cosmetic)));
}

void LobbyPlayer::ApplyCosmeticsServer() {
    if (!ServerGuard("LobbyPlayer.ApplyCosmeticsServer")) return;
    appearance = WornOrDefault(*this, Kind::Look, requestedAppearance);
    trail = WornOrDefault(*this, Kind::Trail, requestedTrail);
    face = WornOrDefault(*this, Kind::Face, requestedFace);
}

// The routines belong to this component: they stop when the player object goes away, so `this`
// is valid after every wait.
engine::Task LobbyPlayer::LoadCosmeticsRoutine() {
    PlayerAccount* owner = GetObject().Get<PlayerAccount>();
    if (!owner || !HasCredentials(*owner, "Load")) co_return;
    engine::World& world = GetWorld();
    engine::web::WebRequestPtr request = engine::web::WebClientOf(world).PostNoBody(
        BackendConfig::Of(world).CosmeticsClaimItems(),
        BackendConfig::SessionHeaders(owner->BackendJwt(), owner->BackendSession()), CosmeticsTimeoutSeconds);
    co_await engine::web::Await(request);
    // Leaving here keeps the previous owned list, the bag and the worn cosmetics as they were.
    if (!request->IsSuccess()) {
        engine::log::Error(Tag, "[Cosmetics] Laden fehlgeschlagen: HTTP {0} {1}", request->Status(), request->Body());
        co_return;
    }
    const auto reply = engine::json::FromJson<dto::CosmeticsResponse>(request->Body());
    // The list has to be replaced before the bag is searched and the cosmetics are applied, as
    // both steps ask what is owned now.
    SetUnlockedServer(reply.record.unlocked);
    if (auto* bag = GetObject().Get<PlayerInventory>()) TakeOwnedCosmeticsOutOfBag(*bag, *this);
    ApplyCosmeticsServer();
}

engine::Task LobbyPlayer::UnlockRoutine(std::shared_ptr<const CosmeticItemSO> cosmetic) {
    PlayerAccount* owner = GetObject().Get<PlayerAccount>();
    if (!owner || !cosmetic || !HasCredentials(*owner, "Unlock")) co_return;
    engine::World& world = GetWorld();
    const std::string body = engine::json::ToJson(dto::UnlockRequestDto{.itemId = cosmetic->ItemID});
    engine::web::WebRequestPtr request = engine::web::WebClientOf(world).PostJson(
        BackendConfig::Of(world).CosmeticsUnlock(), body,
        BackendConfig::SessionHeaders(owner->BackendJwt(), owner->BackendSession()), CosmeticsTimeoutSeconds);
    co_await engine::web::Await(request);
    // Looked up after the wait, since the player may have disconnected meanwhile. A bot is treated
    // like a missing connection, so the result calls below need to test only buyer.
    net::NetworkConnection* buyer = ConnectionToClient();
    if (buyer && buyer->IsBot()) buyer = nullptr;
    if (!request->IsSuccess()) {
        engine::log::Warn(Tag, "[Cosmetics] Freischalten fehlgeschlagen: HTTP {0} {1}", request->Status(),
                          request->Body());
        // The reply text picks the message: a body containing "gold" in lower case means too
        // little gold, anything else, an empty body included, gives the general failure.
        const bool isGoldShort = request->Body().find("gold") != std::string::npos;
        if (buyer) TargetCosmeticResult(buyer, isGoldShort ? "Not enough gold!" : "Purchase failed!", false, 0, 0);
        co_return;
    }
    const auto reply = engine::json::FromJson<dto::CosmeticsResponse>(request->Body());
    SetUnlockedServer(reply.record.unlocked);
    if (reply.HasRecord()) {
        // The balance comes from the reply and is not worked out from a price here; without a
        // record the old amount stays.
        if (PlayerAccount* account = GetObject().Get<PlayerAccount>()) account->SetGold(reply.record.gold);
    }
    // A purchase also becomes the request for its slot, so it is worn at once if the new list
    // contains it.
    const std::uint8_t index = Capped(cosmetic->Index(), cosmetic->CosmeticKind());
    switch (cosmetic->CosmeticKind()) {
        case Kind::Look: requestedAppearance = index; break;
        case Kind::Face: requestedFace = index; break;
        case Kind::Trail: requestedTrail = index; break;
    }
    ApplyCosmeticsServer();
    if (buyer) {
        TargetCosmeticResult(buyer, "Unlocked: " + cosmetic->DisplayName() + "!", true,
                             static_cast<std::int32_t>(cosmetic->CosmeticKind()), cosmetic->Index());
    }
}

}  // namespace game
