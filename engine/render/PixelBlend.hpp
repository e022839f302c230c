#pragma once

#include "engine/math/Color.hpp"

#include <cstdint>
#include <vector>

namespace engine {

/// A rectangle of RGBA8 pixels in memory, rows `pitch` pixels apart.
struct PixelArea {
    Color32* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
};

/// Whole-pixel rectangle: left, top, width, height.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

/// The columns of one row from its first pixel that is not clear to just past its last.
struct RowSpan {
    int begin = 0;
    int end = 0;
};

/// One span a row; rows with nothing to draw get an empty span.
[[nodiscard]] std::vector<RowSpan> VisibleSpans(const Color32* pixels, int width, int height);

/// Pixels to blend: rows `pitch` pixels apart, each row's visible columns in `spans` (indexed
/// from the first row of `pixels`).
struct PixelSource {
    const Color32* pixels = nullptr;
    int pitch = 0;
    const RowSpan* spans = nullptr;
};

/// Copies `width`×`height` pixels (rows `width` apart) onto target from its top-left corner, each
/// as a block of scale×scale pixels, cut at the target's edges.
void BlowUpPixels(const Color32* source, int width, int height, int scale, PixelArea target);

/// Blends the source rectangle at (sourceX, sourceY) one to one over `target` at `place` (the
/// size drawn), clipped to `clip` and the target, with straight alpha: each pixel times `tint`,
/// then result = source·a + target·(1 − a), alpha = a + target alpha·(1 − a). What the software
/// renderer does for an unscaled blended quad, without its cost per pixel.
void BlendPixels(const PixelSource& source, int sourceX, int sourceY, PixelArea target, PixelRect place,
                 PixelRect clip, Color32 tint);

/// Blends the source rectangle `from` stretched or shrunk to `place`, as `BlendPixels` does. Each
/// target pixel takes the nearest source pixel the way the software renderer picks it: in steps of
/// from/place in 16.16 fixed point, starting half a step in, counted from the place's own corner
/// (so a place cut by the clip or the target's edge keeps its pixels). `row` is scratch space.
void BlendScaledPixels(const PixelSource& source, PixelRect from, PixelArea target, PixelRect place, PixelRect clip,
                       Color32 tint, std::vector<Color32>& row);

}  // namespace engine
