/*
 * Draws combat hints for the local player on one canvas that is built once and then shown, hidden
 * and moved, not rebuilt. Hits come in from outside through a static call, which finds the layer
 * through a per-world service and fills a slot of a fixed array. The late update reads the local
 * player's record, match id and camera, and passes them to three independent updaters for the
 * arcs, the zone arrow and the desktop helpers. Things that follow the player are placed by
 * turning a world point into a canvas point and rounding it. The build step has to run first,
 * since the updaters work on the handles it stores.
 */
#include "game/ui/UICombatIndicators.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Texture.hpp"
#include "engine/text/FontLibrary.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include "game/combat/Health.hpp"
#include "game/input/GameInput.hpp"
#include "game/input/QuickPotion.hpp"
#include "game/input/TouchControls.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/WorldBorder.hpp"
#include "game/player/PlayerMove.hpp"
#include "game/ui/KitAssets.hpp"
#include "game/ui/KitStyle.hpp"
#include "game/ui/UIZoneTimer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace game {
namespace {

namespace ui = engine::ui;

// A new hit less than this far in angle from an arc still showing moves that arc and restarts it,
// so repeated hits from one side do not use up the array.
constexpr float MergeDegrees = 25.0f;
// Squared distance, so 0.04 stands for 0.2 world units. A source closer than that gives no useful
// direction.
constexpr float TooCloseSquared = 0.04f;
constexpr float OpaqueSeconds = 0.1f;
constexpr engine::Color ArcRed{0.95f, 0.2f, 0.15f, 1.0f};
constexpr engine::Color ArrowColor{1.0f, 0.95f, 0.66f, 1.0f};
constexpr engine::Color BarBack{0.12f, 0.08f, 0.07f, 0.85f};
constexpr engine::Color BarFill{1.0f, 0.92f, 0.72f, 1.0f};
constexpr engine::Color SlotFallback{0.12f, 0.08f, 0.07f, 0.9f};
constexpr engine::Color DashBlue{47.0f / 255.0f, 111.0f / 255.0f, 200.0f / 255.0f, 1.0f};
constexpr engine::Color DashEdgeColor{168.0f / 255.0f, 224.0f / 255.0f, 1.0f, 1.0f};
constexpr engine::Color CoolingKey{1.0f, 1.0f, 1.0f, 0.45f};
constexpr engine::Vec2 DashSlotSize{32.0f, 34.0f};
// The bar is 18 wide and its fill starts 1 in from the left, so a full fill of 16 leaves 1 free on
// the right as well.
constexpr float CooldownBarWidth = 16.0f;
// World units above the player's position at which the zone arrow's circle is centred.
constexpr float HeadRaise = 0.4f;

// The picture points right, which is angle zero for atan2, so the zone arrow can use the angle of
// its direction as its rotation with no offset.
const std::vector<std::string_view> ArrowRows{
    ".....O......", ".....OO.....", ".....OLO....", "OOOOOOLLO...", "OLLLLLLLLO..", "OLLLLLLLLLO.",
    "OLLLLLLLLO..", "OOOOOOLLO...", ".....OLO....", ".....OO.....", ".....O......"};

// Kept as a service of the world, so each world has its own layer and no global variable is
// needed.
struct IndicatorState {
    engine::Handle<UICombatIndicators> instance;
};

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
float Round(float value) { return std::nearbyint(value); }

// A vector too short to divide by gives a default vector instead of infinities or NaN.
engine::Vec2 Normalised(engine::Vec2 v) {
    const float length = v.Length();
    return length > 0.00001f ? v / length : engine::Vec2{};
}

float Degrees(float radians) { return radians * 180.0f / std::numbers::pi_v<float>; }

/// The angle between two directions; a direction of zero length counts as none apart.
float AngleBetween(engine::Vec2 a, engine::Vec2 b) {
    // One check on the product covers a zero length on either side before the division below.
    const float lengths = a.Length() * b.Length();
    if (lengths <= 1e-15f) return 0.0f;
    // Rounding can push the cosine of nearly parallel vectors just past 1, where acos returns NaN;
    // the clamp prevents that.
    return Degrees(std::acos(std::clamp((a.x * b.x + a.y * b.y) / lengths, -1.0f, 1.0f)));
}

// The element is anchored to the centre of its parent, so later anchored positions count from the
// canvas centre, as the results of ArcPosition do.
engine::Object& Element(engine::World& world, const char* name, engine::Object& parent, engine::Vec2 size) {
    engine::Object& object = world.CreateObject(name, &parent);
    ui::RectOf(object).Place({0.5f, 0.5f}, {}, size);
    return object;
}

// Turning off the raycast target keeps these pictures from catching clicks meant for what lies
// under them.
ui::Image& Flat(engine::Object& object, engine::Color color) {
    auto& image = object.Add<ui::Image>();
    image.color = color;
    image.raycastTarget = false;
    return image;
}

ui::Text& Label(engine::World& world, engine::Object& object, std::string_view font) {
    auto& text = object.Add<ui::Text>();
    text.font = KitAssets::Font(world, font);
    text.fontSize = 8;
    text.horizontalAlignment = engine::text::HorizontalAlignment::Center;
    text.verticalAlignment = engine::text::VerticalAlignment::Middle;
    text.enableWordWrapping = false;
    text.raycastTarget = false;
    return text;
}

/// Stretched along the slot's bottom, 4 narrower than it, pivot at the bottom centre.
void AlongSlotBottom(ui::RectTransform& rect, float height, float y) {
    rect.SetAnchors({0.0f, 0.0f}, {1.0f, 0.0f});
    rect.SetPivot({0.5f, 0.0f});
    rect.SetSizeDelta({-4.0f, height});
    rect.SetAnchoredPosition({0.0f, y});
}

// Accepts null, so callers can pass a handle's content unchecked. SetActive is called only on a
// real change, which matters because most callers run every frame.
void SetShown(engine::Object* object, bool shown) {
    if (object && object->IsActiveSelf() != shown) object->SetActive(shown);
}

}  // namespace

