#include "engine/render/PixelBlend.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace engine {

namespace {

// Pixels are read as words: red in the low byte, alpha in the high one.
static_assert(std::endian::native == std::endian::little);

/// x·y / 255 rounded, for bytes.
constexpr std::uint32_t MultiplyBytes(std::uint32_t x, std::uint32_t y) {
    const std::uint32_t product = x * y + 128;
    return (product + (product >> 8)) >> 8;
}

/// Two 16-bit lanes (bits 0 and 16), each at most 255·255, divided by 255 with rounding.
constexpr std::uint32_t DivideLanes(std::uint32_t lanes) {
    const std::uint32_t rounded = lanes + 0x00800080U;
    return ((rounded + ((rounded >> 8) & 0x00ff00ffU)) >> 8) & 0x00ff00ffU;
}

/// Both channel pairs of a pixel at once: red and blue in one word, green and alpha in the other.
/// The source's alpha counts as 255 in its lane, so alpha comes out as a + target·(1 − a).
std::uint32_t Blend(std::uint32_t from, std::uint32_t onto) {
    const std::uint32_t alpha = from >> 24;
    const std::uint32_t rest = 255 - alpha;
    const std::uint32_t redBlue = DivideLanes((from & 0x00ff00ffU) * alpha + (onto & 0x00ff00ffU) * rest);
    const std::uint32_t greenAlpha =
        DivideLanes((((from >> 8) & 0xffU) | 0x00ff0000U) * alpha + ((onto >> 8) & 0x00ff00ffU) * rest);
    return redBlue | (greenAlpha << 8);
}

std::uint32_t Load(const Color32* pixel) {
    std::uint32_t packed = 0;
    std::memcpy(&packed, static_cast<const void*>(pixel), sizeof(packed));
    return packed;
}

void Store(Color32* pixel, std::uint32_t packed) { std::memcpy(static_cast<void*>(pixel), &packed, sizeof(packed)); }

// Exact at both ends (alpha 0 keeps the target, 255 takes the source, a tint of 255 changes
// nothing), so the loops need no branch.
std::uint32_t TintAndBlend(Color32 pixel, Color32 tint, std::uint32_t onto) {
    const std::uint32_t tinted = MultiplyBytes(pixel.r, tint.r) | (MultiplyBytes(pixel.g, tint.g) << 8) |
                                 (MultiplyBytes(pixel.b, tint.b) << 16) | (MultiplyBytes(pixel.a, tint.a) << 24);
    return Blend(tinted, onto);
}

#if defined(__SSE2__)
/// Eight 16-bit lanes, each at most 255·255, divided by 255 with rounding.
__m128i DivideBy255(__m128i lanes) {
    // (t + (t >> 8)) >> 8 equals t·257 >> 16 for every 16-bit t.
    return _mm_mulhi_epu16(_mm_add_epi16(lanes, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

/// Two pixels widened to 16-bit lanes blended over the two target pixels, tinted first unless
/// the tint is white.
template <bool isTinted>
__m128i BlendTwo(__m128i source, __m128i target, __m128i tint, __m128i alphaLanes) {
    const __m128i tinted = isTinted ? DivideBy255(_mm_mullo_epi16(source, tint)) : source;
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(tinted, 0xff), 0xff);
    const __m128i rest = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
    const __m128i from = _mm_or_si128(tinted, alphaLanes);  // the alpha lane counts as 255
    return DivideBy255(_mm_add_epi16(_mm_mullo_epi16(from, alpha), _mm_mullo_epi16(target, rest)));
}

/// Four pixels at a time, skipping four clear ones and copying four opaque ones at once; returns
/// how many were blended.
template <bool isTinted>
int BlendFours(const Color32* source, Color32* target, int count, Color32 tint) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i tintLanes = _mm_setr_epi16(tint.r, tint.g, tint.b, tint.a, tint.r, tint.g, tint.b, tint.a);
    const __m128i alphaLanes = _mm_setr_epi16(0, 0, 0, 255, 0, 0, 0, 255);
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xff000000U));
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i alphas = _mm_and_si128(from, alphaBytes);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alphas, zero)) == 0xffff) continue;
        if (!isTinted && _mm_movemask_epi8(_mm_cmpeq_epi32(alphas, alphaBytes)) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), from);
            continue;
        }
        const __m128i onto = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + i));
        const __m128i low =
            BlendTwo<isTinted>(_mm_unpacklo_epi8(from, zero), _mm_unpacklo_epi8(onto, zero), tintLanes, alphaLanes);
        const __m128i high =
            BlendTwo<isTinted>(_mm_unpackhi_epi8(from, zero), _mm_unpackhi_epi8(onto, zero), tintLanes, alphaLanes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), _mm_packus_epi16(low, high));
    }
    return i;
}

int BlendFours(const Color32* source, Color32* target, int count, Color32 tint) {
    const bool isWhite = tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255;
    return isWhite ? BlendFours<false>(source, target, count, tint) : BlendFours<true>(source, target, count, tint);
}
#else
int BlendFours(const Color32*, Color32*, int, Color32) { return 0; }
#endif

#if defined(__SSE2__)
/// Writes each of count pixels twice in a row, four at a time; returns how many were written.
int DoubleFours(const Color32* source, Color32* target, int count) {
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 2 * i), _mm_unpacklo_epi32(four, four));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 2 * i + 4), _mm_unpackhi_epi32(four, four));
    }
    return i;
}
#else
int DoubleFours(const Color32*, Color32*, int) { return 0; }
#endif

