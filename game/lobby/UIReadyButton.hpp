#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Color.hpp"
#include "engine/render/Sprite.hpp"

#include <string>

namespace engine::ui {
class Button;
class Image;
class Text;
}  // namespace engine::ui

namespace game {

/// The lobby's ready button in its two looks: queueing ("READY UP") and cancelling ("CANCEL").
/// Without the state's normal picture it shows a plain tint and "NOT READY" or "READY".
class UIReadyButton final : public engine::Component {
public:
    engine::Handle<engine::ui::Image> buttonImage;
    engine::Handle<engine::ui::Text> buttonText;
    engine::Handle<engine::ui::Button> button;
    std::string notReadyLabel = "READY UP";
    std::string readyLabel = "CANCEL";
    engine::SpritePtr notReadyNormal;
    engine::SpritePtr notReadyHover;
    engine::SpritePtr notReadyPressed;
    engine::SpritePtr notReadyDisabled;
    engine::SpritePtr readyNormal;
    engine::SpritePtr readyHover;
    engine::SpritePtr readyPressed;
    engine::SpritePtr readyDisabled;
    engine::Color notReadyColor{0.75f, 0.15f, 0.15f, 1.0f};
    engine::Color readyColor{0.15f, 0.65f, 0.25f, 1.0f};

    void SetReadyState(bool isReady);
};

}  // namespace game
