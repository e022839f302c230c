#pragma once

#include "engine/math/Color.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace engine::text {

/// How one character is drawn; `size` is in pixels.
struct TextStyle {
    Color color = Color::White;
    int size = 8;
    bool isBold = false;
    bool isUnderline = false;
    bool operator==(const TextStyle&) const = default;
};

struct StyledChar {
    char32_t codePoint = 0;
    TextStyle style;
};

/// Reads `<color=#rrggbb>`, `<color=#rrggbbaa>`, `<color=name>`, `<b>`, `<u>`, `<size=N>` (each
/// closed by its `</...>`) and `<noparse>...</noparse>`. A tag it does not know, a malformed one
/// and a closing tag with nothing open are shown as they are written.
[[nodiscard]] std::vector<StyledChar> ParseRichText(std::string_view utf8, const TextStyle& base);
/// The characters of the text with one style, tags and all.
[[nodiscard]] std::vector<StyledChar> PlainText(std::string_view utf8, const TextStyle& base);

/// Makes text from players or the backend show literally in a rich-text component, whatever it
/// holds: it is put inside `<noparse>`, and every '<' of it is followed by a closing and a
/// reopening `<noparse>`, so no `</noparse>` of the input can end the literal part.
[[nodiscard]] std::string EscapeRichText(std::string_view text);

/// The colours `<color=name>` knows: red, green, blue, yellow, white, black, orange, grey/gray,
/// purple, cyan, magenta, lightblue, brown.
[[nodiscard]] bool NamedColor(std::string_view name, Color& color);

}  // namespace engine::text
