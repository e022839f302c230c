#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/input/Input.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/Sprite.hpp"

#include <string_view>
#include <vector>

namespace engine {
class SpriteRenderer;
class World;
namespace ui {
class Canvas;
class Image;
class RectTransform;
class Text;
struct PointerEventData;
}  // namespace ui
}  // namespace engine

namespace game {

class Health;
class LobbyPlayer;
class PlayerMove;

/// The on-screen controls of touch mode: a floating stick on the left (whose taps open the
/// merchant's shop, chests, pets and shrines), an attack button that aims when dragged, a dodge
/// button, a potion button at low health and an auto-aim reticle in the world. Built once in code
/// on a canvas of its own (order −5, below the HUD); every frame it shows, hides and animates the
/// controls and writes the player's intents into GameInput. Client only; one per World.
class TouchControls final : public engine::Component {
public:
    static constexpr float JoyRadius = 22.0f;
    static constexpr engine::Vec2 JoyRest{205.0f, 72.0f};
    static constexpr double TapMaxTime = 0.3;
    static constexpr float TapMaxMove = 10.0f;
    static constexpr float DeadZone = 0.15f;
    static constexpr float AimDragMin = 10.0f;
    static constexpr float TapRadius = 0.5f;
    static constexpr int SortingOrder = -5;
    static constexpr int ReticleOrder = 50;
    static constexpr int CircleRadius = 24;
    static constexpr const char* AttackIconName = "icon_swords";

    static const std::vector<std::string_view> DodgeRows;
    static const std::vector<std::string_view> ReticleRows;

    /// Start-up hook: unless headless or made, creates the persistent object "TouchControls".
    static void Boot(engine::World& world);
    [[nodiscard]] static TouchControls* Instance(const engine::World& world);
    /// The dodge icon, made on the first call and kept.
    [[nodiscard]] static engine::SpritePtr DodgeIcon();
    /// Opens the first merchant whose box (grown by 0.25) holds the world point.
    static bool TryTapMerchant(engine::World& world, engine::Vec2 point);
    /// A disc (hole 0) or ring of radius r pixels, outlined, lit on its top part.
    [[nodiscard]] static engine::SpritePtr Circle(int r, float hole);
    /// Rows of "O" (outline) and "L" (light), anything else clear; first row on top.
    [[nodiscard]] static engine::SpritePtr Icon(const std::vector<std::string_view>& rows, std::string name);
    /// The potion button's blink: 0.9 for the first half of every 0.7 s, 0.6 after.
    [[nodiscard]] static float PotionAlpha(double unscaledTime);
    /// The reticle's blink: 0.75 for the first half of every 0.8 s, 0.525 after.
    [[nodiscard]] static float ReticleAlpha(double gameTime);
    /// The stick's deflection for a finger `v` canvas units from the base: the knob's offset
    /// (clamped to the radius, whole units) and the input (zero inside the dead zone).
    struct Deflection {
        engine::Vec2 knob;
        engine::Vec2 joystick;
    };
    [[nodiscard]] static Deflection Deflect(engine::Vec2 v);

    void Start() override;
    void Update() override;

    // The built controls (null before the first frame).
    engine::Handle<engine::Object> root;
    engine::Handle<engine::ui::RectTransform> safe;
    engine::Handle<engine::ui::RectTransform> zone;
    engine::Handle<engine::ui::RectTransform> joyBase;
    engine::Handle<engine::ui::RectTransform> joyKnob;
    engine::Handle<engine::ui::Image> joyBaseImg;
    engine::Handle<engine::ui::Image> joyKnobImg;
    engine::Handle<engine::ui::RectTransform> rightCluster;
    engine::Handle<engine::Object> attackBtn;
    engine::Handle<engine::Object> dodgeBtn;
    engine::Handle<engine::Object> potionBtn;
    engine::Handle<engine::ui::Image> attackCooldown;
    engine::Handle<engine::ui::Image> dodgeCooldown;
    engine::Handle<engine::ui::Image> potionIcon;
    engine::Handle<engine::ui::Image> potionBg;
    engine::Handle<engine::ui::Text> potionCount;
    engine::Handle<engine::SpriteRenderer> reticle;

    [[nodiscard]] bool IsJoystickHeld() const { return joyActive; }
    [[nodiscard]] engine::ui::Canvas* TouchCanvas() const;

private:
    struct Frame {
        LobbyPlayer* lp = nullptr;
        Health* health = nullptr;
        PlayerMove* move = nullptr;
        bool fight = false;
    };

    void Build();
    engine::Object& BuildButton(const char* name, engine::Vec2 position, float size, engine::Color color,
                                const engine::SpritePtr& icon);
    engine::ui::Image& AddCooldown(engine::Object& button);
    void BuildPotionParts(engine::Object& button);
    void BuildReticle();
    void BindHandlers();

    void FitSafeArea();
    void UpdatePotion(const Frame& frame);
    void UpdateCooldowns(const Frame& frame);
    void AvoidBag();
    void RestJoystick();
    void UpdateReticle(const Frame& frame);
    void Hide();

    void JoyDown(engine::ui::PointerEventData& eventData);
    void JoyDrag(engine::ui::PointerEventData& eventData);
    void JoyUp(const engine::ui::PointerEventData* eventData);
    void Tap(engine::Vec2 screenPoint);
    void AttackDrag(engine::ui::PointerEventData& eventData);
    [[nodiscard]] engine::Vec2 ZonePoint(engine::Vec2 screenPoint) const;
    [[nodiscard]] float CanvasScale() const;

    engine::input::ScreenRect appliedSafeArea;
    bool isBuilt = false;
    bool joyActive = false;
    double joyDownTime = 0.0;
    engine::Vec2 joyDownPos;
};

}  // namespace game
