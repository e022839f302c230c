/*
 * Puts a sprite over a character and animates it until its time runs out or the character is gone.
 * Spawn builds a separate object, picks the renderer to float above, and records the bubble in a
 * per-World map that Of reads. From then on LateUpdate drives everything from one age counter,
 * which sets position, scale and alpha. OnDestroy takes the map entry out again, so the map and
 * the live bubbles stay in step.
 */
#include "game/chat/EmoteBubble.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/chat/Emotes.hpp"
#include "game/drop_loot/LootKit.hpp"

#include <cmath>
#include <map>

namespace game {
namespace {

/// The bubble each character shows, by the character's instance id.
struct ActiveBubbles {
    std::map<std::uint64_t, engine::Handle<EmoteBubble>> byCharacter;
};

constexpr float PopEnd = 0.08f;
constexpr float SettleEnd = 0.16f;
constexpr float FadeSeconds = 0.3f;

}  // namespace

EmoteBubble* EmoteBubble::Of(const engine::Object& who) {
    const ActiveBubbles* active = who.GetWorld().FindService<ActiveBubbles>();
    if (!active) return nullptr;
    const auto found = active->byCharacter.find(who.InstanceId());
    return found == active->byCharacter.end() ? nullptr : found->second.Get();
}

EmoteBubble& EmoteBubble::Spawn(engine::Object& who, engine::SpritePtr sprite) {
    engine::World& world = who.GetWorld();
    // The old bubble goes before the new one takes over the map entry. OnDestroy compares the
    // entry with itself, so the new entry survives whichever of the two happens first.
    if (EmoteBubble* old = Of(who)) world.Destroy(old->GetObject());
    engine::Object& object = world.CreateObject("Emote");
    auto& bubble = object.Add<EmoteBubble>();
    auto& renderer = object.Add<engine::SpriteRenderer>();
    renderer.sprite = std::move(sprite);
    renderer.SetSortingLayerName("Effects");
    renderer.sortingOrder = SortingOrder;
    bubble.who = &who;
    bubble.whoId = who.InstanceId();
    bubble.sr = &renderer;
    bubble.FindBody();
    world.Service<ActiveBubbles>().byCharacter[bubble.whoId] = &bubble;
    bubble.Place();
    // Applies the age 0 scale of 0.4 at once; otherwise the sprite could show at full size before
    // the first LateUpdate.
    object.SetLocalScale({PopInScale(0.0f), PopInScale(0.0f), 1.0f});
    GameAudio::PlayAt(world, "ui_open", who.Position(), 0.35f, 0.1f);
    return bubble;
}

float EmoteBubble::PopInScale(float age) {
    // Linear within each phase: age 0.04 is halfway up and gives 0.825, age 0.12 is halfway back
    // and gives 1.125.
    if (age < PopEnd) return 0.4f + (1.25f - 0.4f) * (age / PopEnd);
    if (age < SettleEnd) return 1.25f + (1.0f - 1.25f) * ((age - PopEnd) / (SettleEnd - PopEnd));
    return 1.0f;
}

float EmoteBubble::Alpha(float age) { return engine::math::Clamp01((Emotes::Duration - age) / FadeSeconds); }

// Picks the enabled renderer with the highest top edge, passing over those 3 units or taller. It
// runs once per bubble, so Place keeps following this renderer even if another later reaches
// higher.
void EmoteBubble::FindBody() {
    body = nullptr;
    if (!who) return;
    float highest = 0.0f;
    for (engine::SpriteRenderer* renderer : who->GetAllInChildren<engine::SpriteRenderer>()) {
        if (!renderer->IsEnabled()) continue;
        const engine::Rect bounds = renderer->Bounds();
        if (bounds.height >= TallestBody) continue;
        if (!body || bounds.Max().y > highest) {
            body = renderer;
            highest = bounds.Max().y;
        }
    }
}

void EmoteBubble::Place() {
    if (!who) return;
    const engine::Vec3 position = who->Position();
    const float top = body ? body->Bounds().Max().y : position.y + HeightWithoutBody;
    // Rounding leaves just -1, 0 or 1, so the bob moves in whole steps of 1/32 unit.
    const int bob = engine::math::RoundToInt(std::sin(age * 5.0f));
    GetObject().SetPosition(
        LootKit::Snap(engine::Vec3{position.x, top + HeightAboveBody + static_cast<float>(bob) / 32.0f, 0.0f}));
}

void EmoteBubble::LateUpdate() {
    age += GetWorld().GetTime().deltaTime;
    // Returns right after the destroy so that Place does not run for a character that is gone.
    if (!who || who->IsDestroyed() || age >= Emotes::Duration) {
        GetWorld().Destroy(GetObject());
        return;
    }
    Place();
    const float scale = PopInScale(age);
    GetObject().SetLocalScale({scale, scale, 1.0f});
    if (sr) sr->color.a = Alpha(age);
}

void EmoteBubble::OnDestroy() {
    ActiveBubbles* active = GetWorld().FindService<ActiveBubbles>();
    if (!active) return;
    const auto found = active->byCharacter.find(whoId);
    if (found != active->byCharacter.end() && found->second.Get() == this) active->byCharacter.erase(found);
}

}  // namespace game
