#include "engine/render/PixelBlend.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace engine {

namespace {

// Pixels are read as words: red in the low byte, alpha in the high one.
static_assert(std::endian::native == std::endian::little);

std::uint32_t Load(const Color32* pixel) {
    std::uint32_t packed = 0;
    std::memcpy(&packed, static_cast<const void*>(pixel), sizeof(packed));
    return packed;
}

void Store(Color32* pixel, std::uint32_t packed) { std::memcpy(static_cast<void*>(pixel), &packed, sizeof(packed)); }

#if defined(__SSE2__)
bool IsWhite(Color32 tint) { return tint.r == 255 && tint.g == 255 && tint.b == 255 && tint.a == 255; }

/// Eight 16-bit lanes, each at most 255·255, divided by 255 with rounding.
__m128i DivideBy255(__m128i lanes) {
    // (t + (t >> 8)) >> 8 equals t·257 >> 16 for every 16-bit t.
    return _mm_mulhi_epu16(_mm_add_epi16(lanes, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

/// Two pixels widened to 16-bit lanes blended over the two target pixels, tinted first unless
/// the tint is white. Exact at both ends (alpha 0 keeps the target, 255 takes the source, a tint
/// of 255 changes nothing), so the loops need no branch.
template <bool isTinted>
__m128i BlendTwo(__m128i source, __m128i target, __m128i tint, __m128i alphaLanes) {
    const __m128i tinted = isTinted ? DivideBy255(_mm_mullo_epi16(source, tint)) : source;
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(tinted, 0xff), 0xff);
    const __m128i rest = _mm_sub_epi16(_mm_set1_epi16(255), alpha);
    const __m128i from = _mm_or_si128(tinted, alphaLanes);  // the alpha lane counts as 255
    return DivideBy255(_mm_add_epi16(_mm_mullo_epi16(from, alpha), _mm_mullo_epi16(target, rest)));
}

/// The tint once per lane of two pixels.
__m128i TintLanes(Color32 tint) { return _mm_setr_epi16(tint.r, tint.g, tint.b, tint.a, tint.r, tint.g, tint.b, tint.a); }

/// 255 in each alpha lane of two pixels, 0 elsewhere.
__m128i AlphaLanes() { return _mm_setr_epi16(0, 0, 0, 255, 0, 0, 0, 255); }

/// Four pixels blended over four target pixels.
template <bool isTinted>
__m128i BlendFour(__m128i from, __m128i onto, __m128i tintLanes, __m128i alphaLanes) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low =
        BlendTwo<isTinted>(_mm_unpacklo_epi8(from, zero), _mm_unpacklo_epi8(onto, zero), tintLanes, alphaLanes);
    const __m128i high =
        BlendTwo<isTinted>(_mm_unpackhi_epi8(from, zero), _mm_unpackhi_epi8(onto, zero), tintLanes, alphaLanes);
    return _mm_packus_epi16(low, high);
}

/// Four pixels at a time, skipping four clear ones and copying four opaque ones at once; returns
/// how many were blended.
template <bool isTinted>
int BlendFours(const Color32* source, Color32* target, int count, Color32 tint) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i tintLanes = TintLanes(tint);
    const __m128i alphaLanes = AlphaLanes();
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
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), BlendFour<isTinted>(from, onto, tintLanes, alphaLanes));
    }
    return i;
}

/// The same as BlendTwo for four pixels at once in the two halves of a 256-bit register.
template <bool isTinted>
[[gnu::target("avx2")]] __m256i BlendFourWide(__m256i source, __m256i target, __m256i tint, __m256i alphaLanes) {
    const __m256i round = _mm256_set1_epi16(128);
    const __m256i by257 = _mm256_set1_epi16(257);
    const __m256i tinted =
        isTinted ? _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(source, tint), round), by257) : source;
    const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(tinted, 0xff), 0xff);
    const __m256i rest = _mm256_sub_epi16(_mm256_set1_epi16(255), alpha);
    const __m256i from = _mm256_or_si256(tinted, alphaLanes);
    const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(from, alpha), _mm256_mullo_epi16(target, rest));
    return _mm256_mulhi_epu16(_mm256_add_epi16(sum, round), by257);
}

