// The duo rules of the lobby record: invite, answer, leave, and the partner's ready state.
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/text/RichText.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkConnection.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/chat/ChatModeration.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/ui/UIMessage.hpp"
#include "game/ui/UIPartyInvite.hpp"

namespace game {
namespace {

/// A player's name inside a toast line, which reads markup: shown as typed.
std::string ToastName(const LobbyPlayer& player) { return engine::text::EscapeRichText(player.DisplayName()); }

// A missing identity and an object without a LobbyPlayer both give null, so callers need only one
// test.
LobbyPlayer* RecordOf(const net::NetworkIdentity* identity) {
    return identity ? identity->GetObject().Get<LobbyPlayer>() : nullptr;
}

}  // namespace

LobbyPlayer* LobbyPlayer::Partner() const {
    const std::uint32_t id = partnerNetId.Get();
    // 0 means no partner.
    if (id == 0) return nullptr;
    net::NetworkContext& network = Network();
    // Where a server is active its table is used, also when a client runs beside it. The lookup
    // can fail although an id is set, so callers must test the result for null.
    if (network.IsServerActive()) return RecordOf(network.Server().FindIdentity(id));
    return RecordOf(network.Client().FindIdentity(id));
}

LobbyPlayer* LobbyPlayer::FindServerPlayer(std::uint32_t netId) const {
    return RecordOf(Network().Server().FindIdentity(netId));
}

// Both records must name each other: if 12 names 15 but 15 names 20 or 0, they are not a duo.
bool LobbyPlayer::IsMutualWith(const LobbyPlayer& other) const {
    return partnerNetId.Get() == other.NetId() && other.partnerNetId.Get() == NetId();
}

// Prefers the linked account and otherwise searches the object; a missing account or an empty name
// gives the default. The text is returned unescaped, so toast lines use ToastName instead.
std::string LobbyPlayer::DisplayName() const {
    const PlayerAccount* named = account ? account.Get() : GetObject().Get<PlayerAccount>();
    if (named && !named->playerName.Get().empty()) return named->playerName.Get();
    return DefaultDisplayName;
}

// Messages to bots and to players without a connection are dropped, so callers need not check
// first.
void LobbyPlayer::TellParty(const std::string& message) {
    if (!ServerGuard("LobbyPlayer.TellParty")) return;
    net::NetworkConnection* connection = ConnectionToClient();
    if (!connection || connection->IsBot()) return;
    TargetPartyMessage(connection, message);
}

// ---- Commands ----

void LobbyPlayer::CmdInviteToParty(std::uint32_t targetNetId) {
    if (ForwardCommand<&LobbyPlayer::CmdInviteToParty>(targetNetId)) return;
    const float now = Now();
    if (now < nextInviteTime) return;
    // Starts the cooldown before the target is checked, so an invite that fails also uses it up.
    // Were InviteCooldown 2, a call at 10 would block those before 12, and one at exactly 12 would
    // pass.
    nextInviteTime = now + InviteCooldown;
    LobbyPlayer* target = FindServerPlayer(targetNetId);
    if (!target || target == this || target->isBot.Get()) return;
    if (HasPartner()) {
        TellParty("Leave your duo first to invite someone else.");
    } else if (target->HasPartner()) {
        TellParty(ToastName(*target) + " is already in a duo.");
    } else if (!IsInMatch() && !target->IsInMatch()) {
        // A player holds one pending invite. A newer one overwrites it, and the earlier inviter
        // can then no longer be accepted.
        target->pendingInviteFrom = NetId();
        target->pendingInviteTime = now;
        if (net::NetworkConnection* targetConnection = target->ConnectionToClient()) {
            target->TargetPartyInvite(targetConnection, NetId(), DisplayName());
        }
        TellParty("Duo invite sent to " + ToastName(*target) + ".");
    } else {
        TellParty(ToastName(*target) + " is in a match right now.");
    }
}

void LobbyPlayer::CmdAnswerPartyInvite(std::uint32_t inviterNetId, bool accept) {
    if (ForwardCommand<&LobbyPlayer::CmdAnswerPartyInvite>(inviterNetId, accept)) return;
    // Any answer, right or wrong, uses up the pending invite.
    const bool isPendingInviter = inviterNetId == pendingInviteFrom && pendingInviteFrom != 0;
    pendingInviteFrom = 0;
    // The test against 0 above keeps an answer naming id 0 from matching when no invite is
    // pending.
    if (!isPendingInviter) return;
    // An invite exactly InviteTimeout old still counts; an older one ends without a message.
    if (Now() - pendingInviteTime > InviteTimeout) return;
    LobbyPlayer* inviter = FindServerPlayer(inviterNetId);
    if (!inviter) return;
    if (!accept) {
        inviter->TellParty(ToastName(*this) + " declined your duo invite.");
        return;
    }
    // Checked again because either player may have joined a duo or a match since the invite was
    // sent.
    if (HasPartner() || inviter->HasPartner() || IsInMatch() || inviter->IsInMatch()) {
        TellParty("The duo could not be formed.");
        return;
    }
    // Both links are set together, since IsMutualWith demands both directions. Both ready flags
    // are then dropped, so neither player enters the duo with a ready given beforehand.
    partnerNetId = inviter->NetId();
    inviter->partnerNetId = NetId();
    isReady = false;
    inviter->isReady = false;
    // The inviter's mode wins; if it is None, this player's own choice stays.
    if (inviter->SelectedMode.Get() != GameMode::None) SelectedMode = inviter->SelectedMode.Get();
    TellParty("You are now a duo with " + ToastName(*inviter) + "!");
    inviter->TellParty("You are now a duo with " + ToastName(*this) + "!");
}

void LobbyPlayer::CmdLeaveParty() {
    if (ForwardCommand<&LobbyPlayer::CmdLeaveParty>()) return;
    LeavePartyServer(LeftDuoReason);
}

// ---- Server operations ----

void LobbyPlayer::LeavePartyServer(const std::string& reason) {
    if (!ServerGuard("LobbyPlayer.LeavePartyServer")) return;
    if (!HasPartner()) return;
    // Must be fetched before the id is cleared, because Partner() reads that id.
    LobbyPlayer* partner = Partner();
    partnerNetId = 0;
    // Only a partner that still points back is released; one linked to someone else keeps that
    // link.
    if (partner && partner->partnerNetId.Get() == serverNetId) {
        partner->partnerNetId = 0;
        // A ready flag is withdrawn only in the lobby; a partner elsewhere keeps its state.
        if (partner->isReady.Get() && partner->IsInLobby()) partner->isReady = false;
        partner->TellParty(ToastName(*this) + " " + reason + ".");
    }
    // The leaver is told only for this reason; with any other, just the partner gets a message.
    // The reason is set between the name and a full stop, so it must read as the rest of a
    // sentence.
    if (reason == LeftDuoReason) TellParty("You left the duo.");
}

void LobbyPlayer::SyncPartnerReady(bool ready, GameMode mode) {
    if (!ServerGuard("LobbyPlayer.SyncPartnerReady")) return;
    LobbyPlayer* partner = Partner();
    // A one-sided link changes nothing on the other player.
    if (!partner || !IsMutualWith(*partner)) return;
    if (partner->IsInLobby()) {
        // A partner whose match is being prepared keeps its state: no ready during the hold.
        if (!ready || !partner->isMatchBeingPrepared) partner->isReady = ready;
        // The mode is copied even when the ready flag was held back above.
        partner->SelectedMode = mode;
    } else if (ready) {
        // The partner's record is left alone here, and the notice appears only when ready is set,
        // not when it is withdrawn.
        TellParty("Your duo partner is still in a match - you will start together.");
    }
}

// ---- Target calls (owning client) ----

void LobbyPlayer::TargetPartyMessage(net::NetworkConnection* target, std::string message) {
    if (ForwardTarget<&LobbyPlayer::TargetPartyMessage>(target, message)) return;
    if (UIMessage* toast = UIMessage::Instance(GetWorld())) toast->ShowMessage(message, UIMessage::MessageType::Info);
}

void LobbyPlayer::TargetPartyInvite(net::NetworkConnection* target, std::uint32_t inviterNetId,
                                    std::string inviterName) {
    if (ForwardTarget<&LobbyPlayer::TargetPartyInvite>(target, inviterNetId, inviterName)) return;
    // The block is applied on the invited client and the server is not told, so the pending invite
    // there stays until it is answered, replaced or too old.
    if (ChatModeration::Of(GetWorld()).IsBlocked(inviterName)) return;
    UIPartyInvite::Show(GetWorld(), inviterNetId, inviterName);
}

}  // namespace game
