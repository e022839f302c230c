// The lobby record's side of a match: the calls that drive the owning client through it, the
// result record and the way back to the lobby.
#include "game/lobby/LobbyPlayer.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"

#include "net/core/NetworkConnection.hpp"

#include "game/audio/ArenaAmbience.hpp"
#include "game/audio/GameAudio.hpp"
#include "game/audio/MatchAtmosphere.hpp"
#include "game/combat/TeamIdentity.hpp"
#include "game/lobby/LobbySpawn.hpp"
#include "game/match/MatchManager.hpp"
#include "game/match/MeteorFx.hpp"
#include "game/match/UnicornFx.hpp"
#include "game/match/VolcanoFx.hpp"
#include "game/pets/PetCompanion.hpp"
#include "game/player/NetworkEquipment.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/quick_weapons/QuickWeaponController.hpp"
#include "game/ui/LoadingScreen.hpp"
#include "game/ui/LocalCameraBinder.hpp"
#include "game/ui/PerfDebug.hpp"
#include "game/ui/ScreenFader.hpp"
#include "game/ui/UIGameOver.hpp"
#include "game/ui/UILobby.hpp"
#include "game/ui/UIManager.hpp"
#include "game/ui/UIMatchCountdown.hpp"
#include "game/ui/UIMessage.hpp"
#include "game/visuals/BloodMoonOverlay.hpp"
#include "game/visuals/FogOverlay.hpp"

#include <algorithm>