/// BlendFours eight pixels at a time, on processors with AVX2: the same arithmetic on twice the
/// lanes, so the same pixels. Returns how many were blended.
template <bool isTinted>
[[gnu::target("avx2")]] int BlendEights(const Color32* source, Color32* target, int count, Color32 tint) {
    constexpr int AllLanes = -1;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i tintLanes = _mm256_broadcastsi128_si256(TintLanes(tint));
    const __m256i alphaLanes = _mm256_broadcastsi128_si256(AlphaLanes());
    const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xff000000U));
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i from = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
        const __m256i alphas = _mm256_and_si256(from, alphaBytes);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(alphas, zero)) == AllLanes) continue;
        if (!isTinted && _mm256_movemask_epi8(_mm256_cmpeq_epi32(alphas, alphaBytes)) == AllLanes) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i), from);
            continue;
        }
        const __m256i onto = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(target + i));
        // Unpacking and packing both work within each 128-bit half, so the pixels keep their order.
        const __m256i low = BlendFourWide<isTinted>(_mm256_unpacklo_epi8(from, zero), _mm256_unpacklo_epi8(onto, zero),
                                                    tintLanes, alphaLanes);
        const __m256i high = BlendFourWide<isTinted>(_mm256_unpackhi_epi8(from, zero), _mm256_unpackhi_epi8(onto, zero),
                                                     tintLanes, alphaLanes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target + i), _mm256_packus_epi16(low, high));
    }
    return i;
}

bool HasWideLanes() {
    static const bool hasAvx2 = __builtin_cpu_supports("avx2") != 0;
    return hasAvx2;
}

/// The first count (1 to 3) pixels in the low lanes, clear pixels after them (a clear pixel
/// leaves its target as it is).
__m128i LoadFew(const Color32* pixels, int count) {
    __m128i few = _mm_cvtsi32_si128(static_cast<int>(Load(pixels)));
    if (count > 1) few = _mm_unpacklo_epi32(few, _mm_cvtsi32_si128(static_cast<int>(Load(pixels + 1))));
    if (count > 2) few = _mm_unpacklo_epi64(few, _mm_cvtsi32_si128(static_cast<int>(Load(pixels + 2))));
    return few;
}

void StoreFew(Color32* pixels, __m128i few, int count) {
    for (int i = 0; i < count; ++i) {
        Store(pixels + i, static_cast<std::uint32_t>(_mm_cvtsi128_si32(few)));
        few = _mm_srli_si128(few, 4);
    }
}

/// Fewer than four pixels through the four-pixel step, in registers.
template <bool isTinted>
void BlendFew(const Color32* source, Color32* target, int count, Color32 tint) {
    if (count <= 0) return;
    const __m128i blended = BlendFour<isTinted>(LoadFew(source, count), LoadFew(target, count), TintLanes(tint), AlphaLanes());
    StoreFew(target, blended, count);
}

template <bool isTinted>
void BlendRowOf(const Color32* source, Color32* target, int count, Color32 tint) {
    const int eights = HasWideLanes() ? BlendEights<isTinted>(source, target, count, tint) : 0;
    const int done = eights + BlendFours<isTinted>(source + eights, target + eights, count - eights, tint);
    BlendFew<isTinted>(source + done, target + done, count - done, tint);
}

void BlendRow(const Color32* source, Color32* target, int count, Color32 tint) {
    if (IsWhite(tint)) {
        BlendRowOf<false>(source, target, count, tint);
    } else {
        BlendRowOf<true>(source, target, count, tint);
    }
}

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
// One pixel at a time, where there are no vector lanes.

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

// Exact at both ends (alpha 0 keeps the target, 255 takes the source, a tint of 255 changes
// nothing), so the loop needs no branch.
std::uint32_t TintAndBlend(Color32 pixel, Color32 tint, std::uint32_t onto) {
    const std::uint32_t tinted = MultiplyBytes(pixel.r, tint.r) | (MultiplyBytes(pixel.g, tint.g) << 8) |
                                 (MultiplyBytes(pixel.b, tint.b) << 16) | (MultiplyBytes(pixel.a, tint.a) << 24);
    return Blend(tinted, onto);
}

void BlendRow(const Color32* source, Color32* target, int count, Color32 tint) {
    for (int i = 0; i < count; ++i) Store(target + i, TintAndBlend(source[i], tint, Load(target + i)));
}

int DoubleFours(const Color32*, Color32*, int) { return 0; }
#endif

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