void BlendRow(const Color32* source, Color32* target, int count, Color32 tint) {
    for (int i = BlendFours(source, target, count, tint); i < count; ++i) {
        Store(target + i, TintAndBlend(source[i], tint, Load(target + i)));
    }
}

/// The part of place inside the clip and the target; empty (zero or negative size) when none is.
PixelRect DrawnPart(const PixelArea& target, const PixelRect& place, const PixelRect& clip) {
    const int left = std::max({place.x, clip.x, 0});
    const int top = std::max({place.y, clip.y, 0});
    const int right = std::min({place.x + place.width, clip.x + clip.width, target.width});
    const int bottom = std::min({place.y + place.height, clip.y + clip.height, target.height});
    return {left, top, right - left, bottom - top};
}

/// 16.16 fixed-point step from one target pixel to the next over the source.
std::uint64_t SampleStep(int sourceLength, int placeLength) {
    return (static_cast<std::uint64_t>(sourceLength) << 16) / static_cast<std::uint64_t>(placeLength);
}

/// The source offset the target pixel `index` pixels from the place's corner samples.
int SampleAt(std::uint64_t step, int index) {
    return static_cast<int>((static_cast<std::uint64_t>(index) * step + step / 2) >> 16);
}

}  // namespace

std::vector<RowSpan> VisibleSpans(const Color32* pixels, int width, int height) {
    std::vector<RowSpan> spans(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const Color32* row = pixels + static_cast<std::ptrdiff_t>(y) * width;
        int begin = 0;
        while (begin < width && row[begin].a == 0) ++begin;
        int end = width;
        while (end > begin && row[end - 1].a == 0) --end;
        spans[static_cast<std::size_t>(y)] = {begin, end};
    }
    return spans;
}

void BlowUpPixels(const Color32* source, int width, int height, int scale, PixelArea target) {
    const int columns = std::min(width * scale, target.width);
    for (int y = 0; y < height; ++y) {
        const int top = y * scale;
        if (top >= target.height) return;
        const Color32* from = source + static_cast<std::ptrdiff_t>(y) * width;
        Color32* row = target.pixels + static_cast<std::ptrdiff_t>(top) * target.pitch;
        Color32* to = row;
        const int whole = columns / scale;
        const int doubled = scale == 2 ? DoubleFours(from, to, whole) : 0;
        to += doubled * 2;
        for (int x = doubled; x < whole; ++x) {
            const Color32 pixel = from[x];
            for (int copy = 0; copy < scale; ++copy) *to++ = pixel;
        }
        for (int x = whole * scale; x < columns; ++x) *to++ = from[whole];
        const int rows = std::min(scale, target.height - top);
        for (int copy = 1; copy < rows; ++copy) {
            std::memcpy(static_cast<void*>(row + static_cast<std::ptrdiff_t>(copy) * target.pitch),
                        static_cast<const void*>(row), static_cast<std::size_t>(columns) * sizeof(Color32));
        }
    }
}

void BlendPixels(const PixelSource& source, int sourceX, int sourceY, PixelArea target, PixelRect place,
                 PixelRect clip, Color32 tint) {
    const PixelRect drawn = DrawnPart(target, place, clip);
    const int left = drawn.x;
    const int top = drawn.y;
    const int right = drawn.x + drawn.width;
    const int bottom = drawn.y + drawn.height;
    if (left >= right || top >= bottom) return;
    const int shiftX = sourceX - place.x;  // source column = target column + shiftX
    for (int y = top; y < bottom; ++y) {
        const int sourceRow = y - place.y + sourceY;
        const RowSpan span = source.spans[sourceRow];
        const int begin = std::max(left, span.begin - shiftX);
        const int end = std::min(right, span.end - shiftX);
        if (begin >= end) continue;
        const Color32* from = source.pixels + static_cast<std::ptrdiff_t>(sourceRow) * source.pitch + begin + shiftX;
        Color32* to = target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch + begin;
        BlendRow(from, to, end - begin, tint);
    }
}

void BlendScaledPixels(const PixelSource& source, PixelRect from, PixelArea target, PixelRect place, PixelRect clip,
                       Color32 tint, std::vector<Color32>& row) {
    if (from.width <= 0 || from.height <= 0 || place.width <= 0 || place.height <= 0) return;
    const PixelRect drawn = DrawnPart(target, place, clip);
    if (drawn.width <= 0 || drawn.height <= 0) return;
    const std::uint64_t stepX = SampleStep(from.width, place.width);
    const std::uint64_t stepY = SampleStep(from.height, place.height);
    row.resize(static_cast<std::size_t>(drawn.width));
    const int firstColumn = drawn.x - place.x;
    for (int y = drawn.y; y < drawn.y + drawn.height; ++y) {
        const int sourceRow = from.y + SampleAt(stepY, y - place.y);
        const RowSpan span = source.spans[sourceRow];
        if (span.begin >= span.end) continue;
        const Color32* sourcePixels = source.pixels + static_cast<std::ptrdiff_t>(sourceRow) * source.pitch + from.x;
        for (int i = 0; i < drawn.width; ++i) row[static_cast<std::size_t>(i)] = sourcePixels[SampleAt(stepX, firstColumn + i)];
        Color32* to = target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch + drawn.x;
        BlendRow(row.data(), to, drawn.width, tint);
    }
}

}  // namespace engine
