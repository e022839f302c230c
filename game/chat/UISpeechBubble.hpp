#pragma once

#include "engine/core/Component.hpp"
#include "engine/render/Sprite.hpp"

namespace engine {
class Object;
class World;
}  // namespace engine

namespace game {

/// The typing indicator below the player object: its object is the picture, on while the player
/// has the chat input open.
class UISpeechBubble final : public engine::Component {
public:
    static constexpr const char* ObjectName = "SpeechBubble";
    /// Beside the character's head, in world units.
    static constexpr float Height = 0.75f;
    static constexpr float OffsetX = 0.4f;

    /// The indicator object below `player`, starting off.
    static UISpeechBubble& BuildBelow(engine::Object& player);
    /// The picture: a small bubble with three dots, drawn from rows; cached per World.
    [[nodiscard]] static engine::SpritePtr Picture(engine::World& world);

    void Show();
    void Hide();
};

}  // namespace game