// Does nothing on a headless app or when the world already has a layer, so a repeated call does
// not make a second one. The object is persistent so that it outlives a scene change.
void UICombatIndicators::Boot(engine::World& world) {
    if (world.app.IsHeadless() || Instance(world)) return;
    engine::Object& object = world.CreateObject("CombatIndicators");
    world.SetPersistent(object);
    object.Add<UICombatIndicators>();
}

// Looks the service up without creating it, so the result is null until a layer has woken in this
// world.
UICombatIndicators* UICombatIndicators::Instance(const engine::World& world) {
    const auto* state = world.FindService<IndicatorState>();
    return state ? state->instance.Get() : nullptr;
}

// A hit that arrives while there is no layer is dropped, not queued.
void UICombatIndicators::ShowHit(engine::World& world, engine::Vec2 hitFrom) {
    if (UICombatIndicators* layer = Instance(world)) layer->AddHit(hitFrom);
}

engine::SpritePtr UICombatIndicators::ArcSprite() {
    constexpr int Width = 7;
    constexpr int Height = 26;
    std::vector<engine::Color32> pixels(static_cast<std::size_t>(Width * Height), engine::Color32{0, 0, 0, 0});
    for (int r = 0; r < Height; ++r) {
        for (int c = 0; c < Width; ++c) {
            // Coordinates are taken at the pixel's centre, from a ring centre 18 pixels left of
            // the texture and halfway up it. In the middle rows the band from 20 to 24 covers
            // columns 2 to 5; in the top and bottom rows it covers columns 0 and 1, which gives
            // the bulge to the right.
            const float x = static_cast<float>(c) + 0.5f + 18.0f;
            const float y = static_cast<float>(r) + 0.5f - 13.0f;
            const float d = std::hypot(x, y);
            if (d < 20.0f || d > 24.0f) continue;
            // The ends are fainter in steps: the middle 14 rows are opaque, the next 3 on either
            // side have alpha 180 and the last 3 have 110.
            const float along = std::abs(y) / 13.0f;
            const std::uint8_t alpha = along <= 0.55f ? 255 : (along <= 0.8f ? 180 : 110);
            // Rows count from the bottom; the texture keeps its top row first.
            pixels[static_cast<std::size_t>((Height - 1 - r) * Width + c)] = {255, 255, 255, alpha};
        }
    }
    return engine::SpriteFromTexture(engine::Texture::FromPixels(Width, Height, std::move(pixels)), "HitArc");
}

