/*
 * Drives the lobby screen from three sources: the widgets' events, the lobby manager's change
 * event and a per-frame Update. Start hooks up the events and OnDestroy removes them again. A
 * lobby change runs UpdatePlayerList, which takes one snapshot of the players and feeds the row
 * data, the row objects, the ready look and the queue line from it. Update first polls for the
 * local player's lobby record, then only keeps a visible queue line counting. What the screen
 * shows is also kept in plain fields, so the getters answer without the widgets.
 */
#include "game/ui/UILobby.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/strings/CaseMapping.hpp"
#include "engine/text/FontLibrary.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/ContentSizeFitter.hpp"
#include "engine/ui/HorizontalLayoutGroup.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/Toggle.hpp"
#include "game/lobby/LobbyManager.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/lobby/UIPlayerListRow.hpp"
#include "game/lobby/UIReadyButton.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/ui/KitAssets.hpp"
#include "game/ui/KitStyle.hpp"
#include "game/ui/SceneInstance.hpp"
#include "game/ui/UIPartyInvite.hpp"
#include "game/ui/UIPlayerMenu.hpp"
#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace game {
namespace {

constexpr const char* Tag = "lobby";
constexpr engine::Color QueuePanelFallback{0.08f, 0.06f, 0.05f, 0.95f};

PlayerAccount* AccountOf(const LobbyPlayer& player) { return player.GetObject().Get<PlayerAccount>(); }

// An object without an account gives an empty name, so callers need no null check.
std::string NameOf(const LobbyPlayer& player) {
    const PlayerAccount* account = AccountOf(player);
    return account ? account->playerName.Get() : std::string();
}

/// A format of the scene with one number; a broken format shows the number alone.
std::string FormatNumber(const std::string& format, int value) {
    try {
        // The format is known only at run time, so fmt checks it here and throws on a bad one
        // instead of failing the build. "Wins: {0}" with 7 gives "Wins: 7".
        return fmt::format(fmt::runtime(format), value);
    } catch (const fmt::format_error&) {
        engine::log::Warn(Tag, "bad number format \"{}\"", format);
        return std::to_string(value);
    }
}

// Keeps the order of AllPlayers, which becomes the order of the rows. The result holds no null
// pointers.
std::vector<LobbyPlayer*> InLobby(const engine::World& world) {
    std::vector<LobbyPlayer*> listed;
    for (LobbyPlayer* player : LobbyPlayer::AllPlayers(world)) {
        if (player && player->IsInLobby()) listed.push_back(player);
    }
    return listed;
}

}  // namespace

UILobby* UILobby::Instance(const engine::World& world) { return SceneInstance<UILobby>::Get(world); }

std::string UILobby::ModeName(GameMode mode, const char* other) {
    switch (mode) {
        case GameMode::Deathmatch: return "DM";
        case GameMode::TeamDeathmatch: return "TDM";
        case GameMode::None: break;
    }
    // Reached for None and for a value outside the enum, so the caller picks the wording for "no
    // mode".
    return other;
}

// The player count is tested before the time, so a full queue reads as a match start even after
// the wait has run out. With 1 player, 9 seconds and TeamDeathmatch the line is "TDM: players 1/2
// - bots in 9s".
std::string UILobby::QueueLineText(int count, int secondsLeft, GameMode mode) {
    if (count >= MinPlayersForMatch) return "<color=#7bd85a>Starting match...</color>";
    if (secondsLeft <= 0) return "<color=#7bd85a>Starting with bots...</color>";
    return fmt::format("{0}: players {1}/{2} - bots in {3}s", mode == GameMode::TeamDeathmatch ? "TDM" : "DM", count,
                       MinPlayersForMatch, secondsLeft);
}

void UILobby::Awake() { SceneInstance<UILobby>::Set(*this); }

engine::Object* UILobby::LobbyMenu() const { return lobbyMenu.Get(); }
engine::ui::Toggle* UILobby::DeathmatchToggle() const { return deathmatchToggle.Get(); }
engine::ui::Toggle* UILobby::TeamDeathmatchToggle() const { return teamDeathmatchToggle.Get(); }
engine::ui::Text* UILobby::GoldText() const { return goldText.Get(); }
engine::ui::Text* UILobby::PlayerCountText() const { return playerCountText.Get(); }
engine::Object* UILobby::QueuePanel() const { return queuePanel.Get(); }
engine::ui::Text* UILobby::QueueStatusText() const { return queueStatusText.Get(); }
LobbyPlayer* UILobby::LocalPlayer() const { return localPlayer.Get(); }

