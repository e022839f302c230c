/*
 * Draws a crown, a foot glow and sparks on a character while its lobby record passes Active. Awake
 * looks up the lobby record and name plate, and LateUpdate does the rest: it makes the two
 * decorations the first time they are needed, then switches them on or off and moves them. Both
 * are world objects without a parent, so they follow the character by being placed again on active
 * frames, and OnDestroy has to remove them.
 */
#include "game/visuals/BountyFX.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include "game/combat/CombatFX.hpp"
#include "game/combat/Health.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/ui/UIPlayerName.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>
#include <vector>

namespace game {
namespace {

constexpr float CrownAbove = 1.1f;
constexpr float CrownLift = 0.1f;
constexpr float BobRate = 3.0f;
constexpr float BobPixels = 1.5f;
constexpr engine::Vec3 AuraOffset{0.0f, 0.05f, 0.0f};
constexpr float AuraScale = 1.5f;

engine::SpriteRenderer& Decoration(engine::World& world, const char* name, engine::SpritePtr sprite,
                                   std::string_view layer, int order) {
    auto& renderer = world.CreateObject(name).Add<engine::SpriteRenderer>();
    renderer.sprite = std::move(sprite);
    renderer.SetSortingLayerName(layer);
    renderer.sortingOrder = order;
    return renderer;
}

}  // namespace

bool BountyFX::Active(const LobbyPlayer* player) {
    // A negative match id counts as being in no match, so a bounty flag still set there shows
    // nothing.
    if (!player || !player->hasBounty.Get() || player->currentMatchId.Get() < 0) return false;
    const Health* health = player->GetObject().Get<Health>();
    return health && health->IsAlive();
}

const engine::SpritePtr& BountyFX::Crown() {
    static const engine::SpritePtr crown = [] {
        const std::map<char, engine::Color32> palette{
            {'O', {30, 21, 18, 255}}, {'Y', {255, 216, 74, 255}}, {'D', {200, 138, 26, 255}}, {'R', {224, 58, 48, 255}}};
        const std::vector<std::string_view> rows(CrownRows.begin(), CrownRows.end());
        return engine::SpriteFromRows(rows, palette, "BountyCrown", 32.0f, {0.5f, 0.0f});
    }();
    return crown;
}

void BountyFX::Awake() {
    lobby = GetObject().Get<LobbyPlayer>();
    nameplate = GetObject().GetInChildren<UIPlayerName>(true);
}

void BountyFX::LateUpdate() {
    const bool isActive = Active(lobby.Get());
    if (isActive && !mark.Get()) MakeDecorations();
    // Ends the frame for a character that has not held the bounty yet, and guards Show, which uses
    // both handles unchecked.
    if (!mark.Get() || !aura.Get()) return;
    Show(isActive);
    if (!isActive) return;
    engine::World& world = GetWorld();
    const auto time = static_cast<float>(world.GetTime().time);
    const engine::Vec3 body = GetObject().Position();
    // Rounding to whole pixels makes the crown step instead of glide: a sine of 0.8 gives 1.2, so
    // 1 pixel, or 1/32 of a unit.
    const int bob = engine::math::RoundToInt(std::sin(time * BobRate) * BobPixels);
    mark->GetObject().SetPosition(
        LootKit::Snap(engine::Vec3{body.x, CrownHeight() + CrownLift + static_cast<float>(bob) / 32.0f, body.z}));
    engine::Color glow = Gold;
    // Alpha swings between 0.3 and 0.7 on the same sine as the bob, so the glow is brightest when
    // the crown is highest.
    glow.a = 0.5f + 0.2f * std::sin(time * BobRate);
    aura->color = glow;
    aura->GetObject().SetPosition(LootKit::Snap(body + AuraOffset));
    // The timer runs down on active frames alone and starts at zero, so the first of them throws a
    // spark at once.
    sparkTimer -= world.GetTime().deltaTime;
    if (sparkTimer > 0.0f) return;
    sparkTimer = world.random.Range(0.35f, 0.6f);
    const engine::Vec2 from = body.XY() + engine::Vec2{world.random.Range(-0.35f, 0.35f), world.random.Range(0.1f, 0.9f)};
    CombatFX::Sparks(world, from, {0.0f, 1.0f}, 1, Gold);
}

void BountyFX::OnDestroy() {
    // Either handle may be empty here, as a character without a bounty gets no decorations.
    for (engine::SpriteRenderer* part : {mark.Get(), aura.Get()}) {
        if (part) GetWorld().Destroy(part->GetObject());
    }
}

void BountyFX::MakeDecorations() {
    engine::World& world = GetWorld();
    mark = &Decoration(world, "BountyCrown", Crown(), "Effects", 31);
    aura = &Decoration(world, "BountyAura", LootKit::Get(world, "loot_glow"), "Default", -32000);
    aura->GetObject().SetLocalScale({AuraScale, AuraScale, 1.0f});
}

void BountyFX::Show(bool isShown) {
    mark->SetEnabled(isShown);
    aura->SetEnabled(isShown);
}

// Above the character, or above its name plate's text when that reaches higher.
float BountyFX::CrownHeight() const {
    // With the character at y 2 the crown starts from 3.1; name text reaching up to 3.4 raises
    // that to 3.4, before lift and bob are added.
    float height = GetObject().Position().y + CrownAbove;
    const UIPlayerName* plate = nameplate.Get();
    if (engine::ui::Text* text = plate ? plate->NameText() : nullptr) {
        height = std::max(height, engine::ui::RectOf(text->GetObject()).WorldCorners()[1].y);
    }
    return height;
}

}  // namespace game
