/*
 * Turns styled characters into positioned glyphs, underline spans and plain line strings for a
 * box, and measures text without placing it. LayOutText breaks the text into lines, fits them to
 * the box, then places each one on its baseline; Midline alignment shifts the finished result
 * afterwards. MeasureText and PreferredHeight reuse the same breaking and height helpers but skip
 * the fitting step. Widths are summed from Advance throughout, so face choice and character
 * spacing count the same when breaking, aligning and placing. Each entry point gives an empty or
 * zero result when no font is set.
 */
#include "engine/text/TextLayout.hpp"

#include "engine/text/Font.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::text {
namespace {

constexpr char32_t Ellipsis = U'\u2026';
// Absorbs float rounding in summed advances, so text that measures exactly the box size is neither
// wrapped nor cut.
constexpr float FitTolerance = 0.01f;

using Line = std::vector<StyledChar>;

struct Face {
    const Font* font;
    bool isThickened;
};

// Prefers a real bold face; without one, the regular font comes back with the thicken flag set for
// GlyphFor. Measuring and placing both choose the face here, which keeps their advances equal.
Face FaceFor(const TextLayoutSettings& settings, const TextStyle& style) {
    if (!style.isBold) return {settings.font, false};
    if (const Font* bold = settings.font->BoldFace()) return {bold, false};
    return {settings.font, true};
}

// Spacing counts in hundredths of the character's own size: 10 at size 20 adds 2 pixels to the
// glyph's advance.
float Advance(const TextLayoutSettings& settings, const StyledChar& c) {
    const Face face = FaceFor(settings, c.style);
    const Glyph& glyph = face.font->GlyphFor(c.codePoint, c.style.size, face.isThickened);
    return static_cast<float>(glyph.advance) + settings.characterSpacing * static_cast<float>(c.style.size) / 100.0f;
}

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t'; }

// Trailing blanks do not count, so centred and right-aligned lines sit by their last visible
// character. A line of blanks alone has width 0.
float LineWidth(const TextLayoutSettings& settings, const Line& line) {
    std::size_t end = line.size();
    while (end > 0 && IsSpace(line[end - 1].codePoint)) --end;
    float width = 0.0f;
    for (std::size_t i = 0; i < end; ++i) width += Advance(settings, line[i]);
    return width;
}

int LineHeight(const TextLayoutSettings& settings, const Line& line, int baseSize) {
    int height = settings.font->LineHeight(baseSize);
    // The base size only gives an empty line its height. Otherwise the tallest character decides,
    // even if it is smaller than the base size.
    if (!line.empty()) height = 0;
    for (const StyledChar& c : line)
        height = std::max(height, FaceFor(settings, c.style).font->LineHeight(c.style.size));
    return height;
}

int LineAscent(const TextLayoutSettings& settings, const Line& line, int baseSize) {
    int ascent = line.empty() ? settings.font->Ascent(baseSize) : 0;
    for (const StyledChar& c : line) ascent = std::max(ascent, FaceFor(settings, c.style).font->Ascent(c.style.size));
    return ascent;
}

// Splits at line feeds and, when wrapping, after the last space that keeps the line inside
// `width`; a word longer than the width is broken between characters.
std::vector<Line> BreakLines(const std::vector<StyledChar>& text, const TextLayoutSettings& settings, float width) {
    // Empty text still yields one line, which TotalHeight and FitBox rely on.
    std::vector<Line> lines(1);
    float lineWidth = 0.0f;
    for (const StyledChar& c : text) {
        if (c.codePoint == U'\n') {
            lines.emplace_back();
            lineWidth = 0.0f;
            continue;
        }
        Line& line = lines.back();
        const float advance = Advance(settings, c);
        // A blank never causes a break; it hangs past the edge instead. Without the empty-line
        // test, a character wider than the box would leave an empty line above itself.
        const bool isOver =
            settings.isWrapping && !line.empty() && !IsSpace(c.codePoint) && lineWidth + advance > width + FitTolerance;
        if (!isOver) {
            line.push_back(c);
            lineWidth += advance;
            continue;
        }
        // Searching backwards, base() is the position just after the last blank. When "e"
        // overflows "ab cd", "cd" moves down to become "cde" and the old line is trimmed to "ab".
        // With no blank, only the new character moves.
        auto space = std::find_if(line.rbegin(), line.rend(), [](const StyledChar& s) { return IsSpace(s.codePoint); });
        Line next;
        if (space != line.rend()) {
            const auto breakAt = space.base();
            next.assign(breakAt, line.end());
            line.erase(breakAt, line.end());
            while (!line.empty() && IsSpace(line.back().codePoint)) line.pop_back();
        }
        next.push_back(c);
        // Growing `lines` can invalidate the `line` reference, so it must not be used past this
        // point.
        lines.push_back(std::move(next));
        // The new line ends in a non-blank character, so LineWidth counts all of it and the
        // running sum stays exact.
        lineWidth = LineWidth(settings, lines.back());
    }
    return lines;
}

// Space from the bottom of one line box to the top of the next: the font's gap plus the text's
// own line spacing.
float LineGap(const TextLayoutSettings& settings, int baseSize) {
    return static_cast<float>(settings.font->LineGap(baseSize)) +
           settings.lineSpacing * static_cast<float>(baseSize) / 100.0f;
}

// Needs at least one line, as the size is unsigned and has 1 taken from it. The gap lies only
// between lines: three lines of 10 with a gap of 2 make 34.
float TotalHeight(const TextLayoutSettings& settings, const std::vector<Line>& lines, int baseSize) {
    const float gap = LineGap(settings, baseSize);
    float height = 0.0f;
    for (const Line& line : lines) height += static_cast<float>(LineHeight(settings, line, baseSize));
    return height + gap * static_cast<float>(lines.size() - 1);
}

// Drops characters from the end until "…" fits after them within `width`.
void EndWithEllipsis(const TextLayoutSettings& settings, Line& line, float width, const TextStyle& fallbackStyle) {
    // The style is read before anything is removed, so "…" looks like the line's original last
    // character.
    StyledChar ellipsis{Ellipsis, line.empty() ? fallbackStyle : line.back().style};
    const float ellipsisWidth = Advance(settings, ellipsis);
    // Blanks at the end go too, so "…" follows a visible character. If everything is removed, "…"
    // is still added, even when it is wider than `width`.
    while (!line.empty() &&
           (LineWidth(settings, line) + ellipsisWidth > width + FitTolerance || IsSpace(line.back().codePoint))) {
        line.pop_back();
    }
    line.push_back(ellipsis);
}

// Drops the lines that do not fit the height, then handles the ones that are too wide. Returns
// whether the text did not fit; in Overflow mode the lines stay untouched and the answer is false.
bool FitBox(const TextLayoutSettings& settings, std::vector<Line>& lines, Vec2 box, int baseSize,
            const TextStyle& style) {
    if (settings.overflow == TextOverflow::Overflow) return false;
    // The first line stays even when it is taller than the box. With lines of 10, a gap of 2 and a
    // box 25 high, two lines (22) stay and a third (34) does not.
    std::size_t kept = 1;
    while (kept < lines.size()) {
        std::vector<Line> head(lines.begin(), lines.begin() + static_cast<long>(kept + 1));
        if (TotalHeight(settings, head, baseSize) > box.y + FitTolerance) break;
        ++kept;
    }
    const bool isDropping = kept < lines.size();
    lines.resize(kept);
    bool isCut = isDropping;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool isTooWide = LineWidth(settings, lines[i]) > box.x + FitTolerance;
        // The last kept line gets "…" even if it fits the width, to show that lines below it are
        // gone.
        const bool isLastOfCut = isDropping && i + 1 == lines.size();
        if (!isTooWide && !isLastOfCut) continue;
        isCut = true;
        if (settings.overflow == TextOverflow::Ellipsis) EndWithEllipsis(settings, lines[i], box.x, style);
    }
    return isCut;
}

