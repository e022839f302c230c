/*
 * Polls every frame for the camera binder and the game-over panel and shows the bar only while
 * both exist and the binder is spectating. The name and the cycle buttons are rewritten when the
 * watched target changes, not every frame. Buttons are wired once in Start and look their receiver
 * up at click time, so a click before Update has found it does nothing.
 */
#include "game/ui/UISpectatorBar.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/text/RichText.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/LayoutElement.hpp"
#include "engine/ui/Text.hpp"

#include "game/player/PlayerAccount.hpp"
#include "game/ui/LocalCameraBinder.hpp"
#include "game/ui/UIGameOver.hpp"

#include <algorithm>
#include <functional>
#include <utility>

namespace game {
namespace {

void Bind(const engine::Handle<engine::ui::Button>& button, std::function<void()> action) {
    if (engine::ui::Button* bound = button.Get()) bound->onClick.AddListener(std::move(action));
}

void SetInteractable(const engine::Handle<engine::ui::Button>& button, bool interactable) {
    if (engine::ui::Button* bound = button.Get()) bound->interactable = interactable;
}

}  // namespace

std::string UISpectatorBar::NameOf(const engine::Object* target) {
    if (!target) return "Map";
    const auto* account = target->Get<PlayerAccount>();
    // An account with an empty name falls back to the object's name, just like an object without
    // an account.
    return account && !account->playerName.Get().empty() ? account->playerName.Get() : target->Name();
}

void UISpectatorBar::Start() {
    Bind(prevButton, [this] { Cycle(-1); });
    Bind(nextButton, [this] { Cycle(+1); });
    Bind(resultsButton, [this] {
        if (UIGameOver* panel = gameOver.Get()) panel->ShowPanel();
    });
    Bind(lobbyButton, [this] {
        if (UIGameOver* panel = gameOver.Get()) panel->LeaveToLobby();
    });
    // Starts hidden; Update turns it on once spectating is confirmed.
    if (visual) visual->SetActive(false);
    if (engine::ui::Text* name = targetName.Get()) {
        name->enableWordWrapping = false;
        name->overflow = engine::text::TextOverflow::Overflow;
        if (auto* layout = name->GetObject().Get<engine::ui::LayoutElement>()) {
            // Only widens: a preferred width of 80 becomes 112, while 150 stays 150.
            layout->preferredWidth = std::max(layout->preferredWidth, NameMinWidth);
            layout->minWidth = std::max(layout->minWidth, NameMinWidth);
        }
    }
}

void UISpectatorBar::Cycle(int direction) {
    if (LocalCameraBinder* binder = cam.Get()) binder->SetNextSpectatorTarget(direction);
}

void UISpectatorBar::Update() {
    engine::World& world = GetWorld();
    // Both lookups repeat each frame until they succeed, so the bar may start before either object
    // exists.
    if (!cam) cam = LocalCameraBinder::Find(world);
    if (!gameOver) gameOver = UIGameOver::Find(world);
    LocalCameraBinder* binder = cam.Get();
    UIGameOver* panel = gameOver.Get();
    const bool isSpectating = binder && binder->IsSpectating() && panel;
    if (isSpectating && resultsButton) {
        engine::Object& results = resultsButton->GetObject();
        // The results button should be active exactly while the panel is hidden. Equal states
        // therefore mean that it is out of step, and only then is it switched.
        if (results.IsActiveSelf() == panel->PanelVisible()) results.SetActive(!panel->PanelVisible());
    }
    if (visual && visual->IsActiveSelf() != isSpectating) visual->SetActive(isSpectating);
    if (!isSpectating) {
        // Forgetting the target makes the next spell of spectating write the name again, even for
        // the same player.
        shownTarget.Reset();
        hasShownTarget = false;
        return;
    }
    const engine::Object* target = binder->CurrentTarget();
    const bool isNameShown = targetName && !targetName->text.empty();
    // The flag is needed because null is a valid target, the map view: without it, "nothing
    // written yet" and "no target" would look alike. An empty text also forces a rewrite.
    if (hasShownTarget && shownTarget.Get() == target && isNameShown) return;
    ShowTarget(target);
}

void UISpectatorBar::ShowTarget(const engine::Object* target) {
    shownTarget = target;
    hasShownTarget = true;
    // A player's name is player text: shown as typed, never read as markup.
    if (engine::ui::Text* name = targetName.Get()) name->text = target ? engine::text::EscapeRichText(NameOf(target)) : NameOf(target);
    // With no target the previous and next buttons are switched off; they come back with the next
    // real target.
    SetInteractable(prevButton, target != nullptr);
    SetInteractable(nextButton, target != nullptr);
}

}  // namespace game
