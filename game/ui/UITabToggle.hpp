/*
 * Declares a component that ties a label's colour to a toggle, holding the listener's id from
 * Awake until OnDestroy.
 */
#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Color.hpp"

namespace engine::ui {
class Text;
class Toggle;
}  // namespace engine::ui

namespace game {

/// Colours a toggle's label by the toggle's state.
class UITabToggle final : public engine::Component {
public:
    engine::Handle<engine::ui::Text> label;
    engine::Color onColor{0.9490196f, 0.76862746f, 0.3529412f, 1.0f};
    engine::Color offColor{0.9254902f, 0.8901961f, 0.8117647f, 1.0f};

    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    void Apply(bool isOn);

    // Taken from the component's own object in Awake; while empty, no handler does anything.
    engine::Handle<engine::ui::Toggle> toggle;
    int listenerId = 0;
};

}  // namespace game
