/*
 * Rasterises a finished text layout into a straight-alpha RGBA image large enough for the box, the
 * glyphs that stick out of it and the outline. A measuring pass first finds the bounds, which fix
 * the image size and the box's offset inside it; drawing then works in box coordinates and shifts
 * by that offset for each pixel. Both passes convert coordinates with the same map, and need to,
 * because pixels outside the measured area are dropped without notice. Outlines are painted before
 * fills.
 */
#include "engine/text/TextImage.hpp"

#include "engine/text/Font.hpp"
#include "engine/text/TextLayout.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine::text {
namespace {

struct Extent {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    // Right and bottom edges are exclusive, so sizes are plain differences.
    void Include(int x0, int y0, int x1, int y1) {
        left = std::min(left, x0);
        top = std::min(top, y0);
        right = std::max(right, x1);
        bottom = std::max(bottom, y1);
    }
};

// Layout pixels to image pixels at a scale. A glyph's pixels are mapped from its own pen position,
// each image pixel taking the glyph pixel under its centre, so a letter looks the same wherever
// it stands and at a scale of 1 or more every glyph pixel keeps at least one image pixel.
class PixelMap {
public:
    explicit PixelMap(float pixelScale) : scale(pixelScale) {}

    [[nodiscard]] int Origin(int layoutPixel) const {
        return static_cast<int>(std::lround(static_cast<float>(layoutPixel) * scale));
    }
    /// The image pixels (from an origin) that pixels [first, first + count) of a glyph cover.
    [[nodiscard]] std::pair<int, int> Span(int first, int count) const {
        // An image pixel belongs to the range when its centre does. At scale 1.5, glyph pixel 0
        // covers image pixel 0 and glyph pixel 1 covers 1 and 2; neighbouring ranges meet without
        // gap or overlap.
        return {static_cast<int>(std::ceil(static_cast<float>(first) * scale - 0.5f)),
                static_cast<int>(std::ceil(static_cast<float>(first + count) * scale - 0.5f))};
    }
    /// The glyph pixel under the centre of image pixel `offset` (from the origin).
    [[nodiscard]] int Sample(int offset) const {
        return static_cast<int>(std::floor((static_cast<float>(offset) + 0.5f) / scale));
    }
    // Rounds up so that a fractional box edge still gets its pixel.
    [[nodiscard]] int Cover(float layoutPixels) const { return static_cast<int>(std::ceil(layoutPixels * scale)); }
    [[nodiscard]] int Length(float layoutPixels) const {
        // At least one pixel, so thin underlines and outlines survive scales below 1.
        return std::max(1, static_cast<int>(std::lround(layoutPixels * scale)));
    }

private:
    float scale;
};

class Canvas {
public:
    Canvas(TextImage& target, PixelMap pixelMap) : image(target), map(pixelMap) {}

    // Source-over with straight alpha.
    void Blend(int x, int y, Color color, float coverage) {
        // Moves box coordinates into the image; the bounds test has to follow this, as glyphs may
        // lie left of or above the box.
        x += image.boxX;
        y += image.boxY;
        if (x < 0 || y < 0 || x >= image.width || y >= image.height || coverage <= 0.0f) return;
        std::uint8_t* pixel = &image.rgba[static_cast<std::size_t>((y * image.width + x) * 4)];
        const float sourceAlpha = color.a * coverage;
        const float destinationAlpha = static_cast<float>(pixel[3]) / 255.0f;
        const float outAlpha = sourceAlpha + destinationAlpha * (1.0f - sourceAlpha);
        // Also keeps the division below from dividing by zero.
        if (outAlpha <= 0.0f) return;
        const float source[3] = {color.r, color.g, color.b};
        for (int channel = 0; channel < 3; ++channel) {
            const float destination = static_cast<float>(pixel[channel]) / 255.0f;
            // Dividing by the resulting alpha keeps the stored colour unmultiplied. White at
            // coverage 0.5 on an empty pixel stores 255 with alpha 128; on opaque black it stores
            // 128 with alpha 255.
            const float mixed =
                (source[channel] * sourceAlpha + destination * destinationAlpha * (1.0f - sourceAlpha)) / outAlpha;
            pixel[channel] = static_cast<std::uint8_t>(std::lround(std::clamp(mixed, 0.0f, 1.0f) * 255.0f));
        }
        pixel[3] = static_cast<std::uint8_t>(std::lround(std::clamp(outAlpha, 0.0f, 1.0f) * 255.0f));
    }

