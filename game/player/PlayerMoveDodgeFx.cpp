// The dodge as clients see it: the blink, the afterimages and the owner's cooldown bar.
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/SortingGroup.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/combat/CombatFX.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/PlayerMove.hpp"

#include <cmath>
#include <map>
#include <vector>

namespace game {
namespace {

constexpr double BlinkSeconds = 0.3;
constexpr double BlinkPeriod = 0.08;
constexpr double BlinkDimPart = 0.05;
constexpr double GhostInterval = 0.05;
// FadeGhost multiplies by 4, which is 1 / 0.25, so a different fade time needs a different factor
// there as well.
constexpr double GhostFadeSeconds = 0.25;
constexpr engine::Color GhostColor{0.55f, 0.8f, 1.0f, 0.45f};
constexpr engine::Color BarBackColor{0.05f, 0.04f, 0.03f, 0.75f};
constexpr engine::Color DustColor{0.9098f, 0.8627f, 0.7529f, 1.0f};
constexpr engine::Color BarFillColor = DustColor;
constexpr engine::Vec2 PuffOffset{0.0f, 0.05f};
constexpr float BarOffsetY = -0.22f;

// One white pixel for every bar; sprites never change once made.
const engine::SpritePtr& BarPixel() {
    static const engine::SpritePtr pixel =
        engine::SpriteFromRows({"W"}, {{'W', engine::Color32{255, 255, 255, 255}}}, "dodge_bar_pixel", 32.0f);
    return pixel;
}

std::vector<engine::SpriteRenderer*> RenderersUnder(engine::Object& root) {
    return root.GetAllInChildren<engine::SpriteRenderer>();
}

engine::Object& MakeBarPart(engine::Object& player, const char* name, engine::Color color, int order) {
    engine::Object& part = player.GetWorld().CreateObject(name, &player);
    auto& renderer = part.Add<engine::SpriteRenderer>();
    renderer.sprite = BarPixel();
    renderer.color = color;
    renderer.SetSortingLayerName("Effects");
    renderer.sortingOrder = order;
    return part;
}

}  // namespace

void PlayerMove::PlayDodgeEffects() {
    engine::World& world = GetWorld();
    if (LootKit::Headless(world)) return;
    const engine::Vec3 position = GetObject().Position();
    CombatFX::Puff(world, position.XY() + PuffOffset, DodgePuffCount, DustColor);
    GameAudio::PlayAt(world, "dodge", position, IsOwned() ? 0.6f : 0.4f, 0.1f);
    StartCoroutine(Blink());
    StartCoroutine(Afterimages());
}

// Scales the alpha of the renderers found at the start by 0.35 or 0.75 each frame, then puts it
// back. Each value is computed from the remembered alpha, not the current one, since repeated
// scaling would soon fade the sprites out.
engine::Task PlayerMove::Blink() {
    const engine::Handle<PlayerMove> self(this);
    engine::Object& root = visualRoot.Get() ? *visualRoot.Get() : GetObject();
    std::vector<std::pair<engine::Handle<engine::SpriteRenderer>, float>> remembered;
    for (engine::SpriteRenderer* renderer : RenderersUnder(root)) remembered.emplace_back(renderer, renderer->color.a);
    const double start = GetWorld().GetTime().time;
    while (self.Get() && self->GetWorld().GetTime().time - start < BlinkSeconds) {
        const double now = self->GetWorld().GetTime().time;
        // The phase comes from world time, not from the start of the dodge: at 10.03 s the
        // remainder is 0.03 and the sprite is dim, at 10.06 s it is 0.06 and the sprite is
        // brighter.
        const float factor = std::fmod(now, BlinkPeriod) < BlinkDimPart ? 0.35f : 0.75f;
        for (auto& [renderer, alpha] : remembered) {
            if (engine::SpriteRenderer* live = renderer.Get()) live->color.a = alpha * factor;
        }
        co_await engine::NextFrame();
    }
    // Reached also when the component went away during the blink; renderers that are still alive
    // get their own alpha back.
    for (auto& [renderer, alpha] : remembered) {
        if (engine::SpriteRenderer* live = renderer.Get()) live->color.a = alpha;
    }
}

// Leaves the first ghost at once and waits 0.05 s after each. The handle is looked up again every
// round because the player can vanish during a wait.
engine::Task PlayerMove::Afterimages() {
    const engine::Handle<PlayerMove> self(this);
    for (int i = 0; i < DodgeGhostCount; ++i) {
        PlayerMove* move = self.Get();
        if (!move) co_return;
        move->MakeGhost();
        co_await engine::Seconds(GhostInterval);
    }
}

// Builds a still copy of the player's visible sprites. The ghost is created without a parent, so
// it stays where it was made while the player moves on.
void PlayerMove::MakeGhost() {
    engine::World& world = GetWorld();
    engine::Object& ghost = world.CreateObject("DodgeGhost");
    ghost.SetPosition(GetObject().Position());
    auto& group = ghost.Add<engine::SortingGroup>();
    if (const auto* playerGroup = GetObject().GetInChildren<engine::SortingGroup>(true)) {
        group.sortingLayer = playerGroup->sortingLayer;
        group.sortingOrder = playerGroup->sortingOrder - 1;
    }
    engine::Object& root = visualRoot.Get() ? *visualRoot.Get() : GetObject();
    for (const engine::SpriteRenderer* source : RenderersUnder(root)) {
        if (!source->IsActiveAndEnabled() || !source->sprite) continue;
        const engine::Object& from = source->GetObject();
        engine::Object& part = world.CreateObject(from.Name(), &ghost);
        // The source hierarchy is flattened: every part sits directly under the ghost. It
        // therefore takes the accumulated scale as its local one; the source's local scale would
        // lose what its parents add.
        part.SetPosition(from.Position());
        part.SetRotation(from.Rotation());
        part.SetLocalScale(from.LossyScale());
        auto& copy = part.Add<engine::SpriteRenderer>();
        copy.sprite = source->sprite;
        copy.isFlippedX = source->isFlippedX;
        copy.isFlippedY = source->isFlippedY;
        copy.sortingLayer = source->sortingLayer;
        copy.sortingOrder = source->sortingOrder;
        // A fixed colour, because Blink is changing the source's alpha at the same time and a
        // copied one would depend on the moment the ghost was made.
        copy.color = GhostColor;
    }
    world.StartCoroutine(FadeGhost(engine::Handle<engine::Object>(&ghost)));
}

// Runs on the World: the ghost fades out even when its player has gone.
engine::Task PlayerMove::FadeGhost(engine::Handle<engine::Object> ghost) {
    double faded = 0.0;
    while (engine::Object* live = ghost.Get()) {
        faded += live->GetWorld().GetTime().deltaTime;
        // Leaves before the alpha is written, as 1 - 4 * faded turns negative past 0.25 s.
        // Halfway, at 0.125 s, the alpha is 0.45 * 0.5 = 0.225.
        if (faded >= GhostFadeSeconds) break;
        const float alpha = GhostColor.a * static_cast<float>(1.0 - 4.0 * faded);
        for (engine::SpriteRenderer* part : live->GetAllInChildren<engine::SpriteRenderer>()) part->color.a = alpha;
        co_await engine::NextFrame();
    }
    if (engine::Object* live = ghost.Get()) live->GetWorld().Destroy(*live);
}

// ---- The owner's cooldown bar ----

void PlayerMove::LateUpdate() {
    if (IsClientActive() && IsOwned() && !LootKit::Headless(GetWorld())) UpdateDodgeBar();
}

void PlayerMove::UpdateDodgeBar() {
    const double left = localDodgeReadyAt - GetWorld().GetTime().time;
    const LobbyPlayer* record = GetObject().Get<LobbyPlayer>();
    const bool isShown = left > 0.0 && record && record->IsInMatch();
    // Built when a cooldown is first shown and kept afterwards; later cooldowns only switch the
    // renderers on and off.
    if (isShown && !dodgeBarBg.Get()) {
        dodgeBarBg = &MakeBarPart(GetObject(), "DodgeBarBg", BarBackColor, 30);
        dodgeBarFill = &MakeBarPart(GetObject(), "DodgeBarFill", BarFillColor, 31);
    }
    // Must come before the return, or the bar would stay visible once the cooldown is over.
    ShowDodgeBar(isShown);
    if (!isShown) return;
    const engine::Vec3 anchor = LootKit::Snap(GetObject().Position() + engine::Vec3{0.0f, BarOffsetY, 0.0f});
    engine::Object* back = dodgeBarBg.Get();
    engine::Object* fill = dodgeBarFill.Get();
    if (!back || !fill) return;
    back->SetPosition(anchor);
    back->SetLocalScale({14.0f, 3.0f, 1.0f});
    // The cap keeps the share from going below 0 when more time is left than the current cooldown
    // lasts. With 3 s of 4 s left, a quarter is spent; the next line still draws at least one
    // pixel.
    const float spent = 1.0f - std::min(1.0f, static_cast<float>(left) / CurrentDodgeCooldown());
    const int pixels = std::max(1, static_cast<int>(std::nearbyint(spent * static_cast<float>(DodgeBarPixels))));
    // Keeps the left end of the fill 6 pixels left of the anchor while it grows to the right, at
    // 32 pixels to the unit. A width of 4 gives (2 - 6) / 32 = -0.125, a width of 12 gives 0.
    const float offset = (static_cast<float>(pixels) / 2.0f - 6.0f) / 32.0f;
    fill->SetPosition(anchor + engine::Vec3{offset, 0.0f, 0.0f});
    fill->SetLocalScale({static_cast<float>(pixels), 1.0f, 1.0f});
}

void PlayerMove::ShowDodgeBar(bool isShown) {
    for (engine::Object* part : {dodgeBarBg.Get(), dodgeBarFill.Get()}) {
        if (!part) continue;
        if (auto* renderer = part->Get<engine::SpriteRenderer>()) renderer->SetEnabled(isShown);
    }
}

}  // namespace game
