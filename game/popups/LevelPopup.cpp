/*
 * Builds the level-up label as a registered template and fills in a spawned copy. Setup writes
 * text, colour and size; Start binds the camera and then lets BasePopup begin the rise and fade.
 */
#include "game/popups/LevelPopup.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Camera.hpp"
#include "engine/text/FontLibrary.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include <string>

namespace game {
namespace {

namespace ui = engine::ui;

constexpr engine::Vec2 LabelSize{120.0f, 12.0f};
constexpr engine::Color Purple{160 / 255.0f, 32 / 255.0f, 240 / 255.0f, 1.0f};
constexpr float Enlargement = 1.5f;

void BuildLabel(engine::Object& carrier) {
    engine::World& world = carrier.GetWorld();
    auto& canvas = carrier.Add<ui::Canvas>();
    canvas.renderMode = ui::RenderMode::WorldSpace;
    ui::RectOf(carrier).Place({0.5f, 0.5f}, {}, LabelSize);
    // Shrinks canvas units to world units: the 120 by 12 label becomes 3.75 by 0.375.
    carrier.SetLocalScale({1.0f / 32.0f, 1.0f / 32.0f, 1.0f});
    engine::Object& line = world.CreateObject("Label", &carrier);
    ui::RectOf(line).Place({0.5f, 0.5f}, {}, LabelSize);
    auto& text = line.Add<ui::Text>();
    text.SetFontName(engine::text::FontLibrary::Bold8);
    text.hasOutline = true;
    text.horizontalAlignment = engine::text::HorizontalAlignment::Center;
    text.verticalAlignment = engine::text::VerticalAlignment::Middle;
    text.enableWordWrapping = false;
    text.raycastTarget = false;
    carrier.Add<LevelPopup>().text = text;
}

}  // namespace

void LevelPopup::Register(engine::World& world) { world.RegisterTemplate(TemplateName, &BuildLabel); }

void LevelPopup::Setup(int newLevel) {
    // Set here and on the label, because BasePopup::Start copies the label's colour back into
    // initialColor.
    initialColor = Purple;
    if (ui::Text* label = text.Get()) {
        label->text = "LEVEL " + std::to_string(newLevel) + "!";
        label->color = Purple;
    }
    // Multiplies the current scale, so Setup is meant for one call per popup; a second would give
    // 2.25 times the size.
    GetObject().SetLocalScale(GetObject().LocalScale() * Enlargement);
}

void LevelPopup::Start() {
    if (auto* canvas = GetObject().Get<ui::Canvas>()) {
        if (const engine::Camera* camera = engine::Camera::Main(GetWorld())) canvas->SetWorldCamera(*camera);
    }
    // Needed because this override replaces the base's Start, which reads the fade colour.
    BasePopup::Start();
}

}  // namespace game
