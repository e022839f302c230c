/*
 * Draws dashed range circles in the world: a pulsing preview around the local player for a
 * placeable item picked in the bag, and short flashes that follow any given object. Callers only
 * set the preview item or start a flash; LateUpdate does the rest each frame, first deciding
 * whether the preview may show, then ageing, moving and fading the flashes. Both take their
 * pictures from RingSprite, which paints a ring once per pixel radius and leaves the tint to the
 * renderer. The reach of a placeable is read from a briefly built copy of its template and
 * remembered per World.
 */
#include "game/ui/RangeRing.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Texture.hpp"

#include "game/drop_loot/LootKit.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/model/InventorySO.hpp"
#include "game/model/PlaceableItemSO.hpp"
#include "game/placeables/Placeable.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/ui/UIManager.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>

namespace game {

namespace {

constexpr int SmallestRadius = 4;
constexpr int FewestDashes = 8;
constexpr float DashSpacing = 12.0f;
// The share of each dash period that is painted; the remaining 0.4 is gap.
constexpr float DashCover = 0.6f;
constexpr engine::Color32 InnerEdge{40, 28, 22, 200};
constexpr engine::Color32 Outer{255, 255, 255, 255};
constexpr engine::Color32 Clear{0, 0, 0, 0};
constexpr float FeetOffset = -0.15625f;  // 5 pixels below the player's position
// Alpha swings by PulseDepth around PulseBase, so it runs from 0.2 to 0.7, and a rate of 4 radians
// per second gives one pulse in about 1.6 s.
constexpr float PulseBase = 0.45f;
constexpr float PulseDepth = 0.25f;
constexpr float PulseRate = 4.0f;

/// What a placed object's template says of its reach.
struct PlaceableReach {
    float radius = 0.0f;
    engine::Color color = engine::Color::White;
};

struct RangeRingState {
    engine::Handle<RangeRing> instance;
    /// By template name, looked up once: the template built under an inactive holder (so nothing
    /// of it wakes), read and destroyed again.
    std::map<std::string, PlaceableReach, std::less<>> reaches;
};

// An unknown template, or one without a Placeable, is remembered with radius 0, which callers
// treat as "no ring"; it is not built again on later frames.
PlaceableReach ReachOf(engine::World& world, RangeRingState& state, const std::string& prefab) {
    if (const auto found = state.reaches.find(prefab); found != state.reaches.end()) return found->second;
    PlaceableReach reach;
    if (world.HasTemplate(prefab)) {
        engine::Object& holder = world.CreateObject("RangeRingTemplate");
        // Must come before Instantiate, or the copy would wake as a real object in the world.
        holder.SetActive(false);
        if (engine::Object* built = world.Instantiate(prefab, {}, &holder)) {
            if (const auto* placeable = built->Get<Placeable>()) reach = {placeable->EffectRadius(), placeable->RingColor()};
        }
        world.Destroy(holder);
    }
    state.reaches.emplace(prefab, reach);
    return reach;
}

/// The bag the local player carries; none before the player exists.
const InventorySO* LocalBag(const engine::World& world) {
    const Player* player = Player::LocalPlayer(world);
    const auto* inventory = player ? player->GetObject().Get<PlayerInventory>() : nullptr;
    return inventory && inventory->HasInventoryData() ? &inventory->InventoryData() : nullptr;
}

/// Halves to even, as the current rounding mode does by default.
int RoundHalfEven(float value) { return static_cast<int>(std::nearbyint(value)); }

// Shared by all Worlds in the process and keyed by radius in pixels, so the sprites outlive any
// single World.
std::map<int, engine::SpritePtr>& SpriteCache() {
    static std::map<int, engine::SpritePtr> cache;
    return cache;
}

// Paints a band from r - 2 to r + 0.5 pixels, dark on the inside and white outside. With r = 16, a
// distance of 14.5 gives InnerEdge, 15.5 gives Outer and 16.6 is clear.
engine::Color32 RingPixel(float dx, float dy, int r, int dashes) {
    const float length = std::sqrt(dx * dx + dy * dy);
    const float radius = static_cast<float>(r);
    if (length < radius - 2.0f || length > radius + 0.5f) return Clear;
    // Maps the angle from -pi..pi to 0..dashes; the whole part is the dash number and the fraction
    // is the place within it. As dashes is a whole number, the pattern closes without a seam.
    const float turns = static_cast<float>(dashes) * (std::atan2(dy, dx) + std::numbers::pi_v<float>) /
                        (2.0f * std::numbers::pi_v<float>);
    if (turns - std::floor(turns) > DashCover) return Clear;
    return length < radius - 1.0f ? InnerEdge : Outer;
}

// The side leaves two spare pixels around the circle. The dash count follows the circumference: r
// = 32 gives 201 / 12 = 16.8, so 17 dashes, while r = 4 would give 2 and is raised to 8.
engine::SpritePtr MakeRing(int r) {
    const int side = 2 * r + 4;
    const int dashes = std::max(FewestDashes, RoundHalfEven(static_cast<float>(r) * 2.0f * std::numbers::pi_v<float> / DashSpacing));
    const float centre = static_cast<float>(side) * 0.5f;
    std::vector<engine::Color32> pixels(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Distances are taken from pixel centres, and dy is flipped because row 0 is the top
            // of the picture.
            const float dx = static_cast<float>(x) + 0.5f - centre;
            const float dy = centre - (static_cast<float>(y) + 0.5f);
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(side) + static_cast<std::size_t>(x)] =
                RingPixel(dx, dy, r, dashes);
        }
    }
    return engine::SpriteFromTexture(engine::Texture::FromPixels(side, side, std::move(pixels)), "RangeRing",
                                     RangeRing::PixelsPerUnit);
}

}  // namespace

