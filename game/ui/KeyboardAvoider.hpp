#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/ui/RectTransform.hpp"

namespace engine {
class World;
namespace ui {
class InputField;
}
}  // namespace engine

namespace game {

/// Lifts the panel that holds the focused text field above the phone's on-screen keyboard, just
/// enough for the watched bottom edge to clear it by 3 % of the screen height and never so far
/// that the field's top leaves the screen; it lowers the panel again when the field lets go. It
/// also keeps the platform's extra input line off, so the field itself shows the typing. Client
/// only, on mobile platforms; one per World.
class KeyboardAvoider final : public engine::Component {
public:
    static constexpr float MarginFraction = 0.03f;
    static constexpr float FallbackKeyboardFraction = 0.6f;
    static constexpr float LandscapeKeyboardFraction = 0.56f;
    /// Canvas units a second.
    static constexpr float Speed = 1500.0f;
    static constexpr double ScanSeconds = 1.0;

    struct Rule {
        engine::Handle<engine::ui::RectTransform> move;
        engine::Handle<engine::ui::RectTransform> keepVisible;
    };

    /// Start-up hook: on a mobile platform and not headless, once, the persistent object.
    static void Boot(engine::World& world);
    [[nodiscard]] static KeyboardAvoider* Instance(const engine::World& world);
    /// Which panel to lift for a field (none: its root panel) and whose bottom must clear the
    /// keyboard (none: the field's). Usable before the avoider exists and on any platform.
    static void Register(engine::ui::InputField* field, engine::ui::RectTransform* move,
                         engine::ui::RectTransform* keepVisible);
    /// The registered rule of a field, or null.
    [[nodiscard]] static const Rule* RuleOf(const engine::ui::InputField& field);

    /// The lift (canvas units) that brings the field's watched bottom above the keyboard.
    [[nodiscard]] float TargetOffset(const engine::ui::InputField& field) const;
    /// The keyboard's height in pixels as the lift assumes it.
    [[nodiscard]] static float KeyboardHeight(float reported, float screenWidth, float screenHeight);

    void Update() override;

    [[nodiscard]] engine::ui::RectTransform* Moved() const { return moved.Get(); }
    [[nodiscard]] float Offset() const { return offset; }

private:
    [[nodiscard]] engine::ui::InputField* ActiveField() const;
    [[nodiscard]] static engine::ui::RectTransform* PanelOf(const engine::ui::InputField& field);
    void HideInputLines();
    void Lift(engine::ui::RectTransform& panel);
    void Restore();
    void Apply();

    engine::Handle<engine::ui::RectTransform> moved;
    float movedBaseY = 0.0f;
    float offset = 0.0f;
    double scanTimer = 0.0;
};

}  // namespace game