void UILobby::Start() {
    // The listener ids are kept because OnDestroy needs them to remove exactly these callbacks.
    if (readyButton) readyListener = readyButton->onClick.AddListener([this] { OnReadyClicked(); });
    // Both tabs share this handler; it does not learn which tab fired, so SendChosenMode reads the
    // toggles itself.
    const auto onToggle = [this](bool isOn) { OnModeToggled(isOn); };
    if (deathmatchToggle) deathmatchListener = deathmatchToggle->onValueChanged.AddListener(onToggle);
    if (teamDeathmatchToggle) teamDeathmatchListener = teamDeathmatchToggle->onValueChanged.AddListener(onToggle);
    if (LobbyManager* manager = LobbyManager::Instance(GetWorld())) {
        manager->OnLobbyChanged.Subscribe(this, [this] { UpdatePlayerList(); });
    }
}

// The callbacks capture this component, so one left behind would run on a destroyed object. The
// account subscription comes from BindPlayer, the others from Start.
void UILobby::OnDestroy() {
    if (readyButton) readyButton->onClick.RemoveListener(readyListener);
    if (deathmatchToggle) deathmatchToggle->onValueChanged.RemoveListener(deathmatchListener);
    if (teamDeathmatchToggle) teamDeathmatchToggle->onValueChanged.RemoveListener(teamDeathmatchListener);
    if (LobbyManager* manager = LobbyManager::Instance(GetWorld())) manager->OnLobbyChanged.Unsubscribe(this);
    if (PlayerAccount* account = playerAccount.Get()) account->onGoldChanged.Unsubscribe(this);
}

void UILobby::Update() {
    // Without a local record there is nothing to count down, so the frame ends after the search
    // and the queue line waits for a later frame.
    if (!localPlayer) {
        FindLocalPlayer();
        return;
    }
    const engine::Object* panel = queuePanel.Get();
    // This path only refreshes a panel that is already shown. Showing it for the first time is
    // left to UpdatePlayerList, which runs when the lobby changes.
    if (!panel || !panel->IsActiveSelf() || Now() < nextQueueRefresh) return;
    nextQueueRefresh = Now() + QueueRefreshSeconds;
    UpdateQueueStatus(localPlayer.Get(), InLobby(GetWorld()));
}

// The local identity may not exist yet or may carry no LobbyPlayer; the handle then stays unset
// and Update tries again next frame.
void UILobby::FindLocalPlayer() {
    const net::NetworkIdentity* local = net::NetworkContext::Of(GetWorld()).Client().LocalPlayer();
    if (!local) return;
    if (LobbyPlayer* record = local->GetObject().Get<LobbyPlayer>()) localPlayer = *record;
}

// Unscaled time keeps the queue countdown running at real speed when the game's time scale
// changes.
float UILobby::Now() const { return static_cast<float>(GetWorld().GetTime().unscaledTime); }

// ---- Ready button and mode tabs ----

void UILobby::OnReadyClicked() {
    // The button's look is not touched here. It follows the record's isReady when UpdatePlayerList
    // next runs.
    if (LobbyPlayer* local = localPlayer.Get()) local->ToggleReady();
}

// Turning a tab off is ignored, so moving from one tab to the other sends the mode once. A change
// made before the local record is known is dropped; BindPlayer sends the chosen tab itself.
void UILobby::OnModeToggled(bool isOn) {
    if (!isOn || !localPlayer) return;
    SendChosenMode();
}

// Deathmatch wins if both tabs are on. With neither on nothing is sent, so None never reaches the
// manager from here.
void UILobby::SendChosenMode() {
    GameMode mode = GameMode::None;
    if (deathmatchToggle && deathmatchToggle->IsOn()) {
        mode = GameMode::Deathmatch;
    } else if (teamDeathmatchToggle && teamDeathmatchToggle->IsOn()) {
        mode = GameMode::TeamDeathmatch;
    }
    if (mode == GameMode::None) return;
    if (LobbyManager* manager = LobbyManager::Instance(GetWorld())) manager->SetGameMode(mode);
}

// The value is remembered even without a button, so IsReadyInteractable reports the last request.
void UILobby::SetReadyButtonInteractable(bool value) {
    isReadyInteractable = value;
    if (readyButton) readyButton->interactable = value;
}

// Records the state whether or not a UIReadyButton is there to show it, unlike ShowReadyState.
void UILobby::UpdateReadyButton(bool isReady) {
    isReadyShown = isReady;
    if (UIReadyButton* look = readyButton ? readyButton->GetObject().Get<UIReadyButton>() : nullptr) {
        look->SetReadyState(isReady);
    }
}