namespace game {
namespace {

// Drives the owning client through a match and brings the player back. The Target methods pass a
// call to that client, where they steer fader, camera, menus, effects and end screens, and several
// also raise an event for other listeners. The way back crosses the network three times:
// CmdReturnToLobby lets the server clear, reset and move the player, TargetReturnToLobby starts
// the client's fade and camera switch, and CmdFinishReturnToLobby has the server finish the
// player's reset. The server part depends on its order, because the reset wipes the match id that
// later steps need.
constexpr const char* Tag = "lobby";
constexpr float AnnounceVolume = 0.5f;

/// The match menu as asked, the lobby menu the other way; nothing without the HUD.
void ShowMenusFor(engine::World& world, bool inMatch) {
    UIManager* hud = UIManager::Instance(world);
    if (!hud) return;
    hud->ShowMatchMenu(inMatch);
    if (UILobby* lobby = UILobby::Instance(world)) lobby->ShowLobbyMenu(!inMatch);
}

}  // namespace

// Each method in this file that forwards itself has an entry here, under a string equal to its
// name. The compiler does not compare the two, so a renamed method needs its string changed by
// hand.
void LobbyPlayer::RegisterMatchCalls() {
    RegisterTarget<&LobbyPlayer::TargetPrepareMatchStart>("TargetPrepareMatchStart");
    RegisterTarget<&LobbyPlayer::TargetMatchTransition>("TargetMatchTransition");
    RegisterTarget<&LobbyPlayer::TargetMatchCountdown>("TargetMatchCountdown");
    RegisterTarget<&LobbyPlayer::TargetUpdateAlivePlayerCount>("TargetUpdateAlivePlayerCount");
    RegisterTarget<&LobbyPlayer::TargetValidateSpectator>("TargetValidateSpectator");
    RegisterTarget<&LobbyPlayer::TargetClearQuickSlots>("TargetClearQuickSlots");
    RegisterTarget<&LobbyPlayer::TargetKillFeed>("TargetKillFeed");
    RegisterTarget<&LobbyPlayer::TargetEventAnnounce>("TargetEventAnnounce");
    RegisterTarget<&LobbyPlayer::TargetMatchEvent>("TargetMatchEvent");
    RegisterTarget<&LobbyPlayer::TargetVolcano>("TargetVolcano");
    RegisterTarget<&LobbyPlayer::TargetVolcanoChest>("TargetVolcanoChest");
    RegisterTarget<&LobbyPlayer::TargetMeteors>("TargetMeteors");
    RegisterRpc<&LobbyPlayer::RpcCelebrateVictory>("RpcCelebrateVictory");
    RegisterTarget<&LobbyPlayer::TargetShowDefeat>("TargetShowDefeat");
    RegisterTarget<&LobbyPlayer::TargetMatchEnded>("TargetMatchEnded");
    RegisterTarget<&LobbyPlayer::TargetReturnToLobby>("TargetReturnToLobby");
    RegisterCommand<&LobbyPlayer::CmdReturnToLobby>("CmdReturnToLobby");
    RegisterCommand<&LobbyPlayer::CmdFinishReturnToLobby>("CmdFinishReturnToLobby");
    RegisterRpc<&LobbyPlayer::RpcRefreshVisuals>("RpcRefreshVisuals");
}

// ---- Match messages (owning client) ----

void LobbyPlayer::TargetPrepareMatchStart(net::NetworkConnection* target) {
    // True means the call has been passed on to the target, so the body must not run here. The
    // other Target methods start with the same step.
    if (ForwardTarget<&LobbyPlayer::TargetPrepareMatchStart>(target)) return;
    engine::World& world = GetWorld();
    if (UILobby* lobby = UILobby::Instance(world)) lobby->SetReadyButtonInteractable(false);
    if (LocalCameraBinder* binder = LocalCameraBinder::Find(world)) binder->FreezeCam();
    // Raised before the fader checks, so listeners hear of the match even when a missing fader
    // ends the method early.
    OnPrepareMatchStart.Invoke();
    ScreenFader* fader = ScreenFader::Instance(world);
    if (!fader) {
        engine::log::Error(Tag, "TargetPrepareMatchStart: ScreenFader.Instance ist NULL!");
        return;
    }
    if (!fader->HasImage()) {
        engine::log::Error(Tag, "TargetPrepareMatchStart: ScreenFader.Instance.fadeImage ist NULL!");
        return;
    }
    // The fade is started, not awaited, so the loading screen begins without waiting for it to
    // end.
    StartCoroutine(fader->FadeOut());
    LoadingScreen::Begin(world);
}

// Serves both directions: inMatch is true on the way into a match and false on the way out.
// Nothing is moved here; newPos only goes to the event's listeners.
void LobbyPlayer::TargetMatchTransition(net::NetworkConnection* target, engine::Vec3 newPos, bool inMatch) {
    if (ForwardTarget<&LobbyPlayer::TargetMatchTransition>(target, newPos, inMatch)) return;
    // The routine waits at least one frame, so it is still running when the event below is raised.
    // Listeners must not take that event as the end of the switch.
    StartCoroutine(MatchTransition(inMatch));
    OnMatchTransition.Invoke(newPos, inMatch);
}

engine::Task LobbyPlayer::MatchTransition(bool inMatch) {
    engine::World& world = GetWorld();
    // Fader and binder are held as handles because either may be destroyed during the wait below;
    // each is tested again before it is used.
    const engine::Handle<ScreenFader> fader(ScreenFader::Instance(world));
    const engine::Handle<LocalCameraBinder> binder(LocalCameraBinder::Find(world));
    if (!inMatch) {
        if (UIGameOver* gameOver = UIGameOver::Find(world)) gameOver->ForceHide();
        // Only the way out ends spectating. On the way in a spectating camera stays as it is, and
        // the check after the wait respects that.
        if (binder) binder->StopSpectating();
    }
    ShowMenusFor(world, inMatch);
    co_await engine::NextFrame();
    // Releases the camera that TargetPrepareMatchStart froze and gives it this player's object. A
    // spectating camera is skipped, so the player being watched is not replaced.
    if (binder && !binder->IsSpectating()) binder->UnfreezeCamera(GetObject());
    // Without a fader there is nothing to fade back in; the rest of the switch has happened.
    if (ScreenFader* shown = fader.Get()) co_await shown->FadeIn();
}

void LobbyPlayer::TargetMatchCountdown(net::NetworkConnection* target, double goTime) {
    if (ForwardTarget<&LobbyPlayer::TargetMatchCountdown>(target, goTime)) return;
    UIMatchCountdown::Begin(GetWorld(), goTime);
    // The remembered pet kind is reset at each countdown, so one from an earlier match is not
    // carried into this one.
    PetCompanion::SetLastLocalPetKind(GetWorld(), PetCompanion::NoPet);
    OnMatchCountdown.Invoke(goTime);
}

void LobbyPlayer::TargetUpdateAlivePlayerCount(net::NetworkConnection* target, std::int32_t alivePlayers,
                                               std::int32_t totalPlayers) {
    if (ForwardTarget<&LobbyPlayer::TargetUpdateAlivePlayerCount>(target, alivePlayers, totalPlayers)) return;
    if (UIManager* hud = UIManager::Instance(GetWorld())) hud->SetAlivePlayerCount(alivePlayers, totalPlayers);
    // Raised whether or not a HUD exists, so other listeners do not depend on it.
    OnAlivePlayerCount.Invoke(alivePlayers, totalPlayers);
}

// Sent by ReturnToLobbyServer to the players still in a match that someone has left, so that a
// camera watching the departed player can check its target.
void LobbyPlayer::TargetValidateSpectator(net::NetworkConnection* target) {
    if (ForwardTarget<&LobbyPlayer::TargetValidateSpectator>(target)) return;
    if (LocalCameraBinder* binder = LocalCameraBinder::Find(GetWorld())) binder->ValidateSpectatorTarget();
}

// The counterpart to ClearMatchItemsServer, which empties inventory and equipment on the server
// and uses this call to empty the quick slots on the owning client.
void LobbyPlayer::TargetClearQuickSlots(net::NetworkConnection* target) {
    if (ForwardTarget<&LobbyPlayer::TargetClearQuickSlots>(target)) return;
    if (auto* quick = GetObject().Get<QuickWeaponController>()) quick->ClearSlots();
}

void LobbyPlayer::TargetKillFeed(net::NetworkConnection* target, std::string message) {
    if (ForwardTarget<&LobbyPlayer::TargetKillFeed>(target, message)) return;
    if (UIMessage* toast = UIMessage::Instance(GetWorld())) toast->ShowMessage(message, UIMessage::MessageType::Info);
}

void LobbyPlayer::TargetEventAnnounce(net::NetworkConnection* target, std::string message) {
    if (ForwardTarget<&LobbyPlayer::TargetEventAnnounce>(target, message)) return;
    engine::World& world = GetWorld();
    PerfDebug::NoteAnnounce(world, message);
    if (UIMessage* toast = UIMessage::Instance(world)) toast->ShowMessage(message, UIMessage::MessageType::Info);
    // Plays even when no toast could be shown. The last argument is the pitch variance; at 0 the
    // alert keeps the same pitch each time.
    GameAudio::Play(world, "event_alert", AnnounceVolume, 0.0f);
}

void LobbyPlayer::TargetMatchEvent(net::NetworkConnection* target, MatchEventFx fx, float seconds) {
    if (ForwardTarget<&LobbyPlayer::TargetMatchEvent>(target, fx, seconds)) return;
    engine::World& world = GetWorld();
    // The server supplies the duration for each effect. There is no default branch, so a value
    // outside the three cases shows nothing.
    switch (fx) {
        case MatchEventFx::FireflyBloom: ArenaAmbience::StartBloom(world, seconds); break;
        case MatchEventFx::Fog: FogOverlay::Show(world, seconds); break;
        case MatchEventFx::BloodMoon: BloodMoonOverlay::Show(world, seconds); break;
    }
}

void LobbyPlayer::TargetVolcano(net::NetworkConnection* target, engine::Vec2 center) {
    if (ForwardTarget<&LobbyPlayer::TargetVolcano>(target, center)) return;
    VolcanoFx::Begin(GetWorld(), center);
}

void LobbyPlayer::TargetVolcanoChest(net::NetworkConnection* target, engine::Vec2 from, engine::Vec2 to) {
    if (ForwardTarget<&LobbyPlayer::TargetVolcanoChest>(target, from, to)) return;
    VolcanoFx::ChestFlight(GetWorld(), from, to);
}

// Only indexes both arrays have are dropped: a wave with fewer delays than positions would
// otherwise read past the delays.
void LobbyPlayer::TargetMeteors(net::NetworkConnection* target, std::vector<engine::Vec2> positions,
                                std::vector<float> delays, bool unicorns) {
    if (ForwardTarget<&LobbyPlayer::TargetMeteors>(target, positions, delays, unicorns)) return;
    engine::World& world = GetWorld();
    // Five positions with three delays give a count of 3, so the last two positions are left out;
    // if either array is empty, nothing falls.
    const std::size_t count = std::min(positions.size(), delays.size());
    for (std::size_t i = 0; i < count; ++i) {
        if (unicorns) {
            // The loop hands over the whole wave at once; the spacing comes from the delay passed
            // with each drop.
            UnicornFx::Fall(world, positions[i], delays[i]);
        } else {
            MeteorFx::Fall(world, positions[i], delays[i]);
        }
    }
}

// Takes no connection, unlike the Target calls. The celebration is tied to this record's object,
// whichever client runs it.
void LobbyPlayer::RpcCelebrateVictory() {
    if (ForwardRpc<&LobbyPlayer::RpcCelebrateVictory>()) return;
    MatchAtmosphere::Celebrate(GetWorld(), GetObject());
}

// Carries no values of its own: colour and equipment are refreshed from what the components on
// this object hold at that moment, and a missing component is skipped.
void LobbyPlayer::RpcRefreshVisuals() {
    if (ForwardRpc<&LobbyPlayer::RpcRefreshVisuals>()) return;
    if (auto* team = GetObject().Get<TeamIdentity>()) team->ApplyTeamColor();
    if (auto* equipment = GetObject().Get<NetworkEquipment>()) equipment->ForceRefresh();
}

// Plays the losing ending whatever result.won says, whereas TargetMatchEnded follows that flag.
// Both open the same end screen but raise different events, so a listener can tell them apart.
void LobbyPlayer::TargetShowDefeat(net::NetworkConnection* target, MatchResult result) {
    if (ForwardTarget<&LobbyPlayer::TargetShowDefeat>(target, result)) return;
    MatchAtmosphere::PlayEnding(GetWorld(), false);
    if (UIGameOver* gameOver = UIGameOver::Find(GetWorld())) gameOver->ShowEndScreen(result);
    OnShowDefeat.Invoke(result);
}

void LobbyPlayer::TargetMatchEnded(net::NetworkConnection* target, MatchResult result) {
    if (ForwardTarget<&LobbyPlayer::TargetMatchEnded>(target, result)) return;
    MatchAtmosphere::PlayEnding(GetWorld(), result.won);
    if (UIGameOver* gameOver = UIGameOver::Find(GetWorld())) gameOver->ShowEndScreen(result);
    OnMatchEnded.Invoke(result);
}

// ---- Result ----

MatchResult LobbyPlayer::BuildMatchResult(bool won, std::int32_t goldReward, std::int32_t totalPlayers) const {
    // Off the server the caller gets a default result rather than an error, so an empty record can
    // mean a call from the wrong side.
    if (!ServerGuard("LobbyPlayer.BuildMatchResult")) return {};
    // Copies the current match fields, so it has to run before ResetMatchPlayer resets the
    // statistics. For a winner killedBy stays empty even if matchKilledBy still holds a name.
    return MatchResult{.won = won,
                       .goldReward = goldReward,
                       .placement = matchPlacement.Get(),
                       .totalPlayers = totalPlayers,
                       .kills = matchKills.Get(),
                       .monsterKills = matchMonsterKills,
                       .damageDealt = matchDamage,
                       .survivedSeconds = matchSurvivedSeconds,
                       .killedBy = won ? std::string() : matchKilledBy};
}

// ---- Return to the lobby ----

void LobbyPlayer::CmdReturnToLobby() {
    if (ForwardCommand<&LobbyPlayer::CmdReturnToLobby>()) return;
    // The work sits in a separate server method, so server code can send a player back without a
    // client's request.
    ReturnToLobbyServer();
}

// Last leg of the way back. ReturnToLobbyRoutine sends it after camera and menus have switched and
// before the fade-in, so the player hidden by HideForTransition stays that way until then.
void LobbyPlayer::CmdFinishReturnToLobby() {
    if (ForwardCommand<&LobbyPlayer::CmdFinishReturnToLobby>()) return;
    if (Player* player = GetObject().Get<Player>()) player->ResetPlayerStateVis();
}

void LobbyPlayer::ReturnToLobbyServer() {
    if (!ServerGuard("LobbyPlayer.ReturnToLobbyServer")) return;
    // Saved before ResetMatchPlayer sets the field to -1. For a player leaving match 7, the
    // spectator search and OnPlayerLeft below must still get 7; reading the field at that point
    // would give them -1.
    const std::int32_t leftMatchId = currentMatchId.Get();
    ClearMatchItemsServer();
    if (Player* player = GetObject().Get<Player>()) player->HideForTransition();
    ResetMatchPlayer();
    engine::World& world = GetWorld();
    // Runs after the reset, so when a match is left this record no longer carries its id and is
    // not among the recipients. The search returns only records with a connection, so the one
    // passed on is not null.
    for (LobbyPlayer* record : SpectatorsToValidate(leftMatchId))
        record->TargetValidateSpectator(record->ConnectionToClient());
    const engine::Vec3 spot = LobbySpawn::PickSpot(world, SpawnPosition(), &GetObject());
    if (MatchManager* matches = MatchManager::Instance(world)) matches->OnPlayerLeft(this, leftMatchId);
    GetObject().SetPosition(spot);
    // Sent last, once the reset and the move are done, because the client answers with
    // CmdFinishReturnToLobby, which builds on that state.
    TargetReturnToLobby(ConnectionToClient(), spot);
}

// Bots' connections drop what they are sent; they are left out.
std::vector<LobbyPlayer*> LobbyPlayer::SpectatorsToValidate(std::int32_t matchId) const {
    std::vector<LobbyPlayer*> recipients;
    for (LobbyPlayer* record : GetWorld().FindAll<LobbyPlayer>(true)) {
        const net::NetworkConnection* connection = record->ConnectionToClient();
        // Takes each connected human in the match, not just those known to be spectating; the
        // camera binder on the client decides whether its target needs a change.
        if (record->currentMatchId.Get() == matchId && connection && !connection->IsBot()) recipients.push_back(record);
    }
    return recipients;
}

void LobbyPlayer::ClearMatchItemsServer() {
    if (!ServerGuard("LobbyPlayer.ClearMatchItemsServer")) return;
    net::NetworkConnection* connection = ConnectionToClient();
    if (auto* inventory = GetObject().Get<PlayerInventory>()) {
        // Cosmetic items stay because one the backend has not claimed exists only as an item in
        // the bag, and clearing it here would lose it.
        inventory->ClearExceptCosmetics();
        // Sent after the clearing, so the client receives the reduced list. Without a connection
        // the server side is still cleared and only the messages are left out.
        if (connection) inventory->TargetSyncInventory(connection, inventory->InventoryData().GetList());
    }
    if (auto* equipment = GetObject().Get<NetworkEquipment>()) equipment->ClearAll();
    if (connection) TargetClearQuickSlots(connection);
}

void LobbyPlayer::ResetMatchPlayer() {
    if (!ServerGuard("LobbyPlayer.ResetMatchPlayer")) return;
    if (auto* team = GetObject().Get<TeamIdentity>()) team->teamId = TeamIdentity::NoTeam;
    // -1 stands for no match. SpectatorsToValidate compares this field, so the player drops out of
    // the old match's recipients from here on.
    currentMatchId = -1;
    currentMatchCenter = engine::Vec3{};
    ResetMatchStats(0);
    isReady = false;
    Player* player = GetObject().Get<Player>();
    // The record's own fields are already reset at this point, so they are cleared even for an
    // object without a Player.
    if (!player) return;
    // Has to come before ResetPlayerState: it covers the next level popup, so setting it after the
    // reset would be too late for a popup the reset causes.
    if (auto* playerStats = GetObject().Get<PlayerStats>()) playerStats->SuppressNextLevelPopup();
    player->ResetPlayerState();
}

void LobbyPlayer::TargetReturnToLobby(net::NetworkConnection* target, engine::Vec3 lobbyPos) {
    if (ForwardTarget<&LobbyPlayer::TargetReturnToLobby>(target, lobbyPos)) return;
    StartCoroutine(ReturnToLobbyRoutine());
}

engine::Task LobbyPlayer::ReturnToLobbyRoutine() {
    engine::World& world = GetWorld();
    const engine::Handle<ScreenFader> fader(ScreenFader::Instance(world));
    // Awaited, so the camera jump and the menu change below happen behind the dark screen. Without
    // a fader the switch still takes place, only in view.
    if (ScreenFader* shown = fader.Get()) co_await shown->FadeOut();
    if (LocalCameraBinder* binder = LocalCameraBinder::Find(world)) {
        binder->SetTarget(GetObject());
        binder->SetCamOffset(0.0f);
        // Comes after the new target and offset are set, so the jump already uses both.
        binder->ForceSnap();
    }
    if (UIGameOver* gameOver = UIGameOver::Find(world)) gameOver->ForceHide();
    ShowMenusFor(world, false);
    // The two waits let the next frame run to its end with the new camera and menus before the
    // server is asked to finish the player's reset.
    co_await engine::NextFrame();
    co_await engine::EndOfFrame();
    CmdFinishReturnToLobby();
    // Fetched through the handle again, as the fader may have gone during the waits.
    if (ScreenFader* shown = fader.Get()) co_await shown->FadeIn();
}

}  // namespace game
