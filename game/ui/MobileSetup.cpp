/*
 * Adapts canvases, panels, the bag page and touch input to the current screen, repeating the work
 * on a timer because screens and canvases can change at any time. Boot creates one persistent
 * component per World; its Update counts down and starts RunPass, which calls the separate fitting
 * steps. The costly panel fit is skipped while a hash of the screen and canvas state stays the
 * same, apart from a periodic refresh. Original panel sizes are remembered, so repeated passes
 * start from the same values and do not add up.
 */
#include "game/ui/MobileSetup.hpp"

#include "engine/core/DeviceSettings.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/EventSystem.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Selectable.hpp"

#include "game/input/GameInput.hpp"
#include "game/ui/UIManager.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>

namespace game {
namespace {

namespace ui = engine::ui;

constexpr engine::Vec2 ReferenceSize{640.0f, 360.0f};
// Absorbs small rounding differences: 639.5 × 360.4 still counts as the reference size, 642 × 360
// does not.
constexpr float SizeTolerance = 1.0f;
constexpr float NarrowestInventoryScale = 1.2f;
constexpr float DensityShare = 0.08f;
constexpr float UnknownDensityThreshold = 32.0f;
constexpr int SmallestThreshold = 10;
// Lower limit for a divisor, so a canvas scaled to zero cannot cause a division by zero.
constexpr float SmallestWorldScale = 1e-4f;

// Kept as a service of the World and not as a global, so several Worlds can each have their own
// instance.
struct MobileSetupRegistry {
    engine::Handle<MobileSetup> instance;
};

bool IsReferenceSize(engine::Vec2 size) {
    return std::abs(size.x - ReferenceSize.x) <= SizeTolerance && std::abs(size.y - ReferenceSize.y) <= SizeTolerance;
}

// One step in the style of FNV-1a, taking a whole 32-bit value at a time: xor, then multiply. It
// works on the exact bits of the float, so the slightest change gives another hash, and the order
// of the values matters.
void Mix(std::uint64_t& hash, float value) {
    hash = (hash ^ std::bit_cast<std::uint32_t>(value)) * 1099511628211ULL;
}

// Picks panels stretched by their anchors whose parent has no RectTransform. There is no parent
// rectangle for them to follow, which is why FitFixedPanels has to set their width itself.
bool IsFixedPanel(const ui::RectTransform& rect) {
    const engine::Object* parent = rect.GetObject().Parent();
    return parent && !parent->Get<ui::RectTransform>() && rect.AnchorMin() == engine::Vec2{0.0f, 0.0f} &&
           rect.AnchorMax() == engine::Vec2{1.0f, 1.0f};
}

void ApplyDeviceSettings(engine::World& world) {
    auto& device = world.Service<engine::DeviceSettings>();
    device.autorotateToLandscapeLeft = true;
    device.autorotateToLandscapeRight = true;
    device.autorotateToPortrait = false;
    device.autorotateToPortraitUpsideDown = false;
    device.isAutoRotation = true;
    device.isSleepAllowed = false;
    device.targetFrameRate = MobileSetup::TargetFrameRate;
    // The development environment keeps whatever HDR setting it already has.
    if (!engine::AppInfo::IsDevelopmentEnvironment) device.isHdrAllowed = false;
}

}  // namespace

// Calling it again does nothing once an instance exists. Device settings are limited to mobile,
// but the component is also created on desktop clients, where the canvases need fitting too.
void MobileSetup::Boot(engine::World& world) {
    if (world.app.IsHeadless() || Instance(world)) return;
    if (world.app.IsMobile()) ApplyDeviceSettings(world);
    engine::Object& object = world.CreateObject("MobileSetup");
    world.SetPersistent(object);
    world.Service<MobileSetupRegistry>().instance = object.Add<MobileSetup>();
}

// Uses FindService, which suits a const World, and returns null until Boot has run.
MobileSetup* MobileSetup::Instance(const engine::World& world) {
    const auto* registry = world.FindService<MobileSetupRegistry>();
    return registry ? registry->instance.Get() : nullptr;
}

// The comparison is strict and the limit lies just above 16:9. A 1920 × 1080 screen (1.778)
// matches the width, a 2400 × 1080 one (2.222) the height.
float MobileSetup::MatchFor(float aspect) { return aspect > WideAspect ? 1.0f : 0.0f; }

// The cutout is subtracted twice so that the panel stays centred even when just one side has one.
// With a 2400 screen, a safe width of 2300 and scale 3, the inset is 100, (2400 - 200) / 3 floors
// to 733, and the even result is 732. The scale factor must be above zero, which FitFixedPanels
// checks first.
float MobileSetup::WidenedWidth(float screenWidth, float safeWidth, float scaleFactor, float originalWidth) {
    const float inset = std::max(0.0f, screenWidth - std::min(safeWidth, screenWidth));
    float target = std::floor((screenWidth - 2.0f * inset) / scaleFactor);
    if (target > 0.0f && std::fmod(target, 2.0f) == 1.0f) target -= 1.0f;
    return std::max(target, std::nearbyint(originalWidth));
}

// At canvas scale 3, both candidates come to 4 screen pixels, giving 4 / 3. At canvas scale 2,
// rounding gives 3 but the upper limit allows just 2, so the scale would be 1; that is below 1.2,
// so the plain target of about 1.333 is used although it is not a whole number of pixels.
float MobileSetup::InventoryScale(float canvasScale, bool isTouchMode) {
    if (!isTouchMode || canvasScale <= 0.0f) return 1.0f;
    const float crisp = std::min(std::nearbyint(canvasScale * InventoryTargetScale), std::floor(canvasScale * InventoryMaxScale));
    const float scale = crisp / canvasScale;
    return scale < NarrowestInventoryScale ? InventoryTargetScale : scale;
}

// A density of 400 gives 32 pixels; 100 gives 8, which is raised to 10. Zero or a negative density
// counts as unknown and gives 32.
int MobileSetup::DragThreshold(float dpi) {
    const float wanted = dpi > 0.0f ? dpi * DensityShare : UnknownDensityThreshold;
    return std::max(SmallestThreshold, static_cast<int>(std::nearbyint(wanted)));
}

// The missing size is split between opposite sides, and negative margins extend the hit area
// outwards. A 20 × 30 graphic gets -3 left and right and nothing above or below.
ui::Margins MobileSetup::TouchMargins(engine::Vec2 size) {
    const float px = std::max(0.0f, (MinTouchSize - size.x) / 2.0f);
    const float py = std::max(0.0f, (MinTouchSize - size.y) / 2.0f);
    return {-px, -py, -px, -py};
}

// Unscaled time keeps the passes running while game time is slowed or stopped. The timer starts at
// zero, so the first update runs a pass at once, and a long frame leads to one pass, not several.
void MobileSetup::Update() {
    scanTimer -= GetWorld().GetTime().unscaledDeltaTime;
    if (scanTimer > 0.0) return;
    scanTimer = PassSeconds;
    RunPass();
}

// The bag page is fitted outside touch mode too, because that is how its scale returns to 1 when
// touch mode ends. Padding is for touch mode alone.
void MobileSetup::RunPass() {
    FitCanvases();
    FitInventory();
    FitDragThreshold();
    if (GameInput::TouchMode(GetWorld())) PadTouchTargets();
}

// Covers the screen size, the safe area, the number of scalers and each canvas's scale, so a
// rotation or a new canvas leads to a full fit.
std::uint64_t MobileSetup::Signature(const std::vector<ui::CanvasScaler*>& scalers) const {
    const auto& input = GetWorld().Service<engine::input::Input>();
    const engine::input::ScreenRect safe = input.SafeArea();
    std::uint64_t hash = 14695981039346656037ULL;
    for (float value : {static_cast<float>(input.ScreenWidth()), static_cast<float>(input.ScreenHeight()), safe.x,
                        safe.y, safe.width, safe.height, static_cast<float>(scalers.size())}) {
        Mix(hash, value);
    }
    for (const ui::CanvasScaler* scaler : scalers) {
        const auto* canvas = scaler->GetObject().Get<ui::Canvas>();
        Mix(hash, canvas ? canvas->ScaleFactor() : 0.0f);
    }
    return hash;
}

void MobileSetup::FitCanvases() {
    engine::World& world = GetWorld();
    const auto& input = world.Service<engine::input::Input>();
    // Guards the aspect division below against a screen without height.
    if (input.ScreenHeight() <= 0) return;
    const float width = static_cast<float>(input.ScreenWidth());
    const float aspect = width / static_cast<float>(input.ScreenHeight());
    std::vector<ui::CanvasScaler*> scalers = world.FindAll<ui::CanvasScaler>(true);
    const std::uint64_t signature = Signature(scalers);
    const double now = world.GetTime().unscaledTime;
    // The timed refresh matters because a panel added to an existing canvas does not change the
    // signature.
    const bool isFullFit = signature != lastFitSignature || now >= nextFullFit;
    if (isFullFit) {
        lastFitSignature = signature;
        nextFullFit = now + FullFitSeconds;
    }
    // Runs after the signature is taken, so that the hash also reflects canvases which are not
    // fitted here.
    std::erase_if(scalers, [](const ui::CanvasScaler* scaler) {
        return scaler->uiScaleMode != ui::ScaleMode::ScaleWithScreenSize || !IsReferenceSize(scaler->referenceResolution);
    });
    const float match = MatchFor(aspect);
    for (ui::CanvasScaler* scaler : scalers) {
        if (scaler->matchWidthOrHeight != match) scaler->matchWidthOrHeight = match;
    }
    if (!isFullFit) return;
    // The one-pixel margin keeps rounding in the safe area from counting as a cutout.
    const bool widen = aspect > WideAspect || input.SafeArea().width < width - 1.0f;
    for (ui::CanvasScaler* scaler : scalers) FitFixedPanels(*scaler, widen);
}

void MobileSetup::FitFixedPanels(ui::CanvasScaler& scaler, bool widen) {
    engine::Object& root = scaler.GetObject();
    const auto* canvas = root.Get<ui::Canvas>();
    const auto* rootRect = root.Get<ui::RectTransform>();
    if (!canvas || !rootRect || canvas->ScaleFactor() <= 0.0f) return;
    const auto& input = GetWorld().Service<engine::input::Input>();
    const float screenWidth = static_cast<float>(input.ScreenWidth());
    const float scalerScale = std::max(SmallestWorldScale, root.LossyScale().x);
    for (ui::RectTransform* rect : root.GetAllInChildren<ui::RectTransform>(true)) {
        if (rect == rootRect || !IsFixedPanel(*rect)) continue;
        engine::Object& panel = rect->GetObject();
        // The lookup must come before the size test: a widened panel no longer has the reference
        // size and is recognised by its id alone.
        auto remembered = fixedPanels.find(panel.InstanceId());
        if (remembered == fixedPanels.end()) {
            if (!IsReferenceSize(rect->SizeDelta())) continue;
            remembered = fixedPanels.emplace(panel.InstanceId(), PanelOriginal{rect->SizeDelta(), panel.LocalPosition()}).first;
        }
        const PanelOriginal& original = remembered->second;
        // Puts the panel back as it was first seen, for instance after the screen returns to a
        // narrower shape.
        if (!widen) {
            rect->SetSizeDelta(original.sizeDelta);
            panel.SetLocalPosition(original.localPosition);
            continue;
        }
        const float width = WidenedWidth(screenWidth, input.SafeArea().width, canvas->ScaleFactor(), original.sizeDelta.x);
        // Cancels any scaling between the canvas and the panel. Under a parent at half scale, a
        // wanted width of 732 is set as 1464.
        float k = panel.Parent()->LossyScale().x / scalerScale;
        if (k <= 0.0f) k = 1.0f;
        rect->SetSizeDelta({width / k, original.sizeDelta.y});
        const engine::Vec3 at = panel.Position();
        panel.SetPosition({root.Position().x, at.y, at.z});
    }
}

void MobileSetup::FitInventory() {
    // The search repeats each pass until the hub and its page exist; after that the handle is
    // reused.
    if (!inventoryPanel) {
        const UIManager* hub = UIManager::Instance(GetWorld());
        engine::Object* page = hub ? hub->inventoryUI.Get() : nullptr;
        if (page) inventoryPanel = page->Get<ui::RectTransform>();
    }
    ui::RectTransform* page = inventoryPanel.Get();
    if (!page) return;
    const auto* canvas = page->GetObject().GetInParent<ui::Canvas>(true);
    // Without a canvas the scale is zero, for which InventoryScale returns 1.
    const float scaleFactor = canvas ? canvas->RootCanvas().ScaleFactor() : 0.0f;
    const float scale = InventoryScale(scaleFactor, GameInput::TouchMode(GetWorld()));
    const engine::Vec3 wanted{scale, scale, 1.0f};
    if (page->GetObject().LocalScale() != wanted) page->GetObject().SetLocalScale(wanted);
}

void MobileSetup::FitDragThreshold() {
    engine::World& world = GetWorld();
    auto* events = world.FindService<ui::EventSystem>();
    if (!world.app.IsMobile() || !events) return;
    const int threshold = DragThreshold(world.Service<engine::input::Input>().Dpi());
    if (events->pixelDragThreshold != threshold) events->pixelDragThreshold = threshold;
}

void MobileSetup::PadTouchTargets() {
    for (ui::Selectable* selectable : GetWorld().FindAll<ui::Selectable>()) {
        auto* image = dynamic_cast<ui::Image*>(selectable->targetGraphic.Get());
        if (!selectable->IsActiveAndEnabled() || !image) continue;
        // Records each image once, so later passes skip it. Inactive elements are passed over
        // before this point and get their turn once they are active.
        if (!padded.insert(image->GetObject().InstanceId()).second) continue;
        const ui::Margins margins = TouchMargins(image->Rect().Size());
        // Opposite margins are equal, so testing two sides is enough. Images that are already
        // large enough keep their existing padding.
        if (margins.left < 0.0f || margins.bottom < 0.0f) image->raycastPadding = margins;
    }
}

}  // namespace game
