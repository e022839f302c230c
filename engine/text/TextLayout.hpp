#pragma once

#include "engine/math/Color.hpp"
#include "engine/math/Rect.hpp"
#include "engine/math/Vector.hpp"
#include "engine/text/RichText.hpp"

#include <vector>

namespace engine::text {

class Font;
struct Glyph;

enum class HorizontalAlignment { Left, Center, Right };
/// Middle centres the line boxes; Midline centres the drawn pixels.
enum class VerticalAlignment { Top, Middle, Bottom, Midline };
/// What happens to text that does not fit its box: shown beyond it, cut with "…", or cut.
enum class TextOverflow { Overflow, Ellipsis, Truncate };

struct TextLayoutSettings {
    const Font* font = nullptr;
    /// Size of the text's own style: the height of an empty line and the unit of the spacings.
    int fontSize = 8;
    bool isWrapping = true;
    TextOverflow overflow = TextOverflow::Overflow;
    HorizontalAlignment horizontal = HorizontalAlignment::Left;
    VerticalAlignment vertical = VerticalAlignment::Top;
    /// Extra space between lines (beyond the font's own gap) and after each character, in
    /// hundredths of the font size.
    float lineSpacing = 0.0f;
    float characterSpacing = 0.0f;
};

/// One glyph at its pen position: `x` right of the box's left edge, `y` down from the box's top
/// edge to the top of the glyph's line box.
struct PlacedGlyph {
    const Glyph* glyph = nullptr;
    int x = 0;
    int y = 0;
    Color color;
};

struct UnderlineSpan {
    int x = 0;
    int y = 0;
    int width = 0;
    int thickness = 1;
    Color color;
};

/// Text placed in a box, in pixels with y growing downwards from the box's top-left corner.
struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    std::vector<UnderlineSpan> underlines;
    std::vector<std::u32string> lines;
    /// The union of the laid-out lines' boxes.
    Rect bounds;
    bool isCut = false;  // lines or characters were left out to fit
};

[[nodiscard]] TextLayout LayOutText(const std::vector<StyledChar>& text, const TextLayoutSettings& settings,
                                    Vec2 boxSize);
/// Width of the longest line without wrapping and the height of all lines.
[[nodiscard]] Vec2 MeasureText(const std::vector<StyledChar>& text, const TextLayoutSettings& settings);
/// How far the pen moves over the characters, trailing blanks included (where a caret after
/// them stands); line feeds are not looked at.
[[nodiscard]] float PenAdvance(const std::vector<StyledChar>& text, const TextLayoutSettings& settings);
/// Height of the text wrapped at `width` (as `settings` wraps it).
[[nodiscard]] float PreferredHeight(const std::vector<StyledChar>& text, const TextLayoutSettings& settings,
                                    float width);

}  // namespace engine::text
