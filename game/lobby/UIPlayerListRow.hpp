#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Color.hpp"
#include "engine/render/Sprite.hpp"

#include <string>

namespace engine::ui {
class Image;
class Text;
}  // namespace engine::ui

namespace game {

/// One row of the lobby's player list: name, mode, ready state and the local player's marks.
/// Every part is optional; a missing one stays as it is.
class UIPlayerListRow final : public engine::Component {
public:
    static constexpr const char* EmptyName = "...";

    engine::Handle<engine::ui::Image> background;
    engine::SpritePtr normalSprite;
    engine::SpritePtr localPlayerSprite;
    engine::Handle<engine::ui::Text> nameText;
    engine::Handle<engine::ui::Text> subText;
    engine::Handle<engine::ui::Text> statusText;
    engine::Handle<engine::ui::Image> statusDot;
    engine::SpritePtr readyDot;
    engine::SpritePtr notReadyDot;
    engine::Color readyColor{95.0f / 255.0f, 216.0f / 255.0f, 106.0f / 255.0f, 1.0f};
    engine::Color notReadyColor{232.0f / 255.0f, 84.0f / 255.0f, 74.0f / 255.0f, 1.0f};
    engine::Handle<engine::Object> localBadge;

    /// The name is a player's: it is shown literally, never read as markup.
    void Set(const std::string& playerName, const std::string& subtitle, bool isReady, bool isLocalPlayer);
};

}  // namespace game
