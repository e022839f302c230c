#pragma once

#include "engine/render/Sprite.hpp"

#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

namespace engine {
class Object;
class World;
}  // namespace engine

namespace game {

/// The six emotes: their pixel patterns, chat commands and pictures (an icon for the menu, the
/// pattern in a speech bubble over a character). The index into `All` travels on the wire.
class Emotes {
public:
    struct Def {
        std::string_view name;
        std::vector<std::string_view> rows;
    };

    static constexpr std::size_t Count = 6;
    static constexpr float Duration = 2.5f;
    static constexpr int BubbleWidth = 15;
    static constexpr int BubbleHeight = 14;

    [[nodiscard]] static const std::array<Def, Count>& All();
    /// The emote of a chat command ("/" and a name or alias, any case, blanks after the "/"), or -1.
    [[nodiscard]] static int FromChatCommand(std::string_view msg);
    /// The first emote with exactly that name, or -1.
    [[nodiscard]] static int IndexOf(std::string_view name);
    /// The pattern alone, pivot in the centre; cached per World. None for an unknown index.
    [[nodiscard]] static engine::SpritePtr Icon(engine::World& world, int index);
    /// The pattern in the 15 × 14 bubble, pivot at the tail's tip; cached per World.
    [[nodiscard]] static engine::SpritePtr Bubble(engine::World& world, int index);
    /// Shows the emote over `who`; nothing on a headless process or for an unknown index.
    static void Show(engine::Object& who, int index);
};

}  // namespace game
