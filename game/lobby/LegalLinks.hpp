#pragma once

#include "engine/math/Color.hpp"
#include "engine/math/Vector.hpp"

#include "game/ui/KitStyle.hpp"

#include <string>
#include <string_view>

namespace engine {
class Object;
class World;
namespace text {
class Font;
}
namespace ui {
class Text;
}
}  // namespace engine

namespace game {

/// The terms and privacy links under the login box, opened in the system browser.
class LegalLinks {
public:
    static constexpr engine::Color MutedColor = KitStyle::MutedText;
    static constexpr engine::Color LinkColor = KitStyle::Gold;
    static constexpr std::string_view FontName = "PixelOperator8 Raster 8";
    static constexpr float LinkHeight = 10.0f;

    [[nodiscard]] static std::string TermsUrl(engine::World& world);
    [[nodiscard]] static std::string PrivacyUrl(engine::World& world);

    /// Adds "UIK_Legal" to the panel once; nothing without a panel.
    static void AttachToLogin(engine::Object* loginPanel);
    /// A child "Text" at the bottom left of `parent`: size 8, no wrap, no pointer hits.
    static engine::ui::Text& Label(engine::Object& parent, std::string_view text, const engine::text::Font* font,
                                   engine::Color color);
    /// An underlined label that opens `url` when clicked, with a hit area wider than its text.
    static engine::ui::Text& Link(engine::Object& parent, std::string_view text, std::string url,
                                  const engine::text::Font* font, engine::Vec2 position, float width);
};

}  // namespace game