void RangeRing::Boot(engine::World& world) {
    if (world.app.IsHeadless() || Instance(world)) return;
    engine::Object& object = world.CreateObject("RangeRing");
    world.SetPersistent(object);
    world.Service<RangeRingState>().instance = object.Add<RangeRing>();
}

RangeRing* RangeRing::Instance(const engine::World& world) {
    const auto* state = world.FindService<RangeRingState>();
    return state ? state->instance.Get() : nullptr;
}

// Only the pointer is kept, and UpdatePreview reads through it every frame, so the item must stay
// alive while it is previewed. Null ends the preview.
void RangeRing::SetPreview(engine::World& world, const ItemSO* item) {
    if (RangeRing* ring = Instance(world)) ring->previewItem = item;
}

void RangeRing::Flash(engine::World& world, engine::Object* follow, float radius, engine::Color color, float duration) {
    RangeRing* ring = Instance(world);
    // Written as a negated comparison so that a NaN radius is turned away along with zero and
    // negative ones.
    if (!ring || !follow || follow->IsDestroyed() || !(radius > 0.0f)) return;
    ring->StartFlash(*follow, radius, color, duration);
}

// Radii that round to the same number of pixels share one sprite, and very small ones are drawn at
// SmallestRadius. The reference into the map stays valid while MakeRing runs.
engine::SpritePtr RangeRing::RingSprite(float radius) {
    const int r = std::max(SmallestRadius, RoundHalfEven(radius * PixelsPerUnit));
    engine::SpritePtr& cached = SpriteCache()[r];
    if (!cached) cached = MakeRing(r);
    return cached;
}

// The lower of the two ramps wins. The fade-out covers the last half second: with a duration of 2,
// age 1.75 allows at most half of FlashAlpha. A flash shorter than 0.5 s never reaches full
// strength; at 0.4 s it is held to 0.8 of it.
float RangeRing::FlashAlphaAt(float age, float duration) {
    const float fadeIn = std::clamp(age / FlashFadeIn, 0.0f, 1.0f);
    const float fadeOut = std::clamp(2.0f * (duration - age), 0.0f, 1.0f);
    return FlashAlpha * std::min(fadeIn, fadeOut);
}

// The preview reuses this one renderer for good, whereas each flash gets its own and destroys it
// at the end.
void RangeRing::Awake() {
    engine::SpriteRenderer& renderer = NewRenderer("Preview");
    renderer.SetEnabled(false);
    preview = renderer;
}

void RangeRing::LateUpdate() {
    UpdatePreview();
    UpdateFlashes(GetWorld().GetTime().deltaTime);
}

