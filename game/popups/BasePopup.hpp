#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Color.hpp"

namespace engine::ui {
class Text;
}

namespace game {

/// A short world-space text that rises and fades out linearly over its lifetime, then destroys
/// its object.
class BasePopup : public engine::Component {
public:
    /// The popup's text; set with the template.
    engine::Handle<engine::ui::Text> text;
    /// World units a second.
    float floatSpeed = 1.0f;
    float lifetime = 0.7f;
    /// The text's colour while it fades (its own alpha is not used); taken from the text at first.
    engine::Color initialColor = engine::Color::White;
    float timer = 0.0f;

    /// The text's opacity after `elapsed` seconds: 1 at birth, 0 at the end of its lifetime.
    [[nodiscard]] static float AlphaAt(float elapsed, float lifetime);

    void Start() override;
    void Update() override;
};

}  // namespace game