// Prefers the UIReadyButton look and falls back to the plain text. With neither present
// isReadyShown keeps its old value, as nothing was shown.
void UILobby::ShowReadyState(bool isReady) {
    UIReadyButton* look = readyButton ? readyButton->GetObject().Get<UIReadyButton>() : nullptr;
    if (look) {
        isReadyShown = isReady;
        look->SetReadyState(isReady);
    } else if (readyText) {
        isReadyShown = isReady;
        readyText->text = isReady ? "READY" : "NOT READY";
    }
}

void UILobby::ShowLobbyMenu(bool vis) {
    if (lobbyMenu) lobbyMenu->SetActive(vis);
}

// ---- Account ----

void UILobby::BindPlayer(Player& player) {
    if (PlayerAccount* account = player.GetObject().Get<PlayerAccount>()) {
        // The old account must be released before the handle is overwritten, since OnDestroy can
        // only unsubscribe from the account held then. Binding the same account twice also ends
        // with one subscription.
        if (PlayerAccount* previous = playerAccount.Get()) previous->onGoldChanged.Unsubscribe(this);
        playerAccount = *account;
        account->onGoldChanged.Subscribe(this, [this] { RefreshAccountUI(); });
    }
    // Fills the texts at once instead of waiting for the next gold change.
    RefreshAccountUI();
    SendChosenMode();
}

// Reads the account of the network client's local player, not the bound handle. Without one the
// screen shows "PLAYER" with 0 wins and 0 gold. The cached fields are set before any widget is
// tested, so they are right even when the texts are missing.
void UILobby::RefreshAccountUI() {
    const net::NetworkIdentity* local = net::NetworkContext::Of(GetWorld()).Client().LocalPlayer();
    const PlayerAccount* account = local ? local->GetObject().Get<PlayerAccount>() : nullptr;
    accountName = engine::strings::ToUpperInvariant(account ? account->playerName.Get() : std::string("Player"));
    accountWins = account ? account->wonMatches.Get() : 0;
    accountGold = account ? account->gold.Get() : 0;
    if (playerNameText) {
        playerNameText->richText = false;  // an account name is shown as typed
        playerNameText->text = accountName;
    }
    if (wonMatchesText) wonMatchesText->text = FormatNumber(winsFormat, accountWins);
    if (goldText) goldText->text = FormatNumber(goldFormat, accountGold);
}

// ---- Player list ----

void UILobby::UpdatePlayerList() {
    // An inactive screen skips the whole pass, so the row data also keeps its last content.
    if (!IsActiveAndEnabled()) return;
    const std::vector<LobbyPlayer*> listed = InLobby(GetWorld());
    FillRows(listed);
    // The row data is filled before this check, so Rows and PlayerCount stay current without a
    // list parent. The ready look and the queue line are not refreshed in that case.
    engine::Object* parent = playerListParent.Get();
    if (!parent) return;
    // Destroying waits for the frame's end: hidden now, the old rows neither draw nor lay out.
    for (engine::Object* child : std::vector<engine::Object*>(parent->Children())) {
        child->SetActive(false);
        GetWorld().Destroy(*child);
    }
    if (playerCountText) playerCountText->text = std::to_string(listed.size());
    for (LobbyPlayer* player : listed) {
        // A template without text would fail for the next player as well, so the pass ends here,
        // before the ready look and the queue line.
        if (!AddRow(*player)) return;
    }
    if (const LobbyPlayer* local = localPlayer.Get()) ShowReadyState(local->isReady.Get());
    UpdateQueueStatus(localPlayer.Get(), listed);
}

void UILobby::FillRows(const std::vector<LobbyPlayer*>& listed) {
    // Counts passes that reached the data, including those that end early for want of a parent or
    // a text.
    ++listRefreshCount;
    rows.clear();
    for (const LobbyPlayer* player : listed) {
        // Rows hold copied values rather than pointers, so they stay readable after a player has
        // left.
        rows.push_back({player->NetId(), player->DisplayName(), player->SelectedMode.Get(), player->isReady.Get(),
                        player->HasPartner()});
    }
}

// A template with UIPlayerListRow gets the full row with invite button and player menu. Any other
// template needs a Text on itself or a child and gets one plain line.
bool UILobby::AddRow(LobbyPlayer& player) {
    engine::Object* copy = GetWorld().Instantiate(playerListItemPrefab, {}, playerListParent.Get());
    if (!copy) {
        engine::log::Error(Tag, "{}", MissingTextError);
        return false;
    }
    const std::string name = NameOf(player);
    if (UIPlayerListRow* row = copy->Get<UIPlayerListRow>()) {
        // The last argument marks the local player's own row, found by comparing addresses; while
        // no local record is known no row is marked.
        row->Set(name, ModeName(player.SelectedMode.Get(), "-"), player.isReady.Get(), &player == localPlayer.Get());
        UIPartyInvite::AttachRowButton(*copy, player);
        UIPlayerMenu::AttachRow(*copy, player, name);
        return true;
    }
    engine::ui::Text* text = copy->Get<engine::ui::Text>();
    if (!text) text = copy->GetInChildren<engine::ui::Text>(true);
    if (!text) {
        engine::log::Error(Tag, "{}", MissingTextError);
        return false;
    }
    text->richText = false;  // the player's name is shown as typed
    // A ready player "Rook" in team mode reads "Rook - TDM - Ready"; without a mode the middle
    // part is "None".
    text->text = name + " - " + ModeName(player.SelectedMode.Get(), "None") + " - " +
                 (player.isReady.Get() ? "Ready" : "Not Ready");
    return true;
}