engine::SpritePtr UICombatIndicators::ArrowSprite() {
    return engine::SpriteFromRows(ArrowRows, {{'O', {30, 21, 18, 255}}, {'L', {255, 255, 255, 255}}}, "ZoneArrow");
}

// Scales the direction until it touches the nearer pair of edges. On a 640 × 360 canvas the half
// sizes are 298 and 158; for (0.8, 0.6) the scales are 372.5 and about 263.3, so the smaller one
// wins and the point is (211, 158), on the top edge.
engine::Vec2 UICombatIndicators::ArcPosition(engine::Vec2 direction, engine::Vec2 canvasSize) {
    const engine::Vec2 half{canvasSize.x / 2.0f - EdgeInset, canvasSize.y / 2.0f - EdgeInset};
    // An axis with almost no movement never meets its edges, so it gets the largest float and the
    // other axis decides. This also avoids a division by zero.
    constexpr float Largest = std::numeric_limits<float>::max();
    const float sx = std::abs(direction.x) > 0.0001f ? half.x / std::abs(direction.x) : Largest;
    const float sy = std::abs(direction.y) > 0.0001f ? half.y / std::abs(direction.y) : Largest;
    const float s = std::min(sx, sy);
    return {Round(s * direction.x), Round(s * direction.y)};
}

engine::Color UICombatIndicators::ArcColor(float age) {
    // With a duration of 1.1 s the fade starts at exactly 1 when the age reaches 0.1 s, so there
    // is no jump; at 0.6 s the alpha is 0.5.
    const float alpha = age < OpaqueSeconds ? 1.0f : std::clamp(HitDuration - age, 0.0f, 1.0f);
    return {ArcRed.r, ArcRed.g, ArcRed.b, alpha};
}