float AlignmentShare(HorizontalAlignment alignment) {
    switch (alignment) {
        case HorizontalAlignment::Left:
            return 0.0f;
        case HorizontalAlignment::Center:
            return 0.5f;
        case HorizontalAlignment::Right:
            return 1.0f;
    }
    return 0.0f;
}

void PlaceLine(const TextLayoutSettings& settings, const Line& line, float lineX, int lineY, int ascent,
               TextLayout& layout) {
    float pen = lineX;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const StyledChar& c = line[i];
        const Face face = FaceFor(settings, c.style);
        const Glyph& glyph = face.font->GlyphFor(c.codePoint, c.style.size, face.isThickened);
        // Only the drawn position is rounded down; `pen` keeps its fraction, so rounding does not
        // add up along the line.
        const int x = static_cast<int>(std::floor(pen));
        // Characters of different sizes share a baseline: with a line ascent of 12, one whose own
        // ascent is 8 starts 4 pixels lower.
        const int y = lineY + ascent - face.font->Ascent(c.style.size);
        const float advance = Advance(settings, c);
        if (!IsSpace(c.codePoint)) layout.glyphs.push_back({&glyph, x, y, c.style.color});
        if (c.style.isUnderline) {
            const int scale = face.font->ScaleFor(c.style.size);
            // Measured between rounded pen positions so that neighbouring spans touch: two
            // advances of 2.5 from 0 give widths 2 and 3, with no hole or overlap.
            const int width = static_cast<int>(std::floor(pen + advance)) - x;
            UnderlineSpan* last = layout.underlines.empty() ? nullptr : &layout.underlines.back();
            // A span is extended only within this line and in the same colour; `i > 0` keeps it
            // from joining a span left by an earlier line. The joined span keeps its first
            // thickness.
            if (i > 0 && last && last->y == lineY + ascent && last->x + last->width == x &&
                last->color == c.style.color) {
                last->width += width;
            } else {
                layout.underlines.push_back({x, lineY + ascent, width, scale, c.style.color});
            }
        }
        pen += advance;
    }
}

