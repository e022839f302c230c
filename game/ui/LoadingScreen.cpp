/*
 * Covers the screen with a loading picture whose opacity follows the ScreenFader. Boot creates the
 * component, Awake builds the overlay switched off, and Begin shows it through Show. From then on
 * Update copies the fader's opacity each frame, runs the dots and calls Hide once the fade has
 * been dark and is clear again, or after a time limit. Show resets the three state fields
 * together, so each run starts afresh.
 */
#include "game/ui/LoadingScreen.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/CanvasScaler.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"

#include "game/drop_loot/LootKit.hpp"
#include "game/input/GameInput.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/ui/PictureAssets.hpp"
#include "game/ui/SceneInstance.hpp"
#include "game/ui/ScreenFader.hpp"

#include <cmath>
#include <string>

namespace game {
namespace {

namespace ui = engine::ui;

constexpr const char* TitlePath = "Loading/title_forest";
constexpr const char* LoadingPath = "Loading/loading";
constexpr const char* DeathmatchPath = "Loading/mode_dm";
constexpr const char* TeamDeathmatchPath = "Loading/mode_tdm";
constexpr engine::Color BackgroundColor{11.0f / 255.0f, 8.0f / 255.0f, 6.0f / 255.0f, 1.0f};
constexpr engine::Color DotColor{127.0f / 255.0f, 134.0f / 255.0f, 153.0f / 255.0f, 1.0f};
// Opacity above this counts as black and below ClearBelow as clear, so a fade does not have to hit
// exactly 1 or 0 in a frame.
constexpr float OpaqueAbove = 0.95f;
constexpr float ClearBelow = 0.02f;
constexpr float DotsWithoutLabel = 30.0f;

// Puts the sprite into the image, which shows only with a sprite and then takes its pixel size.
void PutSprite(ui::Image& image, const engine::SpritePtr& sprite, float scale) {
    image.sprite = sprite;
    image.SetEnabled(sprite != nullptr);
    if (!sprite) return;
    ui::RectOf(image.GetObject()).SetSizeDelta({sprite->rect.width * scale, sprite->rect.height * scale});
}

// The image starts with zero size, so the caller has to size it, and it ignores the pointer.
ui::Image& CentredImage(engine::World& world, engine::Object& parent, const std::string& name, engine::Vec2 position) {
    engine::Object& object = world.CreateObject(name, &parent);
    ui::RectOf(object).Place({0.5f, 0.5f}, position, {0.0f, 0.0f});
    auto& image = object.Add<ui::Image>();
    image.raycastTarget = false;
    return image;
}

}  // namespace

void LoadingScreen::Boot(engine::World& world) {
    // Awake registers the instance this check looks for, so a later Boot keeps the existing
    // screen.
    if (LootKit::Headless(world) || Instance(world)) return;
    engine::Object& object = world.CreateObject("LoadingScreen");
    world.SetPersistent(object);
    object.Add<LoadingScreen>();
}

LoadingScreen* LoadingScreen::Instance(const engine::World& world) { return SceneInstance<LoadingScreen>::Get(world); }

void LoadingScreen::Begin(engine::World& world) {
    if (LoadingScreen* screen = Instance(world)) screen->Show();
}

void LoadingScreen::Awake() {
    SceneInstance<LoadingScreen>::Set(*this);
    BuildOverlay();
}

void LoadingScreen::BuildOverlay() {
    engine::World& world = GetWorld();
    // The canvas is a separate child, so switching it off leaves the object that carries this
    // component active.
    engine::Object& canvas = world.CreateObject("LoadingCanvas", &GetObject());
    auto& drawn = canvas.Add<ui::Canvas>();
    drawn.sortingOrder = SortingOrder;
    drawn.isPixelPerfect = true;
    canvas.Add<ui::CanvasScaler>();  // 640 × 360 matching the width, 32 reference pixels per unit
    auto& canvasGroup = canvas.Add<ui::CanvasGroup>();
    // Only alpha changes later; the group stays out of input even while the picture is fully
    // visible.
    canvasGroup.alpha = 0.0f;
    canvasGroup.blocksRaycasts = false;
    canvasGroup.interactable = false;
    group = canvasGroup;
    canvasObject = canvas;

    engine::Object& backdrop = world.CreateObject("Background", &canvas);
    ui::RectOf(backdrop).Stretch();
    auto& backdropImage = backdrop.Add<ui::Image>();
    backdropImage.color = BackgroundColor;
    backdropImage.raycastTarget = false;
    background = backdropImage;

    title = AddPicture(canvas, "Title", TitlePath, {0.0f, 40.0f}, 2.0f);
    mode = CentredImage(world, canvas, "Mode", {0.0f, 12.0f});
    ui::Image& label = AddPicture(canvas, "Loading", LoadingPath, {-8.0f, -14.0f}, 1.0f);
    loading = label;
    // The dots start near the label's right end. A label 60 wide gives 60 × 0.5 - 2 = 28, so they
    // sit at x 28, 33 and 38; without a label picture they sit at 30, 35 and 40.
    const float firstDot = label.sprite ? label.sprite->rect.width * 0.5f - 2.0f : DotsWithoutLabel;
    for (std::size_t index = 0; index < dots.size(); ++index) {
        const engine::Vec2 position{firstDot + 5.0f * static_cast<float>(index), -16.0f};
        ui::Image& dot = CentredImage(world, canvas, "Dot" + std::to_string(index), position);
        ui::RectOf(dot.GetObject()).SetSizeDelta({2.0f, 2.0f});
        dot.color = DotColor;
        dots[index] = dot;
    }
    canvas.SetActive(false);
}

// The image is returned even when loading fails, which is why BuildOverlay checks the label's
// sprite before using its width.
ui::Image& LoadingScreen::AddPicture(engine::Object& parent, const char* name, const char* path, engine::Vec2 position,
                                     float scale) {
    ui::Image& image = CentredImage(GetWorld(), parent, name, position);
    // A missing picture leaves its image unsized.
    if (engine::SpritePtr sprite = PictureAssets::Load(GetWorld(), path)) PutSprite(image, sprite, scale);
    return image;
}

// The mode is read again at each call, so the picture matches the current choice. Without a local
// lobby record the deathmatch picture is used.
void LoadingScreen::Show() {
    const LobbyPlayer* record = GameInput::LocalLobbyPlayer(GetWorld());
    const bool isTeams = record && record->SelectedMode.Get() == GameMode::TeamDeathmatch;
    if (ui::Image* picture = mode.Get()) {
        PutSprite(*picture, PictureAssets::Load(GetWorld(), isTeams ? TeamDeathmatchPath : DeathmatchPath), 1.0f);
    }
    shownTime = 0.0f;
    active = true;
    // Must be cleared, or a repeated run would hide at once while the fader is still clear. Alpha
    // is left alone here and follows in the next Update.
    reachedBlack = false;
    if (engine::Object* canvas = canvasObject.Get()) canvas->SetActive(true);
}

void LoadingScreen::Hide() {
    active = false;
    if (ui::CanvasGroup* canvasGroup = group.Get()) canvasGroup->alpha = 0.0f;
    if (engine::Object* canvas = canvasObject.Get()) canvas->SetActive(false);
}

void LoadingScreen::Update() {
    if (!active) return;
    // Unscaled time keeps the dots and the time limit running when game time is slowed or stopped.
    shownTime += GetWorld().GetTime().unscaledDeltaTime;
    const ScreenFader* fader = ScreenFader::Instance(GetWorld());
    // Without a fader image the overlay is fully opaque and counts as black at once; it can then
    // never turn clear, so only the time limit ends it.
    float opacity = 1.0f;
    if (fader && fader->HasImage()) opacity = fader->Alpha();
    if (opacity > OpaqueAbove || !fader || !fader->HasImage()) reachedBlack = true;
    if (ui::CanvasGroup* canvasGroup = group.Get()) canvasGroup->alpha = opacity;
    const int shown = DotsShown();
    for (std::size_t index = 0; index < dots.size(); ++index) {
        if (ui::Image* dot = dots[index].Get()) dot->GetObject().SetActive(static_cast<int>(index) < shown);
    }
    // An opacity of 0.01 at the start of the fade does not hide the screen, because black has not
    // been reached; the same 0.01 after a frame at 0.97 does.
    if ((opacity < ClearBelow && reachedBlack) || shownTime > MaxShownSeconds) Hide();
}

float LoadingScreen::Opacity() const {
    const ui::CanvasGroup* canvasGroup = group.Get();
    return canvasGroup ? canvasGroup->alpha : 0.0f;
}

// The count runs 0, 1, 2, 3 and starts over each second: at 0.6 s, 0.6 / 0.25 floors to 2 dots,
// and at 1.0 s, 4 % 4 gives none.
int LoadingScreen::DotsShown() const { return static_cast<int>(std::floor(shownTime / DotSeconds)) % 4; }

}  // namespace game
