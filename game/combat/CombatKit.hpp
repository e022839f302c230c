#pragma once

#include "engine/render/Sprite.hpp"

#include <map>
#include <string>
#include <string_view>

namespace game {

/// The damage digits, the signs and the word "MISS" of floating numbers, drawn from rows of
/// characters with a dark outline around white strokes (the number's colour tints the strokes).
/// Found by resource path ("CombatKit/num_7"). One set per World (a service), drawn on first use.
class CombatKit {
public:
    static constexpr engine::Color32 Outline{30, 21, 18, 255};

    CombatKit();

    /// The sprite at that resource path, or null.
    [[nodiscard]] engine::SpritePtr Find(std::string_view resourcePath) const;

private:
    std::map<std::string, engine::SpritePtr, std::less<>> sprites;
};

}  // namespace game
