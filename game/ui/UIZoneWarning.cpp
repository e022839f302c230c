/*
 * Warns the local player about the zone in two ways that run side by side. Each frame finds the
 * player's zone by match id, drives the rim and banner from whether the living player stands
 * outside it, and feeds the zone's timeline to a small record that lets no announcement out twice.
 * Leaving a match clears that record and the remembered zone, while the rim fades out over the
 * following frames.
 */
#include "game/ui/UIZoneWarning.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Texture.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/combat/Health.hpp"
#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/ui/UIMessage.hpp"
#include "game/ui/UIZoneTimer.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace game {
namespace {

constexpr float ShownAlpha = 0.001f;
// The warning is given only while more than 8 and at most 10 seconds remain, so a player who joins
// with 5 s left is not told "10 seconds".
constexpr double WarningFrom = 10.0;
constexpr double WarningUntil = 8.0;

std::uint8_t VignetteAlpha(int column, int row) {
    const float nx = (static_cast<float>(column) + 0.5f) / UIZoneWarning::VignetteWidth * 2.0f - 1.0f;
    const float ny = (static_cast<float>(row) + 0.5f) / UIZoneWarning::VignetteHeight * 2.0f - 1.0f;
    // Blends square and round distance from the centre, so the rim follows the screen's sides but
    // thickens in the corners. An edge value of 0.81 gives v = 0.5, one step of four, and alpha
    // 63.
    const float edge = std::max(std::abs(nx), std::abs(ny)) * 0.6f + std::sqrt(nx * nx + ny * ny) * 0.4f;
    const float v = std::clamp((edge - 0.62f) / 0.38f, 0.0f, 1.0f);
    const float steps = std::nearbyint(v * v * 4.0f);  // halves to even under the default rounding
    return static_cast<std::uint8_t>(steps * 0.25f * 255.0f);
}

}  // namespace

engine::SpritePtr UIZoneWarning::CreateVignetteTexture() {
    std::vector<engine::Color32> pixels(static_cast<std::size_t>(VignetteWidth * VignetteHeight));
    for (int row = 0; row < VignetteHeight; ++row) {
        // Rows count from the bottom; the texture keeps its top row first.
        const int line = VignetteHeight - 1 - row;
        for (int column = 0; column < VignetteWidth; ++column) {
            pixels[static_cast<std::size_t>(line * VignetteWidth + column)] = {255, 255, 255, VignetteAlpha(column, row)};
        }
    }
    return engine::SpriteFromTexture(engine::Texture::FromPixels(VignetteWidth, VignetteHeight, std::move(pixels)), "ZoneVignette");
}

std::optional<UIZoneWarning::Announcement> UIZoneWarning::NextAnnouncement(Announcements& state,
                                                                          const WorldBorder::Timeline& timeline) {
    const int phase = timeline.phase;
    if (phase >= WorldBorder::PhaseCount()) {
        // A record that has seen no shrink stays silent, so joining after the zone has closed
        // announces nothing.
        if (state.announcedClosed || state.shrinkPhase < 0) return std::nullopt;
        state.announcedClosed = true;
        return Announcement{"The zone is closed!", false};
    }
    if (timeline.shrinking) {
        if (state.shrinkPhase >= phase) return std::nullopt;
        // Counting the phase as warned too stops a countdown toast from following its own shrink
        // toast; max keeps the mark from falling back.
        state.warnedPhase = std::max(state.warnedPhase, phase);
        state.shrinkPhase = phase;
        const bool isLast = phase + 1 == WorldBorder::PhaseCount();
        return Announcement{isLast ? "The zone is shrinking one last time!" : "The zone is shrinking!", true};
    }
    const double remaining = timeline.secondsRemaining;
    if (state.warnedPhase >= phase || remaining > WarningFrom || remaining <= WarningUntil) return std::nullopt;
    state.warnedPhase = phase;
    return Announcement{"The zone shrinks in 10 seconds!", false};
}