// Expects a value of zero or more. Whole numbers keep the output at exactly one decimal: 5 gives
// "0.5" and 20 gives "2.0".
std::string UICombatIndicators::SecondsText(int tenths) {
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

// Counts by the active state of the arc objects, not by age; an arc whose image is gone is not
// counted.
std::size_t UICombatIndicators::ShownArcs() const {
    return static_cast<std::size_t>(std::ranges::count_if(hits, [](const Hit& hit) {
        const ui::Image* image = hit.img.Get();
        return image && image->GetObject().IsActiveSelf();
    }));
}

void UICombatIndicators::Awake() {
    engine::World& world = GetWorld();
    IndicatorState& state = world.Service<IndicatorState>();
    // The first layer to wake stays the one that Instance returns.
    if (!state.instance) state.instance = this;
    BuildLayer();
}

void UICombatIndicators::BuildLayer() {
    engine::World& world = GetWorld();
    engine::Object& canvasObject = world.CreateObject("CombatIndicatorCanvas", &GetObject());
    auto& canvas = canvasObject.Add<ui::Canvas>();
    canvas.sortingOrder = SortingOrder;
    canvas.isPixelPerfect = true;
    canvasObject.Add<ui::CanvasScaler>();  // 640 × 360, matching the width
    canvasRect = ui::RectOf(canvasObject);
    const engine::SpritePtr arc = ArcSprite();
    for (std::size_t i = 0; i < MaxHits; ++i) {
        // Twice the 7 × 26 sprite, so each source pixel covers two canvas units. All the arcs
        // share one sprite and differ only in place, rotation and alpha.
        engine::Object& object = Element(world, ("HitArc" + std::to_string(i)).c_str(), canvasObject, {14.0f, 52.0f});
        ui::Image& image = Flat(object, ArcRed);
        image.sprite = arc;
        hits[i].img = image;
        object.SetActive(false);
    }
    engine::Object& arrowObject = Element(world, "ZoneArrow", canvasObject, {24.0f, 22.0f});
    arrow = Flat(arrowObject, ArrowColor);
    arrow->sprite = ArrowSprite();
    arrowObject.SetActive(false);
    engine::Object& bar = Element(world, "AttackCooldown", canvasObject, {18.0f, 4.0f});
    Flat(bar, BarBack);
    engine::Object& fill = world.CreateObject("Fill", &bar);
    // Anchored to the left edge with no width yet; ShowCooldownBar sets the width each time it
    // places the bar.
    ui::RectOf(fill).Place({0.0f, 0.5f}, {1.0f, 0.0f}, {0.0f, 2.0f});
    Flat(fill, BarFill);
    cdBar = bar;
    cdFill = ui::RectOf(fill);
    bar.SetActive(false);
    BuildDashSlot(canvasObject);
    engine::Object& hint = Element(world, "PotionHint", canvasObject, {120.0f, 12.0f});
    ui::Text& hintText = Label(world, hint, engine::text::FontLibrary::Bold8);
    hintText.text = "<color=#f2c45a>E</color>: Drink potion";
    hintText.hasOutline = true;
    hintText.outlineColor = engine::Color32{30, 21, 18, 255}.ToColor();
    potionHint = hintText;
    hint.SetActive(false);
}

void UICombatIndicators::BuildDashSlot(engine::Object& canvas) {
    engine::World& world = GetWorld();
    engine::Object& slot = world.CreateObject("DashSlot", &canvas);
    ui::RectTransform& rect = ui::RectOf(slot);
    rect.Place({0.5f, 0.0f}, {58.0f, 7.0f}, DashSlotSize);
    rect.SetPivot({0.0f, 0.0f});
    // With the pivot at the lower left, this puts that corner 58 right of the canvas's bottom
    // centre and 7 above it.
    rect.SetAnchoredPosition({58.0f, 7.0f});
    KitStyle::ApplyPicture(slot.Add<ui::Image>(), KitAssets::Sprite(world, "ui_slot_normal"), SlotFallback);
    slot.Get<ui::Image>()->raycastTarget = false;
    engine::Object& fill = world.CreateObject("Fill", &slot);
    Flat(fill, DashBlue);
    // Starts with no height; UpdateDashSlot raises it as the dodge recovers.
    AlongSlotBottom(ui::RectOf(fill), 0.0f, 2.0f);
    engine::Object& edge = world.CreateObject("FillEdge", &slot);
    Flat(edge, DashEdgeColor);
    AlongSlotBottom(ui::RectOf(edge), 1.0f, 2.0f);
    engine::Object& icon = Element(world, "Icon", slot, {20.0f, 14.0f});
    ui::RectOf(icon).SetAnchoredPosition({0.0f, 4.0f});
    Flat(icon, engine::Color::White).sprite = TouchControls::DodgeIcon();
    engine::Object& key = world.CreateObject("Key", &slot);
    AlongSlotBottom(ui::RectOf(key), 10.0f, 2.0f);
    // Undoes the 4 units of narrowing from the helper, so the label can use the full 32 of the
    // slot's width.
    ui::RectOf(key).SetSizeDelta({0.0f, 10.0f});
    ui::Text& keyText = Label(world, key, engine::text::FontLibrary::Regular8);
    keyText.text = "SPACE";
    keyText.characterSpacing = -12.5f;
    engine::Object& seconds = Element(world, "Seconds", slot, {32.0f, 12.0f});
    ui::RectOf(seconds).SetAnchoredPosition({0.0f, 4.0f});
    ui::Text& secondsText = Label(world, seconds, engine::text::FontLibrary::Bold8);
    engine::Object& flash = world.CreateObject("Flash", &slot);
    ui::RectOf(flash).Stretch({1.0f, 1.0f}, {-1.0f, -1.0f});
    dashFlash = Flat(flash, DashGold);
    dashSlot = slot;
    dashIcon = icon;
    dashFill = ui::RectOf(fill);
    dashEdge = ui::RectOf(edge);
    dashKey = keyText;
    dashSeconds = secondsText;
    seconds.SetActive(false);
    flash.SetActive(false);
    slot.SetActive(false);
}

// Turns a hit position into an arc, or drops it when there is no camera or local player, the
// source is too close, or it can already be seen. It sets only the source and age; UpdateHits then
// places and turns the arc.
void UICombatIndicators::AddHit(engine::Vec2 from) {
    engine::World& world = GetWorld();
    const engine::Camera* camera = engine::Camera::Main(world);
    const LobbyPlayer* record = GameInput::LocalLobbyPlayer(world);
    if (!camera || !record) return;
    const engine::Vec2 position = record->GetObject().Position().XY();
    const engine::Vec2 toSource = from - position;
    if (toSource.x * toSource.x + toSource.y * toSource.y < TooCloseSquared) return;
    const engine::Vec3 viewport = camera->WorldToViewportPoint({from.x, from.y, 0.0f});
    // Both axes must lie between 0.06 and 0.94 for the source to count as visible. A source at
    // 0.95 is still on screen but gets an arc, because it is so near the edge.
    const auto inside = [](float v) { return v > ViewportMargin && v < 1.0f - ViewportMargin; };
    if (inside(viewport.x) && inside(viewport.y)) return;
    for (Hit& hit : hits) {
        // The age test skips idle slots, whose age is 999. Angles are measured from where the
        // player stands now, so an older arc is compared by its present direction.
        if (hit.age < HitDuration && AngleBetween(hit.from - position, toSource) < MergeDegrees) {
            hit.from = from;
            hit.age = 0.0f;
            return;
        }
    }
    // Slots are taken in turn, so with all four in use a fifth direction replaces an arc that is
    // still showing.
    Hit& hit = hits[nextHit];
    nextHit = (nextHit + 1) % MaxHits;
    hit.from = from;
    hit.age = 0.0f;
    if (ui::Image* image = hit.img.Get()) SetShown(&image->GetObject(), true);
}

void UICombatIndicators::LateUpdate() {
    engine::World& world = GetWorld();
    const LobbyPlayer* record = GameInput::LocalLobbyPlayer(world);
    const engine::Object* player = record ? &record->GetObject() : nullptr;
    const bool hasCamera = engine::Camera::Main(world) != nullptr;
    // A negative match id means the player is in no match, and everything in this layer is then
    // hidden.
    const bool inMatch = record && record->currentMatchId.Get() >= 0;
    UpdateHits(inMatch, hasCamera, player);
    UpdateZoneArrow(inMatch && hasCamera, inMatch ? record->currentMatchId.Get() : -1, player);
    UpdatePcHelpers(inMatch && hasCamera, player);
}

// Ages the visible arcs and turns them again every frame, because the source stays fixed while the
// player moves. An arc goes out when its time is up or when the match, camera or player is gone.
void UICombatIndicators::UpdateHits(bool inMatch, bool hasCamera, const engine::Object* player) {
    const float dt = GetWorld().GetTime().deltaTime;
    const engine::Vec2 canvasSize = canvasRect ? canvasRect->Size() : engine::Vec2{};
    for (Hit& hit : hits) {
        ui::Image* image = hit.img.Get();
        if (!image || !image->GetObject().IsActiveSelf()) continue;
        hit.age += dt;
        if (hit.age >= HitDuration || !inMatch || !hasCamera || !player) {
            SetShown(&image->GetObject(), false);
            // Puts the slot out of reach of the merge test in AddHit, which would otherwise revive
            // a hidden arc without showing it.
            hit.age = IdleAge;
            continue;
        }
        const engine::Vec2 d = hit.from - player->Position().XY();
        // With the player standing on the source there is no direction, so the arc keeps its last
        // place and colour for this frame while its age still runs.
        if (d.x * d.x + d.y * d.y < 0.0001f) continue;
        const engine::Vec2 direction = Normalised(d);
        ui::RectTransform& rect = ui::RectOf(image->GetObject());
        rect.SetAnchoredPosition(ArcPosition(direction, canvasSize));
        rect.SetRotation(Degrees(std::atan2(direction.y, direction.x)));
        image->color = ArcColor(hit.age);
    }
}

// On false the output point must not be used; the callers then leave their element where it was.
bool UICombatIndicators::CanvasPointOf(engine::Vec2 worldPoint, engine::Vec2& canvasPoint) const {
    const engine::Camera* camera = engine::Camera::Main(GetWorld());
    if (!camera || !canvasRect) return false;
    const engine::Vec3 screen = camera->WorldToScreenPoint({worldPoint.x, worldPoint.y, 0.0f});
    return canvasRect->ScreenToLocal(screen.XY(), canvasPoint);
}

void UICombatIndicators::UpdateZoneArrow(bool inMatch, int matchId, const engine::Object* player) {
    // The border is looked up again only for a new match or when the handle is empty, so until one
    // is found the search repeats every frame.
    if (inMatch && (!border || matchId != borderMatchId)) {
        borderMatchId = matchId;
        border = UIZoneTimer::FindBorder(GetWorld(), matchId);
    }
    ui::Image* image = arrow.Get();
    if (!image) return;
    const WorldBorder* zone = inMatch ? border.Get() : nullptr;
    const Health* health = player ? player->Get<Health>() : nullptr;
    const engine::Vec2 position = player ? player->Position().XY() : engine::Vec2{};
    const engine::Vec2 toCentre = zone ? zone->GetObject().Position().XY() - position : engine::Vec2{};
    // The arrow needs a living player outside the zone. The length test keeps a zero direction
    // from reaching the normalising and the rotation.
    const bool shown = zone && health && health->IsAlive() && zone->IsOutside(position) &&
                       toCentre.x * toCentre.x + toCentre.y * toCentre.y > 0.0001f;
    SetShown(&image->GetObject(), shown);
    if (!shown) return;
    const engine::Vec2 d = Normalised(toCentre);
    ui::RectTransform& rect = ui::RectOf(image->GetObject());
    engine::Vec2 anchor;
    if (CanvasPointOf(position + engine::Vec2{0.0f, HeadRaise}, anchor)) {
        const float unscaled = static_cast<float>(GetWorld().GetTime().unscaledTime);
        // The distance swings between 34 and 38 in whole steps, about once every half second.
        // Unscaled time keeps it bobbing when game time is slowed or stopped.
        const float distance = ArrowDistance + Round(std::abs(std::sin(unscaled * 6.0f)) * 4.0f);
        rect.SetAnchoredPosition({Round(anchor.x + d.x * distance), Round(anchor.y + d.y * distance)});
    }
    rect.SetRotation(Degrees(std::atan2(d.y, d.x)));
    image->color = ArrowColor;
}

// Serves the desktop only: in touch mode, outside a match or with a dead player it hides the slot,
// bar and hint.
void UICombatIndicators::UpdatePcHelpers(bool inMatch, const engine::Object* player) {
    const bool used = inMatch && player && !GameInput::TouchMode(GetWorld());
    const Health* health = used ? player->Get<Health>() : nullptr;
    const PlayerMove* move = used ? player->Get<PlayerMove>() : nullptr;
    if (!health || !health->IsAlive()) {
        UpdateDashSlot(false, nullptr);
        SetShown(cdBar.Get(), false);
        HidePotionHint();
        return;
    }
    // Runs before the early return below because it also handles the drink key, which must work
    // when no hint is showing.
    const bool isPotionWanted = UpdatePotion(*health, *player);
    UpdateDashSlot(move && move->canMove.Get(), move);
    float cooldown = 0.0f;
    // Attacks with a total cooldown under 0.3 s leave this at zero, so the bar does not flicker on
    // fast weapons. Otherwise it is the share still to wait, from 1 down to 0.
    if (move && move->LocalAttackCooldown() >= MinCooldownShown) cooldown = 1.0f - move->AttackReady01();
    if (!isPotionWanted && cooldown <= 0.001f) {
        SetShown(cdBar.Get(), false);
        HidePotionHint();
        return;
    }
    const bool isBarShown = cooldown > 0.001f;
    if (isBarShown) {
        ShowCooldownBar(cooldown, *player);
    } else {
        SetShown(cdBar.Get(), false);
    }
    if (isPotionWanted) {
        ShowPotionHint(isBarShown, *player);
    } else {
        HidePotionHint();
    }
}

bool UICombatIndicators::UpdatePotion(const Health& health, const engine::Object& player) {
    engine::World& world = GetWorld();
    const double now = world.GetTime().unscaledTime;
    const bool isKeyDown = world.Service<engine::input::Input>().GetKeyDown(QuickPotion::Key);
    // The key is ignored while the player types in chat. A drink that succeeds clears the timer,
    // so the search below runs in this same frame and the hint does not rely on a potion just used
    // up.
    if (isKeyDown && !GameInput::IsChatTyping(world) && QuickPotion::TryDrink(world, true)) nextPotionCheck = 0.0;
    if (now >= nextPotionCheck) {
        QuickPotion::Potion found;
        potionAvailable = QuickPotion::Find(world, &player, found);
        nextPotionCheck = now + PotionCheckSeconds;
    }
    // Only the bag search is cached; health and the potion cooldown are read fresh on every call.
    return QuickPotion::IsLow(&health) && potionAvailable && !QuickPotion::CoolingDown(world);
}

void UICombatIndicators::HidePotionHint() {
    if (ui::Text* hint = potionHint.Get()) SetShown(&hint->GetObject(), false);
}

void UICombatIndicators::ShowPotionHint(bool isBarShown, const engine::Object& player) {
    ui::Text* hint = potionHint.Get();
    engine::Vec2 point;
    if (!hint || !CanvasPointOf(player.Position().XY(), point)) return;
    SetShown(&hint->GetObject(), true);
    // The hint moves down 5 units when the cooldown bar is shown, to leave room for it between the
    // player and the text.
    ui::RectOf(hint->GetObject()).SetAnchoredPosition({Round(point.x), Round(point.y) - (isBarShown ? 19.0f : 14.0f)});
    const double phase = std::fmod(GetWorld().GetTime().unscaledTime, PotionBlinkPeriod);
    hint->color.a = phase < PotionBrightSeconds ? 1.0f : 0.55f;
}

void UICombatIndicators::ShowCooldownBar(float cooldown, const engine::Object& player) {
    engine::Vec2 point;
    if (!cdBar || !CanvasPointOf(player.Position().XY(), point)) return;
    SetShown(cdBar.Get(), true);
    ui::RectOf(*cdBar.Get()).SetAnchoredPosition({Round(point.x), Round(point.y) - 10.0f});
    // The fill grows as the attack recovers: with a quarter of the wait left it is 12 of 16 wide.
    if (ui::RectTransform* fill = cdFill.Get()) fill->SetSizeDelta({Round((1.0f - cooldown) * CooldownBarWidth), 2.0f});
}

// Shows the dodge as a fill that rises from the slot's bottom, with the seconds left in place of
// the icon, then a short flash once it is ready.
void UICombatIndicators::UpdateDashSlot(bool show, const PlayerMove* move) {
    SetShown(dashSlot.Get(), show);
    if (!show || !move) {
        // Forgets the running cooldown, so a slot that comes back after a death or a lock on
        // movement does not flash for a dodge that recovered while it was hidden.
        dashWasCooling = false;
        return;
    }
    const float left = move->DodgeCooldownLeft01();
    const bool cooling = left > 0.001f;
    // Fires only on the frame where cooling ends, which is why the previous state is kept.
    if (dashWasCooling && !cooling) dashReadyFlash = DashFlashSeconds;
    dashWasCooling = cooling;
    SetShown(dashIcon.Get(), !cooling);
    SetShown(dashSeconds ? &dashSeconds->GetObject() : nullptr, cooling);
    SetShown(dashFill ? &dashFill->GetObject() : nullptr, cooling);
    SetShown(dashEdge ? &dashEdge->GetObject() : nullptr, cooling);
    if (ui::Text* key = dashKey.Get()) key->color = cooling ? CoolingKey : DashGold;
    if (cooling) {
        // With half the cooldown left the fill is 15 of 30 high. It starts 2 above the slot's
        // bottom, so an edge 1 high placed at height + 1 covers its top row.
        const float height = Round((1.0f - left) * DashFillHeight);
        if (dashFill) dashFill->SetSizeDelta({-4.0f, height});
        if (dashEdge) dashEdge->SetAnchoredPosition({0.0f, height + 1.0f});
        // Rounded up, so the text does not read 0.0 while the dodge is still cooling: half of a
        // 1.5 s cooldown is 7.5 tenths and shows as "0.8".
        const int tenths = static_cast<int>(std::ceil(left * move->CurrentDodgeCooldown() * 10.0f));
        // The text is rebuilt only when the shown tenth changes, not every frame.
        if (tenths != dashTenths && dashSeconds) {
            dashTenths = tenths;
            dashSeconds->text = SecondsText(tenths);
        }
    }
    dashReadyFlash -= GetWorld().GetTime().unscaledDeltaTime;
    ui::Image* flash = dashFlash.Get();
    if (!flash) return;
    SetShown(&flash->GetObject(), dashReadyFlash > 0.0f);
    // The alpha falls in a straight line from about 0.85 to zero over the 0.35 s of the flash.
    flash->color = {DashGold.r, DashGold.g, DashGold.b, dashReadyFlash * 0.85f / DashFlashSeconds};
}

}  // namespace game