// Finds the topmost and bottommost rows with any coverage, then moves glyphs, underlines and
// bounds together so that those rows are centred.
void ApplyMidline(TextLayout& layout, float boxHeight) {
    int top = std::numeric_limits<int>::max();
    int bottom = std::numeric_limits<int>::min();
    for (const PlacedGlyph& placed : layout.glyphs) {
        for (int row = 0; row < placed.glyph->height; ++row) {
            bool hasInk = false;
            for (int x = 0; x < placed.glyph->width && !hasInk; ++x) hasInk = placed.glyph->At(x, row) > 0;
            if (!hasInk) continue;
            top = std::min(top, placed.y + placed.glyph->top + row);
            bottom = std::max(bottom, placed.y + placed.glyph->top + row + 1);
        }
    }
    // No inked row was found, so both limits still hold their start values and there is nothing to
    // centre.
    if (top > bottom) return;
    // Ink from row 3 to 11 in a box 20 high should start at 6, so everything moves down by 3.
    const int shift = static_cast<int>(std::floor((boxHeight - static_cast<float>(bottom - top)) * 0.5f)) - top;
    for (PlacedGlyph& placed : layout.glyphs) placed.y += shift;
    for (UnderlineSpan& span : layout.underlines) span.y += shift;
    layout.bounds.y += static_cast<float>(shift);
}

}  // namespace

TextLayout LayOutText(const std::vector<StyledChar>& text, const TextLayoutSettings& settings, Vec2 boxSize) {
    TextLayout layout;
    if (!settings.font) return layout;
    const int baseSize = settings.fontSize;
    // Used for "…" on a line that has no character to take a style from.
    const TextStyle style = text.empty() ? TextStyle{Color::White, settings.fontSize} : text.front().style;
    std::vector<Line> lines = BreakLines(text, settings, boxSize.x);
    layout.isCut = FitBox(settings, lines, boxSize, baseSize, style);

    const float totalHeight = TotalHeight(settings, lines, baseSize);
    float top = 0.0f;
    // Text taller than the box gives a negative top here and sticks out equally above and below.
    // Midline starts at 0 like Top, since its shift needs the placed glyphs.
    if (settings.vertical == VerticalAlignment::Middle) top = (boxSize.y - totalHeight) * 0.5f;
    if (settings.vertical == VerticalAlignment::Bottom) top = boxSize.y - totalHeight;
    const float gap = LineGap(settings, baseSize);

    float y = std::floor(top);
    float minX = std::numeric_limits<float>::max();
    float maxX = std::numeric_limits<float>::lowest();
    for (const Line& line : lines) {
        const float width = LineWidth(settings, line);
        // A line wider than the box starts left of it when centred: width 120 in a box of 100
        // gives -10.
        const float x = std::floor((boxSize.x - width) * AlignmentShare(settings.horizontal));
        PlaceLine(settings, line, x, static_cast<int>(y), LineAscent(settings, line, baseSize), layout);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x + width);
        std::u32string plain;
        for (const StyledChar& c : line) plain += c.codePoint;
        layout.lines.push_back(std::move(plain));
        y += static_cast<float>(LineHeight(settings, line, baseSize)) + gap;
    }
    // Must be set before ApplyMidline, which moves the bounds along with the glyphs.
    layout.bounds = Rect{minX, std::floor(top), maxX - minX, totalHeight};
    if (settings.vertical == VerticalAlignment::Midline) ApplyMidline(layout, boxSize.y);
    return layout;
}

Vec2 MeasureText(const std::vector<StyledChar>& text, const TextLayoutSettings& settings) {
    if (!settings.font) return {};
    TextLayoutSettings unwrapped = settings;
    // With wrapping off, only line feeds break lines, so the width of 0 passed below has no
    // effect.
    unwrapped.isWrapping = false;
    const std::vector<Line> lines = BreakLines(text, unwrapped, 0.0f);
    float width = 0.0f;
    for (const Line& line : lines) width = std::max(width, LineWidth(settings, line));
    return {width, TotalHeight(settings, lines, settings.fontSize)};
}

float PenAdvance(const std::vector<StyledChar>& text, const TextLayoutSettings& settings) {
    if (!settings.font) return 0.0f;
    float width = 0.0f;
    for (const StyledChar& c : text) width += Advance(settings, c);
    return width;
}

float PreferredHeight(const std::vector<StyledChar>& text, const TextLayoutSettings& settings, float width) {
    if (!settings.font) return 0.0f;
    return TotalHeight(settings, BreakLines(text, settings, width), settings.fontSize);
}

}  // namespace engine::text
