/*
 * Draws a small frame-rate readout over the game and feeds the performance log while it is shown.
 * Boot creates one persistent object, whose Awake builds a canvas that starts switched off. Update
 * then follows the ShowFps setting: while it is on, every frame goes to PerfDebug and into a
 * running window of frame count, elapsed time and worst frame. Once that window is full,
 * ShowReadout turns it into text together with PerfDebug's averages and hitches, and starts the
 * next one. Focus changes are passed on even while the readout is hidden.
 */
#include "game/ui/PerfOverlay.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/input/Input.hpp"
#include "engine/math/Format.hpp"
#include "engine/text/FontLibrary.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/Image.hpp"

#include "game/audio/GameSettings.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/ui/KitAssets.hpp"
#include "game/ui/PerfDebug.hpp"
#include "game/ui/SceneInstance.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace game {
namespace {

namespace ui = engine::ui;

constexpr engine::Vec2 BoxSize{190.0f, 20.0f};
constexpr float BoxInset = 2.0f;

// Ties go to the even neighbour under the default rounding mode, so 2.5 gives 2 and 3.5 gives 4.
int RoundHalfEven(double value) { return static_cast<int>(std::nearbyint(value)); }

// Compares the unrounded rate, so 54.6 is printed as 55 but still gets the middle colour.
const char* FpsColour(float fps) {
    if (fps >= 55.0f) return "#7ee07e";
    if (fps >= 40.0f) return "#f2c45a";
    return "#ff6b5a";
}

}  // namespace

// A second call does nothing because the instance is already registered. The settings are loaded
// before the component exists, so its first Update already reads the stored ShowFps.
void PerfOverlay::Boot(engine::World& world) {
    if (LootKit::Headless(world) || Instance(world)) return;
    GameSettings::Of(world).Load();
    engine::Object& object = world.CreateObject("PerfOverlay");
    world.SetPersistent(object);
    SceneInstance<PerfOverlay>::Set(object.Add<PerfOverlay>());
}

PerfOverlay* PerfOverlay::Instance(const engine::World& world) { return SceneInstance<PerfOverlay>::Get(world); }

void PerfOverlay::Awake() { Build(); }

void PerfOverlay::Build() {
    engine::World& world = GetWorld();
    engine::Object& object = GetObject();
    auto& drawn = object.Add<ui::Canvas>();
    drawn.sortingOrder = SortingOrder;
    drawn.isPixelPerfect = true;
    object.Add<ui::CanvasScaler>();  // 640 × 360, matching the width
    canvas = drawn;

    engine::Object& background = world.CreateObject("Bg", &object);
    auto& rect = ui::RectOf(background);
    // Anchors and pivot share the top-left corner, so the position is an offset from that corner
    // and a negative y moves the box down.
    rect.SetAnchors({0.0f, 1.0f}, {0.0f, 1.0f});
    rect.SetPivot({0.0f, 1.0f});
    rect.SetSizeDelta(BoxSize);
    rect.SetAnchoredPosition({BoxInset, -BoxInset});
    box = rect;
    auto& image = background.Add<ui::Image>();
    image.color = engine::Color{0.0f, 0.0f, 0.0f, 0.6f};
    auto& button = background.Add<ui::Button>();
    button.transition = ui::Selectable::Transition::None;
    // The box is looked up through its handle at the time of the tap, and its object becomes the
    // parent under which PerfDebug builds the panel.
    button.onClick.AddListener([this] {
        if (ui::RectTransform* target = box.Get()) PerfDebug::TogglePanel(GetWorld(), target->GetObject());
    });

    engine::Object& caption = world.CreateObject("Text", &background);
    ui::RectOf(caption).Stretch({3.0f, 0.0f}, {-2.0f, 0.0f});
    auto& text = caption.Add<ui::Text>();
    if (const auto* font = KitAssets::Font(world, engine::text::FontLibrary::Regular8)) text.font = font;
    text.fontSize = 8;
    text.horizontalAlignment = engine::text::HorizontalAlignment::Left;
    text.verticalAlignment = engine::text::VerticalAlignment::Middle;
    text.enableWordWrapping = false;
    // The caption lies over the button, so it must not take the taps meant for the background
    // behind it.
    text.raycastTarget = false;
    label = text;
    // Starting disabled matches a setting that is off; if it is on, the first Update sees the
    // difference and enables the canvas through the normal path.
    drawn.SetEnabled(false);
}

void PerfOverlay::Update() {
    engine::World& world = GetWorld();
    // The counter is compared with the last value seen, so several changes between two updates
    // make one OnPause call. This runs before the early returns, and before Frame, so a long frame
    // caused by the focus change is already excused when it is measured.
    const std::uint64_t changes = world.Service<engine::input::Input>().FocusChanges();
    if (changes != focusChanges) {
        focusChanges = changes;
        PerfDebug::OnPause(world);
    }
    ui::Canvas* drawn = canvas.Get();
    if (!drawn) return;
    const bool show = GameSettings::Of(world).ShowFps;
    if (drawn->IsEnabled() != show) {
        drawn->SetEnabled(show);
        // Drops the partly filled window, so the first readout after switching on holds no frames
        // from before the switch.
        RestartWindow();
        if (!show) PerfDebug::HidePanel(world);
    }
    if (!show) return;
    // Unscaled time keeps the figures true when game time is slowed or stopped.
    const float dt = world.GetTime().unscaledDeltaTime;
    PerfDebug::Frame(world, dt);
    frames += 1;
    elapsed += dt;
    worst = std::max(worst, dt);
    if (elapsed >= Window) ShowReadout();
}

// Update calls this only with a live canvas and at least Window seconds collected, so the division
// by elapsed cannot hit zero. For example, 29 frames in 0.51 s give 56.9, shown as 57 FPS.
void PerfOverlay::ShowReadout() {
    engine::World& world = GetWorld();
    const float scale = canvas->ScaleFactor() > 0.0f ? canvas->ScaleFactor() : 1.0f;
    const float inset = static_cast<float>(world.Service<engine::input::Input>().SafeArea().x);
    // The safe-area inset is divided by the canvas scale to get canvas units: an inset of 90 at
    // scale 3 moves the box from x = 2 to x = 32.
    box->SetAnchoredPosition({BoxInset + static_cast<float>(RoundHalfEven(inset / scale)), -BoxInset});
    const float fps = static_cast<float>(frames) / elapsed;
    std::string text = std::string("<color=") + FpsColour(fps) + ">" + std::to_string(RoundHalfEven(fps)) +
                       " FPS</color>  max " + std::to_string(RoundHalfEven(worst * 1000.0f)) + "ms  GC 0  CPU " + engine::Format::Whole(PerfDebug::AvgCpu(world)) +
                       " GPU " + engine::Format::Whole(PerfDebug::AvgGpu(world)) + "\n<color=#b8b8c8>hitches " +
                       std::to_string(PerfDebug::HitchCount(world));
    // The grey colour tag opened before the hitch count stays open across this optional part and
    // is closed after the tap hint.
    if (const std::string last = PerfDebug::LastHitch(world); !last.empty()) text += "  last " + last;
    label->text = text + "  (tap)</color>";
    RestartWindow();
}

void PerfOverlay::RestartWindow() {
    elapsed = 0.0f;
    frames = 0;
    worst = 0.0f;
}

}  // namespace game
