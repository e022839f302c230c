/*
 * Shows a countdown to a go time that is kept once per World, apart from the component, so Begin
 * needs no instance. Each frame Update asks CurrentLabel for the label due now, hands a changed
 * one to ShowLabel and then lets ApplyPunch shrink the scale back. CurrentLabel also ends the
 * countdown by resetting the shared go time.
 */
#include "game/ui/UIMatchCountdown.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/ui/Text.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"

#include <algorithm>
#include <cmath>

namespace game {
namespace {

struct CountdownState {
    double goTime = UIMatchCountdown::NoCountdown;
};

constexpr double ReadySeconds = 3.0;

// Without a network context the clock reads 0.
double NetworkNow(engine::World& world) {
    auto* context = world.FindService<net::NetworkContext>();
    return context ? context->Client().NetworkTime() : 0.0;
}

}  // namespace

void UIMatchCountdown::Begin(engine::World& world, double networkGoTime) { world.Service<CountdownState>().goTime = networkGoTime; }

double UIMatchCountdown::GoTime(const engine::World& world) {
    const CountdownState* state = world.FindService<CountdownState>();
    return state ? state->goTime : NoCountdown;
}

// With one second of "GO!", 3.5 gives "READY?", 3.0 and 2.4 give "3", 0.2 gives "1", 0 gives "GO!"
// and -1.0 gives nothing.
std::optional<UIMatchCountdown::Label> UIMatchCountdown::LabelFor(double remaining, float goVisibleSeconds) {
    if (remaining > ReadySeconds) return Label{"READY?", false, true};
    if (remaining > 0.0) return Label{std::to_string(static_cast<int>(std::ceil(remaining))), false, false};
    if (remaining > -static_cast<double>(goVisibleSeconds)) return Label{"GO!", true, false};
    return std::nullopt;
}

std::optional<UIMatchCountdown::Label> UIMatchCountdown::CurrentLabel() {
    engine::World& world = GetWorld();
    CountdownState& state = world.Service<CountdownState>();
    if (state.goTime < 0.0) return std::nullopt;
    const LobbyPlayer* record = GameInput::LocalLobbyPlayer(world);
    if (!record || !record->IsInMatch()) {
        // Clearing the shared time keeps an old countdown from reappearing in a later match.
        state.goTime = NoCountdown;
        return std::nullopt;
    }
    std::optional<Label> label = LabelFor(state.goTime - NetworkNow(world), goVisibleSeconds);
    if (!label) state.goTime = NoCountdown;
    return label;
}

void UIMatchCountdown::Update() {
    if (!text) return;
    const std::optional<Label> label = CurrentLabel();
    if (!label) {
        if (visual && visual->IsActiveSelf()) visual->SetActive(false);
        // Forgetting the text makes the next countdown's first label count as new, even if it is
        // the same word.
        shown.clear();
        return;
    }
    if (visual && !visual->IsActiveSelf()) visual->SetActive(true);
    // Comparing the text makes sound and punch start once per label, not once per frame.
    if (label->text != shown) ShowLabel(*label);
    ApplyPunch(GetWorld().GetTime().unscaledDeltaTime);
}

void UIMatchCountdown::ShowLabel(const Label& label) {
    shown = label.text;
    text->text = label.text;
    if (engine::ui::Text* copy = shadow.Get()) copy->text = label.text;
    text->color = label.isGo ? goColor : numberColor;
    // "READY?" appears without punch or sound; clearing the timer also stops a punch still
    // running.
    if (label.isReady) {
        punchTimer = 0.0f;
        return;
    }
    punchTimer = punchSeconds;
    GameAudio::Play(GetWorld(), label.isGo ? "countdown_go" : "countdown_tick", label.isGo ? GoVolume : TickVolume, 0.0f);
}

void UIMatchCountdown::ApplyPunch(float unscaledDelta) {
    punchTimer = std::max(0.0f, punchTimer - unscaledDelta);
    // The guard avoids dividing by zero when punchSeconds is 0. Squaring makes the scale drop
    // fast, then settle: halfway through, 0.5 becomes 0.25, so the scale is 2.0 + 0.75 * 0.25 =
    // 2.1875 with the default values.
    float fraction = punchSeconds > 0.0f ? punchTimer / punchSeconds : 0.0f;
    fraction = std::min(1.0f, fraction * fraction);
    const float scale = baseScale + (punchScale - baseScale) * fraction;
    engine::Object& scaled = visual ? *visual.Get() : text->GetObject();
    scaled.SetLocalScale({scale, scale, 1.0f});
}

void UIMatchCountdown::OnDisable() {
    // The go time is kept, so enabling the component again picks the countdown up at the current
    // label.
    if (visual) visual->SetActive(false);
    shown.clear();
}

}  // namespace game
