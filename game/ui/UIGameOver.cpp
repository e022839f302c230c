/*
 * Runs the end screen in passes over one panel: the local player's death brings it up with a
 * default-built result marked as placeholder, and a call with the real result fills it in.
 * gameOverShown tells the first pass from later ones, so the sound, the lobby button reset and the
 * switch to spectating belong to the first alone. Leaving runs as a coroutine that hides the
 * panel, waits a limited time for the stats refresh and then sends the return command. ForceHide
 * clears the flags so that the next showing counts as a first one again.
 */
#include "game/ui/UIGameOver.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/text/RichText.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/LayoutRebuilder.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/combat/Health.hpp"
#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/network/LoginManager.hpp"
#include "game/pets/PetCompanion.hpp"
#include "game/pets/PetSprites.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/ui/LocalCameraBinder.hpp"

#include <fmt/format.h>

#include <memory>
#include <string>
#include <vector>

namespace game {
namespace {

void SetText(const engine::Handle<engine::ui::Text>& text, const std::string& content) {
    if (engine::ui::Text* shown = text.Get()) shown->text = content;
}

// The dash keeps "not known yet" apart from a true zero: no kills in a real result reads "0".
std::string CountOrDash(std::int32_t value, bool isPlaceholder) {
    return isPlaceholder ? "-" : std::to_string(value);
}

}  // namespace

UIGameOver* UIGameOver::Find(engine::World& world) { return world.FindFirst<UIGameOver>(true); }

// Minutes are not folded into hours: 125 seconds give "2:05" and 3725 give "62:05".
std::string UIGameOver::SurvivedText(std::int32_t seconds) {
    if (seconds <= 0) return "-";
    return fmt::format("{0}:{1:02}", seconds / 60, seconds % 60);
}

void UIGameOver::Start() {
    // An end screen shown before Start ran has to stay up, so the panel is hidden only if nothing
    // was shown yet.
    if (panel && !gameOverShown) panel->SetActive(false);
    if (engine::ui::Button* button = lobbyButton.Get()) {
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener([this] { LeaveToLobby(); });
    }
    if (engine::ui::Button* button = spectateButton.Get()) {
        button->onClick.RemoveAllListeners();
        button->onClick.AddListener([this] { HidePanelForSpectating(); });
    }
    StartCoroutine(WatchForLocalDeath());
}

// The local player may not exist yet when Start runs, so the subscription waits for it. The Health
// is kept in a handle so that OnDestroy can unsubscribe with the same key.
engine::Task UIGameOver::WatchForLocalDeath() {
    engine::World& world = GetWorld();
    co_await engine::WaitUntil([&world] { return Player::LocalPlayer(world) != nullptr; });
    const Player* local = Player::LocalPlayer(world);
    if (!local) co_return;
    health = local->Health();
    if (Health* own = health.Get()) own->OnDied.Subscribe(this, [this] { ShowGameOver(); });
}

void UIGameOver::OnDestroy() {
    if (Health* own = health.Get()) own->OnDied.Unsubscribe(this);
}

bool UIGameOver::PanelVisible() const { return panel && panel->IsActiveSelf(); }

void UIGameOver::ShowGameOver() { ShowEndScreen(MatchResult{}, true); }

// Can be called repeatedly. A placeholder leaves result and hasResult alone, so a death reported
// after the real result does not wipe what Result returns.
void UIGameOver::ShowEndScreen(const MatchResult& shown, bool isPlaceholder) {
    const bool isFirstShow = !gameOverShown;
    if (!isPlaceholder) {
        result = shown;
        hasResult = true;
    }
    gameOverShown = true;
    // The sound follows the first pass only: if a placeholder came first, the real result changes
    // the title and numbers silently.
    if (isFirstShow) GameAudio::Play(GetWorld(), shown.won ? "victory" : "gameover", SoundVolume, 0.0f);
    if (panel) panel->SetActive(true);
    // Filling in the result later must not touch the button or leaving, so both are reset on the
    // first pass only.
    if (engine::ui::Button* button = lobbyButton.Get(); button && isFirstShow) {
        button->interactable = true;
        leaving = false;
    }
    if (spectateButton) spectateButton->GetObject().SetActive(!shown.won);
    SetText(victoryText, shown.won ? "VICTORY!" : "GAME OVER");
    if (engine::ui::Image* icon = titleIcon.Get(); icon && winIcon && loseIcon) icon->sprite = shown.won ? winIcon : loseIcon;
    // Either of these two widgets selects the detailed layout; rewardsText is then left unwritten
    // even if it is set.
    if (placementText || killsValue) {
        FillDetails(shown, isPlaceholder);
    } else if (rewardsText) {
        FillSummary(shown, isPlaceholder, isFirstShow);
    }
    // The camera starts spectating once per showing. After a placeholder it is already doing so
    // when the result arrives, and a winner's first pass leaves it as it is.
    if (!isFirstShow || shown.won) return;
    if (LocalCameraBinder* binder = LocalCameraBinder::Find(GetWorld())) binder->StartSpectating();
}

// hasDetails makes real numbers final until a reset: if a result wrote 3 kills and a placeholder
// follows, the early return keeps the 3 instead of putting a dash over it.
void UIGameOver::FillDetails(const MatchResult& result, bool isPlaceholder) {
    if (isPlaceholder && hasDetails) return;
    if (!isPlaceholder) hasDetails = true;
    const bool hasRank = result.placement > 0 && result.totalPlayers > 0;
    SetText(placementText, hasRank ? fmt::format("RANK {0} OF {1}", result.placement, result.totalPlayers) : "");
    if (engine::ui::Text* cause = killedByText.Get()) {
        // The killer's name is player text: shown as typed, never read as markup.
        const std::string killer = result.killedBy.value_or("");
        cause->text = result.won ? "Last one standing!" : killer.empty() ? "" : engine::text::EscapeRichText(killer);
        cause->GetObject().SetActive(!cause->text.empty());
    }
    SetText(killsValue, CountOrDash(result.kills, isPlaceholder));
    SetText(monstersValue, CountOrDash(result.monsterKills, isPlaceholder));
    SetText(damageValue, CountOrDash(result.damageDealt, isPlaceholder));
    SetText(timeValue, isPlaceholder ? "-" : SurvivedText(result.survivedSeconds));
    SetText(goldValue, result.goldReward <= 0 ? "0" : fmt::format("+{0}", result.goldReward));
    // The level is read from the local player's stats and not from the match result, so even a
    // placeholder can show it.
    const Player* local = Player::LocalPlayer(GetWorld());
    const auto* stats = local ? local->GetObject().Get<PlayerStats>() : nullptr;
    SetText(levelValue, stats ? std::to_string(stats->level.Get()) : "-");
    FillCompanion();
    if (panel) {
        // Texts and row visibility have just changed, so the layout is rebuilt now instead of on a
        // later pass.
        if (auto* rect = panel->Get<engine::ui::RectTransform>()) engine::ui::LayoutRebuilder::ForceRebuildLayoutImmediate(*rect);
    }
}

void UIGameOver::FillCompanion() {
    const int kind = PetCompanion::LastLocalPetKind(GetWorld());
    if (petRow) petRow->SetActive(kind >= 0);
    // A negative kind means there is no pet to show. Returning here also keeps it from being cast
    // to a huge index into Kinds below.
    if (kind < 0) return;
    SetText(petText, "Companion: " + PetCompanion::ShortName(kind));
    // The first frame of the kind's sheet: the pet facing the player.
    if (engine::ui::Image* icon = petIcon.Get()) {
        const PetSprites::Frames frames = PetSprites::Get(GetWorld(), PetCompanion::Kinds[static_cast<std::size_t>(kind)].sheet);
        icon->sprite = frames && !frames->empty() ? frames->front() : nullptr;
        // Without a frame the image is switched off, since an image with no sprite would draw as a
        // plain box.
        icon->SetEnabled(icon->sprite != nullptr);
    }
}

// Builds one text from the lines that have something to say: rank 3 of 10, one kill and 50 gold
// become "Rank 3 of 10", "1 Kill" and "+50 Gold" on three lines.
void UIGameOver::FillSummary(const MatchResult& result, bool isPlaceholder, bool isFirstShow) {
    std::vector<std::string> lines;
    if (result.placement > 0 && result.totalPlayers > 0) lines.push_back(fmt::format("Rank {0} of {1}", result.placement, result.totalPlayers));
    if (!isPlaceholder) lines.push_back(result.kills == 1 ? "1 Kill" : fmt::format("{0} Kills", result.kills));
    if (result.goldReward > 0) lines.push_back(fmt::format("+{0} Gold", result.goldReward));
    // Only a placeholder can get here, because a real result adds its kills line. The text is
    // blanked on the first pass alone, so a late placeholder leaves an earlier result readable.
    if (lines.empty()) {
        if (isFirstShow) SetText(rewardsText, "");
        return;
    }
    std::string joined;
    for (const std::string& line : lines) joined += (joined.empty() ? "" : "\n") + line;
    SetText(rewardsText, joined);
}

// Polls the panel, so it works whichever method toggled it. hiddenByUs holds the last state
// applied, and the objects are touched only when that changes; when the panel goes, each is set
// active.
void UIGameOver::LateUpdate() {
    if (hideWhileVisible.empty()) return;
    const bool isVisible = PanelVisible();
    if (isVisible == hiddenByUs) return;
    hiddenByUs = isVisible;
    for (const engine::Handle<engine::Object>& object : hideWhileVisible) {
        if (object) object->SetActive(!isVisible);
    }
}

// The stored result itself is not cleared, so callers have to ask HasResult before relying on
// Result.
void UIGameOver::ForceHide() {
    hasResult = false;
    gameOverShown = false;
    leaving = false;
    hasDetails = false;
    if (panel) panel->SetActive(false);
    if (engine::ui::Button* button = lobbyButton.Get()) button->interactable = false;
}

// gameOverShown stays set, which is what lets ShowPanel bring the panel back.
void UIGameOver::HidePanelForSpectating() {
    if (panel) panel->SetActive(false);
}

void UIGameOver::ShowPanel() {
    if (gameOverShown && panel) panel->SetActive(true);
}

// leaving blocks a second coroutine from repeated calls.
void UIGameOver::LeaveToLobby() {
    if (leaving) return;
    leaving = true;
    if (engine::ui::Button* button = lobbyButton.Get()) button->interactable = false;
    StartCoroutine(ReturnToLobby());
}

engine::Task UIGameOver::ReturnToLobby() {
    engine::World& world = GetWorld();
    if (LocalCameraBinder* binder = LocalCameraBinder::Find(world)) {
        binder->StopSpectating();
        binder->FreezeCam();
    }
    // Cleared before the wait below, so ShowPanel cannot bring the panel back while the refresh is
    // running.
    gameOverShown = false;
    hasDetails = false;
    if (panel) panel->SetActive(false);
    if (LoginManager* login = world.FindFirst<LoginManager>()) {
        // The refresh has its own limit; the way back never waits longer than this one.
        isStatsRefreshed = false;
        // The flag is cleared before this start; one left over from an earlier return would end
        // the wait at once.
        StartCoroutine(RefreshStats(login));
        // Unscaled time keeps the limit running even if the game is paused by its time scale.
        // Starting at 100.0, the wait ends at 110.0 at the latest.
        const double giveUpAt = world.GetTime().unscaledTime + StatsRefreshLimitSeconds;
        co_await engine::WaitUntil([this, giveUpAt] { return isStatsRefreshed || GetWorld().GetTime().unscaledTime >= giveUpAt; });
    }
    // Looked up after the wait, because the record may have gone in the meantime.
    LobbyPlayer* record = GameInput::LocalLobbyPlayer(world);
    if (!record) co_return;
    if (auto* stats = record->GetObject().Get<PlayerStats>()) stats->SuppressNextLevelPopup();
    record->CmdReturnToLobby();
}

// Runs as its own coroutine so that ReturnToLobby can stop waiting for it; the flag is the only
// link between the two.
engine::Task UIGameOver::RefreshStats(LoginManager* login) {
    co_await login->RefreshStatsCoroutine();
    isStatsRefreshed = true;
}

}  // namespace game