    void Glyph(const PlacedGlyph& placed, int dx, int dy, Color color) {
        const auto& glyph = *placed.glyph;
        const int originX = map.Origin(placed.x);
        const int originY = map.Origin(placed.y);
        const auto [left, right] = map.Span(glyph.left, glyph.width);
        const auto [top, bottom] = map.Span(glyph.top, glyph.height);
        for (int y = top; y < bottom; ++y) {
            const int row = map.Sample(y) - glyph.top;
            // Span and Sample round separately in floating point, so an edge pixel could map just
            // outside the glyph, and At does no bounds check.
            if (row < 0 || row >= glyph.height) continue;
            for (int x = left; x < right; ++x) {
                const int column = map.Sample(x) - glyph.left;
                if (column < 0 || column >= glyph.width) continue;
                const std::uint8_t coverage = glyph.At(column, row);
                if (coverage == 0) continue;
                Blend(originX + x + dx, originY + y + dy, color, static_cast<float>(coverage) / 255.0f);
            }
        }
    }

    void Bar(const UnderlineSpan& span, int dx, int dy, Color color) {
        const int left = map.Origin(span.x);
        // Both ends are mapped as positions rather than scaling the width, so adjoining spans
        // share an edge at any scale.
        const int right = map.Origin(span.x + span.width);
        const int top = map.Origin(span.y);
        const int thickness = map.Length(static_cast<float>(span.thickness));
        for (int y = top; y < top + thickness; ++y) {
            for (int x = left; x < right; ++x) Blend(x + dx, y + dy, color, 1.0f);
        }
    }

private:
    TextImage& image;
    PixelMap map;
};

Extent Measure(const TextLayout& layout, Vec2 boxSize, int margin, const PixelMap& map) {
    // Starting from the box keeps it inside the image even without glyphs, and keeps left and top
    // at 0 or below.
    Extent extent{0, 0, map.Cover(boxSize.x), map.Cover(boxSize.y)};
    for (const PlacedGlyph& placed : layout.glyphs) {
        const auto [left, right] = map.Span(placed.glyph->left, placed.glyph->width);
        const auto [top, bottom] = map.Span(placed.glyph->top, placed.glyph->height);
        const int x = map.Origin(placed.x);
        const int y = map.Origin(placed.y);
        // Outline copies shift by up to `margin` in each direction, so all four sides grow.
        extent.Include(x + left - margin, y + top - margin, x + right + margin, y + bottom + margin);
    }
    for (const UnderlineSpan& span : layout.underlines) {
        const int top = map.Origin(span.y);
        extent.Include(map.Origin(span.x) - margin, top - margin, map.Origin(span.x + span.width) + margin,
                       top + map.Length(static_cast<float>(span.thickness)) + margin);
    }
    return extent;
}

}  // namespace

// Takes image coordinates, not box ones: the box's corner is at (boxX, boxY).
Color TextImage::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return Color::Clear;
    const std::uint8_t* pixel = &rgba[static_cast<std::size_t>((y * width + x) * 4)];
    return Color32{pixel[0], pixel[1], pixel[2], pixel[3]}.ToColor();
}

TextImage RenderTextImage(const TextLayout& layout, Vec2 boxSize, const OutlineStyle& outline, float pixelScale) {
    // A scale of zero or less falls back to 1, since Sample divides by it.
    const PixelMap map(pixelScale > 0.0f ? pixelScale : 1.0f);
    const int margin = outline.isEnabled && outline.width > 0 ? map.Length(static_cast<float>(outline.width)) : 0;
    const Extent extent = Measure(layout, boxSize, margin, map);
    TextImage image;
    image.width = extent.right - extent.left;
    image.height = extent.bottom - extent.top;
    // A glyph reaching to x = -2 with a margin of 1 gives left = -3, so the box starts at image
    // column 3.
    image.boxX = -extent.left;
    image.boxY = -extent.top;
    image.rgba.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4, 0);
    Canvas canvas(image, map);
    if (margin > 0) {
        // Stamps the text at each offset of a square around it: 8 copies for a margin of 1, 24 for
        // 2. The centre is left to the fill.
        for (int dy = -margin; dy <= margin; ++dy) {
            for (int dx = -margin; dx <= margin; ++dx) {
                if (dx == 0 && dy == 0) continue;
                for (const PlacedGlyph& placed : layout.glyphs) canvas.Glyph(placed, dx, dy, outline.color);
                for (const UnderlineSpan& span : layout.underlines) canvas.Bar(span, dx, dy, outline.color);
            }
        }
    }
    // Fills wait until all outlines are down; otherwise one letter's outline would cover its
    // neighbour's fill.
    for (const PlacedGlyph& placed : layout.glyphs) canvas.Glyph(placed, 0, 0, placed.color);
    for (const UnderlineSpan& span : layout.underlines) canvas.Bar(span, 0, 0, span.color);
    return image;
}

}  // namespace engine::text
