/*
 * Turns touches into the player's intents and draws the controls for them. Boot makes one
 * component per World and records it in a registry service; Build lays out the canvas and then
 * wires each TouchButton to a handler that writes GameInput's state or calls GameInput or
 * QuickPotion. Update gathers the local player's parts into a Frame and decides there whether
 * fighting is possible; the later steps show, fill and move the controls from it. The pointer
 * handlers and Update share joyActive, which keeps the resting pose from overwriting a held stick.
 */
#include "game/input/TouchControls.hpp"

#include "engine/core/World.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Texture.hpp"
#include "engine/text/FontLibrary.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/PointerEventData.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include "game/combat/Health.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/input/GameInput.hpp"
#include "game/input/QuickPotion.hpp"
#include "game/input/TouchButton.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/lobby/NoticeBoard.hpp"
#include "game/npcs/Merchant.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerMove.hpp"
#include "game/ui/KitAssets.hpp"
#include "game/ui/KitStyle.hpp"
#include "game/ui/UIManager.hpp"
#include "game/ui/WindowKit.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>

namespace game {
namespace {

namespace ui = engine::ui;

constexpr engine::Color JoyIdleBase{1.0f, 0.95f, 0.85f, 0.22f};
constexpr engine::Color JoyHeldBase{1.0f, 0.95f, 0.85f, 0.4f};
constexpr engine::Color JoyIdleKnob{1.0f, 0.95f, 0.85f, 0.35f};
constexpr engine::Color JoyHeldKnob{1.0f, 0.95f, 0.85f, 0.7f};
constexpr engine::Color AttackColor{0.85f, 0.35f, 0.25f, 0.7f};
constexpr engine::Color DodgeColor{0.35f, 0.55f, 0.85f, 0.65f};
constexpr engine::Color PotionColor{0.85f, 0.25f, 0.3f, 0.9f};
constexpr engine::Color CooldownColor{0.08f, 0.05f, 0.04f, 0.6f};
constexpr engine::Color CountColor{0.9569f, 0.9412f, 0.9098f, 1.0f};
constexpr engine::Color ReticleColor{1.0f, 0.35f, 0.3f, 1.0f};
// The generated discs and rings use white and light grey inside the outline, so one shared sprite
// can take a different tint on each control.
constexpr engine::Color32 OutlinePixel{30, 21, 18, 255};
constexpr engine::Color32 LitPixel{255, 255, 255, 255};
constexpr engine::Color32 ShadePixel{225, 225, 225, 255};
constexpr engine::Color32 LightPixel{255, 248, 230, 255};
constexpr engine::Color32 Clear{0, 0, 0, 0};

constexpr engine::Vec2 JoyBaseSize{52.0f, 52.0f};
constexpr engine::Vec2 JoyKnobSize{22.0f, 22.0f};
// Button positions are offsets from the lower right corner of the button cluster, where
// BuildButton anchors them: negative x goes left, positive y goes up.
constexpr engine::Vec2 AttackAt{-54.0f, 54.0f};
constexpr engine::Vec2 DodgeAt{-112.0f, 30.0f};
constexpr engine::Vec2 PotionAt{-112.0f, 84.0f};
constexpr float AttackSize = 50.0f;
constexpr float DodgeSize = 34.0f;
constexpr float PotionSize = 30.0f;
constexpr float PotionIconSize = 20.0f;
constexpr float LargeButton = 40.0f;
constexpr float CountGrowth = 4.0f;
constexpr float PotionCoolingAlpha = 0.35f;
constexpr double PotionBlinkSeconds = 0.7;
constexpr double ReticleBlinkSeconds = 0.8;
constexpr float ReticleLift = 0.35f;
// Compared with a squared length, so it stands for a drag of 0.01 units.
constexpr float MinAimDragSquared = 1e-4f;
// Attacks with a shorter cooldown than this get no overlay, which would only flicker at that pace.
constexpr float ShownCooldownSeconds = 0.3f;
constexpr float MerchantGrowth = 0.25f;
constexpr float BagGap = 4.0f;

// Held as a service of the World, so each World finds its own instance and no global is needed.
struct TouchControlsRegistry {
    engine::Handle<TouchControls> instance;
};

// Under the default rounding mode ties go to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
float RoundHalfEven(float value) { return std::nearbyint(value); }

// Like SetFill and SetColor below, it accepts null and writes only on a change, so Update can call
// it every frame without setting the same value again.
void SetShown(engine::Object* object, bool shown) {
    if (object && object->IsActiveSelf() != shown) object->SetActive(shown);
}

void SetFill(ui::Image* image, float fill) {
    if (image && std::abs(image->fillAmount - fill) > std::numeric_limits<float>::epsilon()) image->fillAmount = fill;
}

void SetColor(ui::Image* image, engine::Color color) {
    if (image && !(image->color == color)) image->color = color;
}

/// The kit's picture with the sprite tinted `color`.
ui::Image& Tinted(engine::Object& object, const engine::SpritePtr& sprite, engine::Color color) {
    auto& image = WindowKit::Img(object, sprite, color);
    image.color = color;
    return image;
}

// Made on the first call and then shared by the knob, the button faces and the cooldown overlays.
const engine::SpritePtr& Disc() {
    static const engine::SpritePtr sprite = TouchControls::Circle(TouchControls::CircleRadius, 0.0f);
    return sprite;
}

const engine::SpritePtr& Ring() {
    static const engine::SpritePtr sprite = TouchControls::Circle(TouchControls::CircleRadius, 0.65f);
    return sprite;
}

// Without a collider in the merchant's object tree the box is 1 by 1 around its position; with the
// growth in TryTapMerchant, a tap then counts up to 0.75 units away on each axis.
engine::Rect TapBox(const Merchant& merchant) {
    const engine::Object& object = merchant.GetObject();
    if (const auto* collider = object.GetInChildren<engine::Collider>()) return collider->Bounds();
    return engine::Rect::FromCenter(object.Position().XY(), {1.0f, 1.0f});
}

}  // namespace

const std::vector<std::string_view> TouchControls::DodgeRows{
    "..O...O...", ".OLO.OLO..", "..OLO.OLO.", "...OLO.OLO", "..OLO.OLO.", ".OLO.OLO..", "..O...O...",
};

// Four corner marks with an open middle, so the target stays visible through the reticle.
const std::vector<std::string_view> TouchControls::ReticleRows{
    "LL.....LL", "L.......L", ".........", ".........", ".........", "L.......L", "LL.....LL",
};

// A second call does nothing while an instance exists, so the object is not duplicated. It is made
// persistent because the registry refers to this one instance.
void TouchControls::Boot(engine::World& world) {
    if (world.app.IsHeadless() || Instance(world)) return;
    engine::Object& object = world.CreateObject("TouchControls");
    world.SetPersistent(object);
    world.Service<TouchControlsRegistry>().instance = object.Add<TouchControls>();
}

// Only looks the registry up and returns null when Boot has not made one, which also lets it work
// on a const World.
TouchControls* TouchControls::Instance(const engine::World& world) {
    const auto* registry = world.FindService<TouchControlsRegistry>();
    return registry ? registry->instance.Get() : nullptr;
}

engine::SpritePtr TouchControls::DodgeIcon() {
    static const engine::SpritePtr icon = Icon(DodgeRows, "touch_dodge");
    return icon;
}

// Each pixel is chosen by its distance e from the centre. With r = 24 the picture is 48 pixels
// wide and the outline covers e from above 22 to 23.5. A hole of 0.65 gives an inner radius of 22
// * 0.65 = 14.3, with a second outline up to 15.8. Pixels with y above 26.4, so from 27 up, are
// lit and the rest shaded.
engine::SpritePtr TouchControls::Circle(int r, float hole) {
    const int side = 2 * r;
    // The side is even, so the middle falls between two pixels: 23.5 for r = 24, between pixels 23
    // and 24. Without the half the circle would sit off centre.
    const float centre = static_cast<float>(r) - 0.5f;
    const float outer = static_cast<float>(r) - 0.5f;
    const float inner = (static_cast<float>(r) - 2.0f) * hole;
    std::vector<engine::Color32> pixels(static_cast<std::size_t>(side * side), Clear);
    for (int row = 0; row < side; ++row) {
        const int y = side - 1 - row;  // counted from the bottom
        for (int x = 0; x < side; ++x) {
            const float e = std::hypot(static_cast<float>(x) - centre, static_cast<float>(y) - centre);
            if (e < inner || e > outer) continue;
            const bool isOutline = e > static_cast<float>(r) - 2.0f || (hole > 0.0f && e < inner + 1.5f);
            const bool isLit = static_cast<float>(y) > 0.55f * static_cast<float>(side);
            pixels[static_cast<std::size_t>(row * side + x)] = isOutline ? OutlinePixel : (isLit ? LitPixel : ShadePixel);
        }
    }
    return engine::SpriteFromTexture(engine::Texture::FromPixels(side, side, std::move(pixels)),
                                     hole > 0.0f ? "touch_ring" : "touch_disc");
}

engine::SpritePtr TouchControls::Icon(const std::vector<std::string_view>& rows, std::string name) {
    return engine::SpriteFromRows(rows, {{'O', OutlinePixel}, {'L', LightPixel}}, std::move(name));
}

// At 1.0 s the remainder is 0.3, below half the period of 0.35, giving 0.9; at 1.1 s it is 0.4,
// giving 0.6.
float TouchControls::PotionAlpha(double unscaledTime) {
    return std::fmod(unscaledTime, PotionBlinkSeconds) < PotionBlinkSeconds / 2.0 ? 0.9f : 0.6f;
}

float TouchControls::ReticleAlpha(double gameTime) {
    return std::fmod(gameTime, ReticleBlinkSeconds) < ReticleBlinkSeconds / 2.0 ? 0.75f : 0.525f;
}

// A finger at (30, 40) is 50 units away and is scaled by 22 / 50 to (13.2, 17.6): the knob goes to
// (13, 18) and the input is (0.6, 0.8). The input comes from the unrounded vector, so whole-unit
// knob steps do not coarsen the direction.
TouchControls::Deflection TouchControls::Deflect(engine::Vec2 v) {
    const float length = v.Length();
    if (length > JoyRadius) v = v * (JoyRadius / length);
    Deflection deflection;
    deflection.knob = {RoundHalfEven(v.x), RoundHalfEven(v.y)};
    const engine::Vec2 input = v / JoyRadius;
    // The dead zone ends at 0.15 * 22 = 3.3 units. At 3 units the knob already moves but the input
    // stays zero. Beyond the zone the input is not rescaled, so it starts at about 0.15 rather
    // than at 0.
    deflection.joystick = input.Length() < DeadZone ? engine::Vec2{} : input;
    return deflection;
}

// The first match in the order of Merchant::All wins, not the nearest, and the edges of the grown
// box count as inside. True means the tap is used up, and Tap then tries nothing else.
bool TouchControls::TryTapMerchant(engine::World& world, engine::Vec2 point) {
    for (Merchant* merchant : Merchant::All(world)) {
        if (!merchant || merchant->IsDestroyed() || merchant->GetObject().IsDestroyed()) continue;
        const engine::Rect box = TapBox(*merchant);
        const engine::Rect grown = engine::Rect::FromMinMax(box.Min() - engine::Vec2{MerchantGrowth, MerchantGrowth},
                                                            box.Max() + engine::Vec2{MerchantGrowth, MerchantGrowth});
        const bool inside = point.x >= grown.x && point.x <= grown.x + grown.width && point.y >= grown.y &&
                            point.y <= grown.y + grown.height;
        if (!inside) continue;
        merchant->OpenShop();
        return true;
    }
    return false;
}

ui::Canvas* TouchControls::TouchCanvas() const {
    const engine::Object* canvasObject = root.Get();
    return canvasObject ? canvasObject->Get<ui::Canvas>() : nullptr;
}

void TouchControls::Start() {
    if (!isBuilt) Build();
}

// ---- Layout ----

void TouchControls::Build() {
    // Set first, so Start and Update together build the controls just once, whichever runs first.
    isBuilt = true;
    engine::World& world = GetWorld();
    engine::Object& canvasObject = WindowKit::NewRect("TouchCanvas", GetObject());
    auto& canvas = canvasObject.Add<ui::Canvas>();
    canvas.sortingOrder = SortingOrder;
    canvas.isPixelPerfect = true;
    canvasObject.Add<ui::CanvasScaler>();  // 640 × 360, matching the width, 32 pixels a unit
    root = canvasObject;

    engine::Object& safeObject = WindowKit::NewRect("SafeArea", canvasObject);
    ui::RectOf(safeObject).Stretch();
    safe = ui::RectOf(safeObject);

    engine::Object& zoneObject = WindowKit::NewRect("JoystickZone", safeObject);
    auto& zoneRect = ui::RectOf(zoneObject);
    zoneRect.Stretch();
    // With the pivot in the lower left corner, the zone's local points share their origin with the
    // stick base, which is anchored to that same corner. ZonePoint results can therefore be used
    // directly as the base's anchored position; another pivot would shift the stick away from the
    // finger.
    zoneRect.SetPivot({0.0f, 0.0f});
    // Fully transparent: the image is there to give touches a target over the whole zone, not to
    // be seen.
    zoneObject.Add<ui::Image>().color = {0.0f, 0.0f, 0.0f, 0.0f};
    zone = zoneRect;

    engine::Object& baseObject = WindowKit::NewRect("JoyBase", zoneObject);
    auto& baseRect = ui::RectOf(baseObject);
    baseRect.SetAnchors({0.0f, 0.0f}, {0.0f, 0.0f});
    baseRect.SetSizeDelta(JoyBaseSize);
    baseRect.SetAnchoredPosition(JoyRest);
    auto& baseImage = Tinted(baseObject, Ring(), JoyIdleBase);
    // The base and knob take no touches themselves, so a finger landing on them still reaches the
    // zone that holds the handler.
    baseImage.raycastTarget = false;
    joyBase = baseRect;
    joyBaseImg = baseImage;

    engine::Object& knobObject = WindowKit::NewRect("JoyKnob", baseObject);
    ui::RectOf(knobObject).Place({0.5f, 0.5f}, {}, JoyKnobSize);
    auto& knobImage = Tinted(knobObject, Disc(), JoyIdleKnob);
    knobImage.raycastTarget = false;
    joyKnob = ui::RectOf(knobObject);
    joyKnobImg = knobImage;

    engine::Object& cluster = WindowKit::NewRect("RightButtons", safeObject);
    ui::RectOf(cluster).Stretch();
    // Must be set before the first BuildButton call, which creates its buttons under this cluster.
    rightCluster = ui::RectOf(cluster);

    engine::Object& attack = BuildButton("Attack", AttackAt, AttackSize, AttackColor, KitAssets::Sprite(world, AttackIconName));
    attackCooldown = AddCooldown(attack);
    attackBtn = attack;
    engine::Object& dodge = BuildButton("Dodge", DodgeAt, DodgeSize, DodgeColor, DodgeIcon());
    dodgeCooldown = AddCooldown(dodge);
    dodgeBtn = dodge;
    // Gets no fixed icon: BuildPotionParts adds an empty image that UpdatePotion fills with the
    // potion found in the bag.
    engine::Object& potion = BuildButton("Potion", PotionAt, PotionSize, PotionColor, nullptr);
    BuildPotionParts(potion);
    potionBtn = potion;

    BuildReticle();
    // Comes after the zone and all three buttons exist, since it dereferences their handles
    // without checks.
    BindHandlers();
    // Starts hidden; Update activates the canvas once touch mode is on and a local player exists.
    canvasObject.SetActive(false);
}

engine::Object& TouchControls::BuildButton(const char* name, engine::Vec2 position, float size, engine::Color color,
                                           const engine::SpritePtr& icon) {
    engine::Object& button = WindowKit::NewRect(name, rightCluster->GetObject());
    auto& rect = ui::RectOf(button);
    rect.SetAnchors({1.0f, 0.0f}, {1.0f, 0.0f});
    rect.SetSizeDelta({size, size});
    rect.SetAnchoredPosition(position);
    Tinted(button, Disc(), color);
    button.Add<TouchButton>();
    if (icon) {
        // The icon grows by a whole factor: the attack button (50) shows it doubled, the dodge
        // button (34) at its own size.
        const float doubling = size >= LargeButton ? 2.0f : 1.0f;
        engine::Object& iconObject = WindowKit::NewRect("Icon", button);
        ui::RectOf(iconObject).Place({0.5f, 0.5f}, {}, {icon->rect.width * doubling, icon->rect.height * doubling});
        WindowKit::Img(iconObject, icon, engine::Color::White).raycastTarget = false;
    }
    return button;
}

// Lays a dark disc over the button whose radial fill shows the remaining cooldown: 0 leaves the
// button uncovered and 1 covers it. It takes no touches, so the button can still be pressed while
// it cools down.
ui::Image& TouchControls::AddCooldown(engine::Object& button) {
    engine::Object& overlay = WindowKit::NewRect("Cooldown", button);
    ui::RectOf(overlay).Stretch();
    auto& image = Tinted(overlay, Disc(), CooldownColor);
    image.type = ui::Image::Type::Filled;
    image.fillMethod = ui::Image::FillMethod::Radial360;
    image.fillOrigin = static_cast<int>(ui::Image::FillOrigin::Top);
    image.fillClockwise = false;
    image.fillAmount = 0.0f;
    image.raycastTarget = false;
    return image;
}

void TouchControls::BuildPotionParts(engine::Object& button) {
    engine::World& world = GetWorld();
    potionBg = button.Get<ui::Image>();
    engine::Object& iconObject = WindowKit::NewRect("Icon", button);
    ui::RectOf(iconObject).Place({0.5f, 0.5f}, {}, {PotionIconSize, PotionIconSize});
    auto& icon = iconObject.Add<ui::Image>();
    icon.preserveAspect = true;
    icon.raycastTarget = false;
    potionIcon = icon;
    engine::Object& labelObject = WindowKit::NewRect("Label", button);
    // The label reaches 4 units past the button's right and bottom edges, which puts the right-
    // and bottom-aligned count over the corner instead of the icon.
    ui::RectOf(labelObject).Stretch({0.0f, -CountGrowth}, {CountGrowth, 0.0f});
    auto& label = labelObject.Add<ui::Text>();
    label.font = KitAssets::Font(world, engine::text::FontLibrary::Bold8);
    label.fontSize = 8;
    label.color = CountColor;
    label.horizontalAlignment = engine::text::HorizontalAlignment::Right;
    label.verticalAlignment = engine::text::VerticalAlignment::Bottom;
    label.hasOutline = true;
    label.outlineColor = KitStyle::DarkText;
    label.raycastTarget = false;
    potionCount = label;
}

// The reticle is a world sprite under this object, not part of the canvas. Hiding the canvas
// therefore does not hide it, and Hide has to disable the renderer itself.
void TouchControls::BuildReticle() {
    engine::Object& object = GetWorld().CreateObject("AutoAimReticle", &GetObject());
    auto& renderer = object.Add<engine::SpriteRenderer>();
    static const engine::SpritePtr sprite = Icon(ReticleRows, "touch_reticle");
    renderer.sprite = sprite;
    renderer.color = ReticleColor;
    renderer.SetSortingLayerName("Effects");
    renderer.sortingOrder = ReticleOrder;
    renderer.SetEnabled(false);
    reticle = renderer;
}

// The stick's handlers need this component's state, while the others, apart from the attack drag,
// need only the World.
void TouchControls::BindHandlers() {
    engine::World& world = GetWorld();
    auto& stick = zone->GetObject().Add<TouchButton>();
    stick.onDown = [this](ui::PointerEventData& e) { JoyDown(e); };
    stick.onDrag = [this](ui::PointerEventData& e) { JoyDrag(e); };
    stick.onUp = [this](ui::PointerEventData* e) { JoyUp(e); };
    auto& attack = *attackBtn->Get<TouchButton>();
    // A new press starts with no aim of its own, so auto-aim applies until the finger has been
    // dragged past AimDragMin.
    attack.onDown = [&world](ui::PointerEventData&) {
        GameInput::State& state = GameInput::StateOf(world);
        state.attackHeld = true;
        state.aimDrag = {};
    };
    attack.onDrag = [this](ui::PointerEventData& e) { AttackDrag(e); };
    // Ignores the event pointer, which is null when the button is hidden while held; the attack
    // ends either way.
    attack.onUp = [&world](ui::PointerEventData*) {
        GameInput::State& state = GameInput::StateOf(world);
        state.attackHeld = false;
        state.aimDrag = {};
    };
    dodgeBtn->Get<TouchButton>()->onDown = [&world](ui::PointerEventData&) { GameInput::QueueDodge(world); };
    // The false keeps it silent when the bag holds no potion.
    potionBtn->Get<TouchButton>()->onDown = [&world](ui::PointerEventData&) { QuickPotion::TryDrink(world, false); };
}

// ---- Every frame ----

void TouchControls::Update() {
    if (!isBuilt) Build();
    engine::World& world = GetWorld();
    Frame frame;
    frame.lp = GameInput::LocalLobbyPlayer(world);
    const bool visible = GameInput::TouchMode(world) && frame.lp;
    SetShown(root.Get(), visible);
    if (!visible) {
        Hide();
        return;
    }
    engine::Object& player = frame.lp->GetObject();
    frame.health = player.Get<Health>();
    frame.move = player.Get<PlayerMove>();
    // A player object without Health counts as alive, so the stick still works for it.
    const bool alive = !frame.health || frame.health->IsAlive();
    // Fighting needs a living player, a match id of 0 or more and, where there is a PlayerMove,
    // permission to move. Outside a match the stick stays but the attack, dodge and potion buttons
    // go.
    frame.fight = alive && frame.lp->currentMatchId.Get() >= 0 && (!frame.move || frame.move->canMove.Get());
    FitSafeArea();
    // Hiding the zone on death makes its TouchButton let go, which runs JoyUp with null and clears
    // joyActive. That is why this precedes the joyActive test below: the stick returns to rest in
    // the same frame.
    SetShown(zone ? &zone->GetObject() : nullptr, alive);
    SetShown(attackBtn.Get(), frame.fight);
    SetShown(dodgeBtn.Get(), frame.fight);
    UpdatePotion(frame);
    UpdateCooldowns(frame);
    AvoidBag();
    if (!joyActive) RestJoystick();
    UpdateReticle(frame);
}

// Runs on every frame in which the controls are not shown, so a stick direction or held attack
// cannot linger in GameInput.
void TouchControls::Hide() {
    GameInput::State& state = GameInput::StateOf(GetWorld());
    state.joystick = {};
    state.attackHeld = false;
    if (engine::SpriteRenderer* marker = reticle.Get(); marker && marker->IsEnabled()) marker->SetEnabled(false);
}

void TouchControls::FitSafeArea() {
    const auto& input = GetWorld().Service<engine::input::Input>();
    const engine::input::ScreenRect area = input.SafeArea();
    const float width = static_cast<float>(input.ScreenWidth());
    const float height = static_cast<float>(input.ScreenHeight());
    ui::RectTransform* rect = safe.Get();
    // A screen size of zero returns before the area is remembered, so the fit is tried again next
    // frame and nothing is divided by zero.
    if (!rect || area == appliedSafeArea || width <= 0.0f || height <= 0.0f) return;
    appliedSafeArea = area;
    // Anchors are fractions of the screen: an area from x = 100 with width 1800 on a 2000 pixel
    // screen gives 0.05 and 0.95. The zero offsets below then make the rectangle end exactly on
    // those anchors.
    rect->SetAnchors({area.x / width, area.y / height}, {(area.x + area.width) / width, (area.y + area.height) / height});
    rect->SetOffsetMin({});
    rect->SetOffsetMax({});
}

void TouchControls::UpdatePotion(const Frame& frame) {
    engine::World& world = GetWorld();
    QuickPotion::Potion potion;
    // The order matters: the bag is searched only when the player can fight and is low on health,
    // and potion is filled only if Find succeeds.
    const bool shown = frame.fight && QuickPotion::IsLow(frame.health) &&
                       QuickPotion::Find(world, &frame.lp->GetObject(), potion);
    SetShown(potionBtn.Get(), shown);
    if (!shown) return;
    if (ui::Image* icon = potionIcon.Get(); icon && icon->sprite != potion.icon) icon->sprite = potion.icon;
    // A single potion shows no number; the count appears from 2 up.
    const std::string count = potion.count < 2 ? std::string() : std::to_string(potion.count);
    if (ui::Text* label = potionCount.Get(); label && label->text != count) label->text = count;
    // While drinking cools down the button is steadily faint; otherwise it blinks on unscaled
    // time, so the blink does not follow the game's time scale.
    const float alpha =
        QuickPotion::CoolingDown(world) ? PotionCoolingAlpha : PotionAlpha(world.GetTime().unscaledTime);
    SetColor(potionBg.Get(), {PotionColor.r, PotionColor.g, PotionColor.b, alpha});
}

void TouchControls::UpdateCooldowns(const Frame& frame) {
    const PlayerMove* move = frame.move;
    const bool attackShown = frame.fight && move && move->LocalAttackCooldown() >= ShownCooldownSeconds;
    // AttackReady01 rises towards 1, so it is inverted: 0.25 ready leaves 0.75 covered. The dodge
    // value already tells what is left and is used as it is.
    SetFill(attackCooldown.Get(), attackShown ? 1.0f - move->AttackReady01() : 0.0f);
    SetFill(dodgeCooldown.Get(), frame.fight && move ? move->DodgeCooldownLeft01() : 0.0f);
}

// Slides the right-hand buttons left of the open bag page. The shift is worked out afresh from 0
// each frame, so closing the bag brings them back.
void TouchControls::AvoidBag() {
    float shift = 0.0f;
    const UIManager* hub = UIManager::Instance(GetWorld());
    engine::Object* page = hub ? hub->inventoryUI.Get() : nullptr;
    const float scale = CanvasScale();
    if (page && page->IsActiveInHierarchy() && scale > 0.0f) {
        const ui::RectTransform& pageRect = ui::RectOf(*page);
        const float left = pageRect.LocalToScreen(pageRect.GetRect().Min()).x;
        const auto& input = GetWorld().Service<engine::input::Input>();
        const engine::input::ScreenRect area = input.SafeArea();
        const float right = std::min(area.x + area.width, static_cast<float>(input.ScreenWidth()));
        // Screen pixels become canvas units: with the right edge at 1280, the page's left edge at
        // 900 and a scale of 2, the shift is 380 / 2 + 4 = 194. A page wholly to the right of the
        // edge moves nothing.
        if (left < right) shift = RoundHalfEven((right - left) / scale) + BagGap;
    }
    ui::RectTransform* cluster = rightCluster.Get();
    if (cluster && !(cluster->AnchoredPosition() == engine::Vec2{-shift, 0.0f})) cluster->SetAnchoredPosition({-shift, 0.0f});
}

// Called only while no finger holds the stick; otherwise it would pull the base back from under
// the finger.
void TouchControls::RestJoystick() {
    if (ui::RectTransform* base = joyBase.Get(); base && !(base->AnchoredPosition() == JoyRest)) {
        base->SetAnchoredPosition(JoyRest);
    }
    if (ui::RectTransform* knob = joyKnob.Get(); knob && !(knob->AnchoredPosition() == engine::Vec2{})) {
        knob->SetAnchoredPosition({});
    }
    SetColor(joyBaseImg.Get(), JoyIdleBase);
    SetColor(joyKnobImg.Get(), JoyIdleKnob);
}

void TouchControls::UpdateReticle(const Frame& frame) {
    engine::World& world = GetWorld();
    engine::SpriteRenderer* marker = reticle.Get();
    if (!marker) return;
    const GameInput::State& state = GameInput::StateOf(world);
    const engine::Object* target = nullptr;
    // Auto-aim is looked up only without a manual aim. AttackDrag stores either zero or a vector
    // longer than 10 units, so this small limit separates the two cleanly.
    if (frame.fight && state.aimDrag.SqrLength() < MinAimDragSquared) {
        target = GameInput::AutoAimTarget(world, frame.lp->GetObject().Position().XY(), frame.lp);
    }
    // Done before the early return, so losing the target also switches the marker off.
    if (marker->IsEnabled() != (target != nullptr)) marker->SetEnabled(target != nullptr);
    if (!target) return;
    // Solid while attacking, blinking on game time otherwise.
    const float alpha = state.attackHeld ? 1.0f : ReticleAlpha(world.GetTime().time);
    marker->color = {ReticleColor.r, ReticleColor.g, ReticleColor.b, alpha};
    marker->GetObject().SetPosition(LootKit::Snap(target->Position() + engine::Vec3{0.0f, ReticleLift, 0.0f}));
}

// ---- Pointer handlers ----

float TouchControls::CanvasScale() const {
    // Returns 0 without a canvas, and callers must check for that before dividing: AvoidBag then
    // leaves the buttons in place and JoyUp uses 1.
    const ui::Canvas* canvas = TouchCanvas();
    return canvas ? canvas->ScaleFactor() : 0.0f;
}

// Converts screen pixels to the zone's canvas units; the result stays at zero if the zone is gone.
engine::Vec2 TouchControls::ZonePoint(engine::Vec2 screenPoint) const {
    engine::Vec2 local;
    if (const ui::RectTransform* rect = zone.Get()) rect->ScreenToLocal(screenPoint, local);
    return local;
}

// The base jumps to the finger, so every press starts with no deflection wherever it lands. Time
// and screen position are kept for JoyUp to tell a tap from a drag.
void TouchControls::JoyDown(ui::PointerEventData& eventData) {
    joyDownTime = GetWorld().GetTime().unscaledTime;
    joyDownPos = eventData.position;
    joyActive = true;
    if (ui::RectTransform* base = joyBase.Get()) base->SetAnchoredPosition(ZonePoint(eventData.position));
    if (ui::RectTransform* knob = joyKnob.Get()) knob->SetAnchoredPosition({});
    SetColor(joyBaseImg.Get(), JoyHeldBase);
    SetColor(joyKnobImg.Get(), JoyHeldKnob);
    GameInput::StateOf(GetWorld()).joystick = {};
}

void TouchControls::JoyDrag(ui::PointerEventData& eventData) {
    const ui::RectTransform* base = joyBase.Get();
    if (!base) return;
    // Measured from where the base was put down, not from its resting place; both points are in
    // the zone's coordinates.
    const Deflection deflection = Deflect(ZonePoint(eventData.position) - base->AnchoredPosition());
    if (ui::RectTransform* knob = joyKnob.Get()) knob->SetAnchoredPosition(deflection.knob);
    GameInput::StateOf(GetWorld()).joystick = deflection.joystick;
}

// Input is cleared before anything else, so the player stops even when the release is not a tap or
// comes without an event.
void TouchControls::JoyUp(const ui::PointerEventData* eventData) {
    joyActive = false;
    GameInput::StateOf(GetWorld()).joystick = {};
    // Null means the zone was hidden while held, which must not count as a tap on the world.
    if (!eventData) return;
    const double held = GetWorld().GetTime().unscaledTime - joyDownTime;
    const float scale = CanvasScale() > 0.0f ? CanvasScale() : 1.0f;
    // Dividing by the scale makes the limit the same on all screens: at a scale of 3, a finger may
    // move 30 pixels and still tap. Only the distance between press and release counts, not the
    // path between them.
    const float moved = (eventData->position - joyDownPos).Length() / scale;
    if (held <= TapMaxTime && moved <= TapMaxMove) Tap(eventData->position);
}

void TouchControls::Tap(engine::Vec2 screenPoint) {
    engine::World& world = GetWorld();
    const engine::Camera* camera = engine::Camera::Main(world);
    Player* local = Player::LocalPlayer(world);
    if (!camera || !local) return;
    const engine::Vec2 point = camera->ScreenToWorldPoint({screenPoint.x, screenPoint.y, 0.0f}).XY();
    // The order decides who gets a tap where targets overlap: merchants, then the notice board,
    // and only then whatever the player can interact with near the point.
    if (TryTapMerchant(world, point) || NoticeBoard::TryTap(world, point)) return;
    local->InteractAt(point, TapRadius);
}

void TouchControls::AttackDrag(ui::PointerEventData& eventData) {
    engine::Vec2 local;
    if (engine::Object* button = attackBtn.Get()) ui::RectOf(*button).ScreenToLocal(eventData.position, local);
    // Up to and including 10 units the drag counts as no aim, so (6, 8) gives zero and auto-aim
    // stays on. A longer drag such as (9, 12) is stored with its length, not normalised, and
    // returning to the middle restores auto-aim.
    GameInput::StateOf(GetWorld()).aimDrag = local.Length() > AimDragMin ? local : engine::Vec2{};
}

}  // namespace game