// ---- Queue line ----

void UILobby::UpdateQueueStatus(const LobbyPlayer* local, const std::vector<LobbyPlayer*>& lobbyPlayers) {
    // The panel is created as a child of the ready button, and BuildQueuePanel dereferences that
    // button unchecked, so this test must come first.
    if (!readyButton) return;
    if (!local || !local->isReady.Get() || !local->IsInLobby()) {
        // A negative value means "not waiting". Resetting it here makes the next readying start a
        // full wait again.
        readySince = -1.0f;
        if (engine::Object* panel = queuePanel.Get()) panel->SetActive(false);
        return;
    }
    // Set only on the first pass after readying; later refreshes must not restart the wait.
    if (readySince < 0.0f) readySince = Now();
    if (!queuePanel) BuildQueuePanel();
    const GameMode mode = local->SelectedMode.Get();
    int count = 0;
    for (const LobbyPlayer* player : lobbyPlayers) {
        // Only ready players of the local player's mode count, and one with a partner counts as
        // two. A single ready player with a partner thus already reaches MinPlayersForMatch.
        if (player && player->isReady.Get() && player->SelectedMode.Get() == mode) count += player->HasPartner() ? 2 : 1;
    }
    // Rounded up so that 0 appears only when the wait is really over: ready at 100 and now 103.4
    // leaves 11.6, shown as 12.
    const int left = static_cast<int>(std::ceil(readySince + BotFillSeconds - Now()));
    // BuildQueuePanel sets the panel and its text together, so the panel check above covers both.
    // The text is written before the panel is shown, so no old line flashes up.
    queueStatusText->text = QueueLineText(count, left, mode);
    queuePanel->SetActive(true);
}

void UILobby::BuildQueuePanel() {
    engine::World& world = GetWorld();
    engine::Object& panel = world.CreateObject("UIK_QueueStatus", &readyButton->GetObject());
    auto& rect = engine::ui::RectOf(panel);
    // Both anchors sit at the middle of the button's top edge and the pivot at the panel's bottom
    // edge, so the panel grows upwards from 4 units above the button.
    rect.SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
    rect.SetPivot({0.5f, 0.0f});
    rect.SetAnchoredPosition({0.0f, 4.0f});
    auto& picture = panel.Add<engine::ui::Image>();
    picture.color = QueuePanelFallback;  // the bag's description panel is not in the lobby
    picture.raycastTarget = false;
    auto& layout = panel.Add<engine::ui::HorizontalLayoutGroup>();
    // The layout group and the fitter size the panel to its text plus this padding: 16 units wider
    // and 10 higher than the line.
    layout.padding = {.left = 8, .right = 8, .top = 5, .bottom = 5};
    layout.childControlWidth = true;
    layout.childControlHeight = true;
    layout.childForceExpandWidth = false;
    layout.childForceExpandHeight = false;
    auto& fitter = panel.Add<engine::ui::ContentSizeFitter>();
    fitter.horizontalFit = engine::ui::ContentSizeFitter::FitMode::PreferredSize;
    fitter.verticalFit = engine::ui::ContentSizeFitter::FitMode::PreferredSize;
    engine::Object& line = world.CreateObject("Text", &panel);
    engine::ui::RectOf(line);
    auto& text = line.Add<engine::ui::Text>();
    text.font = KitAssets::Font(world, engine::text::FontLibrary::Heading16);
    // The second font is used only when the first is not available.
    if (!text.font) text.font = KitAssets::Font(world, engine::text::FontLibrary::Bold16);
    text.fontSize = 16;
    text.color = KitStyle::LightText;
    text.horizontalAlignment = engine::text::HorizontalAlignment::Center;
    text.verticalAlignment = engine::text::VerticalAlignment::Middle;
    // Without wrapping the status stays on one line and the fitter widens the panel instead.
    text.enableWordWrapping = false;
    text.raycastTarget = false;
    // Storing the handles is what stops UpdateQueueStatus from building a second panel.
    queuePanel = panel;
    queueStatusText = text;
}

}  // namespace game
