/*
 * Builds the health bar under the player as a canvas carrier with a dark frame and a tinted fill,
 * and adds the component that looks after it to the player itself. The bar's own UIHealthBar holds
 * the fill image, and team colours reach the image through it. At Start the canvas gets the main
 * camera, and the scene's name decides how the bar's first visibility is set.
 */
#include "game/ui/UIPlayerVisibility.hpp"

#include "engine/core/World.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"

#include "game/combat/TeamIdentity.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerDeathVisual.hpp"
#include "game/ui/UIHealthBar.hpp"

namespace game {
namespace {

namespace ui = engine::ui;

// One unit larger than the fill on each side, which leaves a border around it: (22 - 20) / 2 = 1
// and (5 - 3) / 2 = 1.
constexpr engine::Vec2 FrameSize{22.0f, 5.0f};
constexpr engine::Vec2 FillSize{20.0f, 3.0f};
constexpr engine::Color FrameColor{30 / 255.0f, 21 / 255.0f, 18 / 255.0f, 0.85f};

/// White with a lit top row, for the team colour to tint; one column stretched over the bar.
const engine::SpritePtr& FillSprite() {
    // Made on the first call and shared by the bars built after it.
    static const engine::SpritePtr sprite = engine::SpriteFromRows(
        {"W", "G", "G"}, {{'W', {255, 255, 255, 255}}, {'G', {214, 214, 214, 255}}}, "world_hp_fill");
    return sprite;
}

}  // namespace

UIPlayerVisibility& UIPlayerVisibility::BuildHealthBar(engine::Object& player) {
    engine::World& world = player.GetWorld();
    engine::Object& carrier = world.CreateObject(HealthBarName, &player);
    auto& canvas = carrier.Add<ui::Canvas>();
    canvas.renderMode = ui::RenderMode::WorldSpace;
    carrier.Add<ui::CanvasGroup>().blocksRaycasts = false;
    ui::RectOf(carrier).Place({0.5f, 0.5f}, {}, FrameSize);
    carrier.SetLocalPosition({0.0f, HealthBarHeight, 0.0f});
    carrier.SetLocalScale({1.0f / 32.0f, 1.0f / 32.0f, 1.0f});
    engine::Object& frame = world.CreateObject("Frame", &carrier);
    ui::RectOf(frame).Place({0.5f, 0.5f}, {}, FrameSize);
    auto& frameImage = frame.Add<ui::Image>();
    frameImage.color = FrameColor;
    frameImage.raycastTarget = false;
    // Created after the frame under the same carrier, so that it is drawn over the frame.
    engine::Object& fill = world.CreateObject("Fill", &carrier);
    ui::RectOf(fill).Place({0.5f, 0.5f}, {}, FillSize);
    auto& fillImage = fill.Add<ui::Image>();
    fillImage.sprite = FillSprite();
    // A filled image shows only part of its width, so the bar can shorten without its rectangle
    // being resized.
    fillImage.type = ui::Image::Type::Filled;
    fillImage.fillMethod = ui::Image::FillMethod::Horizontal;
    fillImage.raycastTarget = false;
    carrier.Add<UIHealthBar>().fillImage = fillImage;
    // Goes on the player and not on the carrier, because Start looks for LobbyPlayer, Player and
    // PlayerDeathVisual on its own object.
    auto& visibility = player.Add<UIPlayerVisibility>();
    visibility.uiHpSlider = carrier;
    return visibility;
}

// Follows the handle to the bar, then its UIHealthBar, then the fill image; a gap at one of these
// steps gives null, and SetTeamColor then changes nothing.
ui::Image* UIPlayerVisibility::BarFill() const {
    const engine::Object* bar = uiHpSlider.Get();
    const UIHealthBar* health = bar ? bar->Get<UIHealthBar>() : nullptr;
    return health ? health->fillImage.Get() : nullptr;
}

void UIPlayerVisibility::SetTeamColor(int teamId) {
    if (ui::Image* fill = BarFill()) fill->color = TeamIdentity::ColorOf(teamId);
}

void UIPlayerVisibility::Start() {
    engine::World& world = GetWorld();
    if (engine::Object* bar = uiHpSlider.Get()) {
        auto* canvas = bar->Get<ui::Canvas>();
        const engine::Camera* camera = engine::Camera::Main(world);
        if (canvas && camera) canvas->SetWorldCamera(*camera);
    }
    const std::string& scene = world.ActiveSceneName();
    if (scene == "LobbyScene") {
        const auto* record = GetObject().Get<LobbyPlayer>();
        // A character without a LobbyPlayer counts as not in a match, so SetInMatch gets false.
        if (Player* player = GetObject().Get<Player>()) player->SetInMatch(record && record->IsInMatch());
    } else if (scene == "GameScene") {
        if (PlayerDeathVisual* visual = GetObject().Get<PlayerDeathVisual>()) visual->ShowHealthBar();
    }
}

}  // namespace game