void UIZoneWarning::Announce(engine::World& world, const std::string& message) {
    if (UIMessage* toast = UIMessage::Instance(world)) toast->ShowMessage(message, UIMessage::MessageType::Error);
}

// Must run between matches: marks left from an old zone would silence the same phases of the next
// one.
void UIZoneWarning::ResetAnnouncements() {
    border.Reset();
    borderMatchId = -1;
    announcements = {};
}

void UIZoneWarning::Awake() {
    if (engine::ui::Image* rim = vignette.Get()) {
        rim->sprite = CreateVignetteTexture();
        // The rim is decoration and must not catch the pointer meant for controls beneath it.
        rim->raycastTarget = false;
        rim->color = {vignetteColor.r, vignetteColor.g, vignetteColor.b, 0.0f};
        rim->SetEnabled(false);
    }
    if (banner) banner->SetActive(false);
}

void UIZoneWarning::OnEnable() {
    ResetAnnouncements();
    alpha = 0.0f;
    if (engine::ui::Image* rim = vignette.Get()) rim->SetEnabled(false);
}

void UIZoneWarning::Update() {
    engine::World& world = GetWorld();
    const LobbyPlayer* record = GameInput::LocalLobbyPlayer(world);
    if (!record || !record->IsInMatch()) {
        ResetAnnouncements();
        Apply(false);
        return;
    }
    const int matchId = record->currentMatchId.Get();
    if (!border || borderMatchId != matchId) {
        borderMatchId = matchId;
        border = UIZoneTimer::FindBorder(world, matchId);
    }
    const WorldBorder* zone = border.Get();
    if (!zone) {
        Apply(false);
        return;
    }
    const auto* health = record->GetObject().Get<Health>();
    // A dead player, or one without health, counts as inside, so the rim fades and the banner
    // closes.
    Apply(health && health->IsAlive() && zone->IsOutside(record->GetObject().Position().XY()));
    AnnounceFor(*zone);
}

// Needs a call each frame even when there is no zone, because the fade-out advances by one step
// per call.
void UIZoneWarning::Apply(bool isOutside) {
    const engine::Time& time = GetWorld().GetTime();
    const float wave = std::sin(static_cast<float>(time.unscaledTime) * pulseSpeed);
    if (isOutside) {
        // The sine is mapped from -1..1 to 0..1, so the default alpha swings between 0.35 and 0.7.
        alpha = minAlpha + (maxAlpha - minAlpha) * std::clamp(wave * 0.5f + 0.5f, 0.0f, 1.0f);
    } else {
        // fadeSpeed is alpha per second: at 3, a rim at 0.6 is gone after 0.2 s.
        alpha = std::max(0.0f, alpha - fadeSpeed * time.unscaledDeltaTime);
    }
    if (engine::ui::Image* rim = vignette.Get()) {
        rim->color = {vignetteColor.r, vignetteColor.g, vignetteColor.b, alpha};
        rim->SetEnabled(alpha > ShownAlpha);
    }
    // Acting only on a change plays the alert once on stepping outside, not every frame.
    if (banner && banner->IsActiveSelf() != isOutside) {
        banner->SetActive(isOutside);
        if (isOutside) GameAudio::Play(GetWorld(), "zone_alert", BannerSoundVolume, 0.0f);
    }
    if (engine::ui::Text* text = bannerText.Get(); text && isOutside) text->color.a = wave * 0.25f + 0.75f;
}

void UIZoneWarning::AnnounceFor(const WorldBorder& zone) {
    if (!zone.HasStarted()) return;
    const std::optional<Announcement> next = NextAnnouncement(announcements, zone.Evaluate());
    if (!next) return;
    Announce(GetWorld(), next->message);
    if (next->playsAlert) GameAudio::Play(GetWorld(), "zone_alert", ShrinkSoundVolume, 0.0f);
}

}  // namespace game