void RangeRing::UpdatePreview() {
    engine::World& world = GetWorld();
    const UIManager* hub = UIManager::Instance(world);
    const engine::Object* bagPage = hub ? hub->inventoryUI.Get() : nullptr;
    // Closing the bag page forgets the item rather than just hiding the ring, so reopening the
    // page shows nothing until SetPreview is called again.
    if (!bagPage || !bagPage->IsActiveInHierarchy()) previewItem = nullptr;
    const InventorySO* bag = LocalBag(world);
    // Ends the preview once the bag no longer holds the item, for instance after the last one is
    // used. Without a bag the check is skipped.
    if (previewItem && bag && bag->FindFirstIndexByID(previewItem->ItemID) < 0) previewItem = nullptr;
    // An item of another kind, or none, gives a null cast and so a reach of 0, which hides the
    // ring below.
    const auto* placeable = dynamic_cast<const PlaceableItemSO*>(previewItem);
    const PlaceableReach reach =
        placeable ? ReachOf(world, world.Service<RangeRingState>(), placeable->Prefab()) : PlaceableReach{};
    const Player* player = Player::LocalPlayer(world);
    const auto* record = player ? player->GetObject().Get<LobbyPlayer>() : nullptr;
    const bool shown = reach.radius > 0.0f && record && record->IsInMatch();
    engine::SpriteRenderer* renderer = preview.Get();
    if (!renderer) return;
    renderer->SetEnabled(shown);
    if (!shown) return;
    renderer->sprite = RingSprite(reach.radius);
    // The player is not null here, because shown requires a record and that was found through the
    // player.
    const engine::Vec3 feet = player->GetObject().Position() + engine::Vec3{0.0f, FeetOffset, 0.0f};
    renderer->GetObject().SetPosition(LootKit::Snap(feet));
    // Unscaled time keeps the pulse going when game time stops; flashes age by deltaTime instead.
    const auto pulse = static_cast<float>(std::sin(PulseRate * world.GetTime().unscaledTime));
    renderer->color = {reach.color.r, reach.color.g, reach.color.b, PulseBase + PulseDepth * pulse};
}

void RangeRing::StartFlash(engine::Object& follow, float radius, engine::Color color, float duration) {
    engine::SpriteRenderer& renderer = NewRenderer("Flash");
    renderer.sprite = RingSprite(radius);
    // Starts fully transparent; UpdateFlashes sets the alpha from the age on its next pass.
    renderer.color = {color.r, color.g, color.b, 0.0f};
    renderer.GetObject().SetPosition(LootKit::Snap(follow.Position()));
    flashes.push_back(Ring{.sr = renderer, .follow = follow, .color = color, .duration = duration, .age = 0.0f});
}

void RangeRing::UpdateFlashes(float deltaTime) {
    // Runs from the back so that erasing an entry does not shift those still to be visited. The
    // test happens before the decrement, so an empty list ends at once despite the unsigned index.
    for (auto index = flashes.size(); index-- > 0;) {
        Ring& ring = flashes[index];
        ring.age += deltaTime;
        engine::Object* target = ring.follow.Get();
        engine::SpriteRenderer* renderer = ring.sr.Get();
        // A flash ends when its time is up, when the followed object is gone or when its renderer
        // was destroyed elsewhere; only a renderer that still exists is destroyed here.
        if (ring.age >= ring.duration || !target || target->IsDestroyed() || !renderer) {
            if (renderer) GetWorld().Destroy(renderer->GetObject());
            flashes.erase(flashes.begin() + static_cast<std::ptrdiff_t>(index));
            // The erase leaves ring referring to another entry or past the end, so nothing below
            // may use it.
            continue;
        }
        renderer->GetObject().SetPosition(LootKit::Snap(target->Position()));
        renderer->color = {ring.color.r, ring.color.g, ring.color.b, FlashAlphaAt(ring.age, ring.duration)};
    }
}

engine::SpriteRenderer& RangeRing::NewRenderer(const char* name) {
    // The renderer sits on a child of this object, so each ring can be moved and destroyed on its
    // own.
    engine::Object& child = GetWorld().CreateObject(name, &GetObject());
    auto& renderer = child.Add<engine::SpriteRenderer>();
    renderer.SetSortingLayerName("Default");
    renderer.sortingOrder = SortingOrder;
    return renderer;
}

}  // namespace game
