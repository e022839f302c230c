/*
 * Provides rounding, clamping, interpolation, angle wrapping, damped motion and gradient noise,
 * with the later functions built on the earlier ones, as PingPong and DeltaAngle are on Repeat.
 * Nothing here keeps state between calls: SmoothDamp stores its velocity in the caller's variable,
 * and the noise reads a table fixed at compile time. Rounding follows the current floating-point
 * mode, which is half to even by default.
 */
#include "engine/math/MathUtil.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace engine::math {

namespace {

template <class Real>
int RoundToIntImpl(Real value) {
    // NaN fails both range tests below and would otherwise reach the cast.
    if (std::isnan(value)) return 0;
    const Real rounded = std::nearbyint(value);
    // Casting an out-of-range real to int is undefined, so saturation comes first. The highest int
    // becomes 2^31 as a float, which no longer fits, hence >= and not >.
    if (rounded >= static_cast<Real>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (rounded <= static_cast<Real>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(rounded);
}

// The permutation table is our own: the integers 0..255 shuffled by Fisher-Yates driven by
// splitmix64 from the fixed seed 0x51A7E, computed once at compile time.
constexpr std::array<std::uint8_t, 256> MakePermutation() {
    std::array<std::uint8_t, 256> table{};
    for (int index = 0; index < 256; ++index) table[index] = static_cast<std::uint8_t>(index);
    std::uint64_t seed = 0x51A7EULL;
    for (int index = 255; index > 0; --index) {
        seed += 0x9E3779B97F4A7C15ULL;
        std::uint64_t mixed = seed;
        mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ULL;
        mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBULL;
        mixed ^= mixed >> 31;
        // Drawn from 0..index inclusive, so an entry may stay where it is. Swapping keeps each of
        // 0..255 in the table exactly once.
        const auto other = static_cast<int>(mixed % static_cast<std::uint64_t>(index + 1));
        const std::uint8_t swapped = table[index];
        table[index] = table[other];
        table[other] = swapped;
    }
    return table;
}

constexpr std::array<std::uint8_t, 256> Permutation = MakePermutation();

// Masking both lookups lets the neighbour of cell 255 wrap to cell 0, so the noise repeats every
// 256 cells.
int Hash(int x, int y) {
    return Permutation[(Permutation[x & 255] + y) & 255];
}

// 6t^5 - 15t^4 + 10t^3 runs from 0 to 1 with zero first and second derivatives at both ends, so
// neighbouring cells join smoothly.
float Fade(float t) {
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

// Eight gradients: the axes and the diagonals, dotted with the offset from the corner.
float Gradient(int hash, float x, float y) {
    switch (hash & 7) {
        case 0: return x + y;
        case 1: return -x + y;
        case 2: return x - y;
        case 3: return -x - y;
        case 4: return x;
        case 5: return -x;
        case 6: return y;
        default: return -y;
    }
}

float Mix(float a, float b, float t) {
    return a + (b - a) * t;
}

// The lattice cell modulo 256, without a float-to-int conversion that could overflow.
int Cell(float floored) {
    float wrapped = std::fmod(floored, 256.0f);
    // fmod keeps the sign of its input: -1 stays -1 and needs 256 added to become 255, the cell
    // just left of 0.
    if (wrapped < 0.0f) wrapped += 256.0f;
    return static_cast<int>(wrapped) & 255;
}

}  // namespace

int RoundToInt(float value) {
    return RoundToIntImpl(value);
}

int RoundToInt(double value) {
    return RoundToIntImpl(value);
}

float Round(float value) {
    return std::nearbyint(value);
}

// NaN fails both tests and is returned unchanged.
float Clamp(float value, float min, float max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
}

int Clamp(int value, int min, int max) {
    if (value < min) return min;
    if (value > max) return max;
    return value;
}

float Clamp01(float value) {
    return Clamp(value, 0.0f, 1.0f);
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}

Vec2 Lerp(Vec2 a, Vec2 b, float t) {
    const float clamped = Clamp01(t);
    return {a.x + (b.x - a.x) * clamped, a.y + (b.y - a.y) * clamped};
}

// The ends may be in descending order: from 10 to 0, a value of 7 gives -3 / -10 = 0.3. Equal ends
// are caught first because they would divide by zero.
float InverseLerp(float a, float b, float value) {
    if (a == b) return 0.0f;
    return Clamp01((value - a) / (b - a));
}

float MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + std::copysign(maxDelta, target - current);
}

Vec2 MoveTowards(Vec2 current, Vec2 target, float maxDistanceDelta) {
    const Vec2 delta = target - current;
    const float distance = delta.Length();
    // Snapping avoids a division by zero and ends exactly on target. A negative step skips the
    // distance test and moves current away from target.
    if (distance == 0.0f || (maxDistanceDelta >= 0.0f && distance <= maxDistanceDelta)) return target;
    return current + delta / distance * maxDistanceDelta;
}

Vec2 SmoothDamp(Vec2 current, Vec2 target, Vec2& velocity, float smoothTime, float maxSpeed, float dt) {
    // Returns before velocity is touched, so a paused frame keeps the motion for the next one.
    if (dt <= 0.0f) return current;
    // The floor keeps omega finite when smoothTime is zero or negative.
    const float time = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / time;
    const float x = omega * dt;
    // A close fit of exp(-x) that stays stable for large steps.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    Vec2 change = current - target;
    // Speed is limited by shortening the distance to cover, not by clipping velocity: maxSpeed 5
    // with time 0.3 allows 1.5 units, and the target is pulled in to match.
    const float maxChange = maxSpeed * time;
    if (change.SqrLength() > maxChange * maxChange) change = change.Normalized() * maxChange;
    const Vec2 shiftedTarget = current - change;
    const Vec2 pull = (velocity + change * omega) * dt;
    velocity = (velocity - pull * omega) * decay;
    Vec2 output = shiftedTarget + (change + pull) * decay;
    // A positive dot product means output lies beyond target as seen from current. Velocity is
    // cleared too, or the next call would carry the point past again.
    if (Vec2::Dot(target - current, output - target) > 0.0f) {
        output = target;
        velocity = Vec2{};
    }
    return output;
}

float SmoothStep(float from, float to, float t) {
    const float clamped = Clamp01(t);
    const float eased = -2.0f * clamped * clamped * clamped + 3.0f * clamped * clamped;
    return to * eased + from * (1.0f - eased);
}

// Uses floor so that negative t wraps upward: -30 with length 360 gives -30 + 360 = 330. The clamp
// absorbs rounding error at the ends; length must be positive.
float Repeat(float t, float length) {
    return Clamp(t - std::floor(t / length) * length, 0.0f, length);
}

// Wraps over one trip there and back, then folds it: with length 3, t = 4 gives 3 - |4 - 3| = 2.
float PingPong(float t, float length) {
    const float wrapped = Repeat(t, length * 2.0f);
    return length - std::fabs(wrapped - length);
}

float Atan2Degrees(float y, float x) {
    return std::atan2(y, x) * Rad2Deg;
}

// From 350 to 10, -340 wraps to 20; from 10 to 350, 340 is above 180 and becomes -20.
float DeltaAngle(float current, float target) {
    float delta = Repeat(target - current, 360.0f);
    if (delta > 180.0f) delta -= 360.0f;
    return delta;
}

bool Approximately(float a, float b) {
    // The second term keeps the tolerance above zero when both inputs are 0; the strict comparison
    // below would otherwise call them different.
    const float tolerance = std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)),
                                     std::numeric_limits<float>::denorm_min() * 8.0f);
    return std::fabs(b - a) < tolerance;
}

float PerlinNoise(float x, float y) {
    // Infinity minus its own floor is NaN, which would spread through the blend.
    if (!std::isfinite(x) || !std::isfinite(y)) return 0.5f;
    const float floorX = std::floor(x);
    const float floorY = std::floor(y);
    const int cellX = Cell(floorX);
    const int cellY = Cell(floorY);
    const float localX = x - floorX;
    const float localY = y - floorY;
    const float u = Fade(localX);
    const float v = Fade(localY);
    // Each corner's gradient takes the offset from that corner, hence the - 1.0f on the far sides.
    const float bottom = Mix(Gradient(Hash(cellX, cellY), localX, localY),
                             Gradient(Hash(cellX + 1, cellY), localX - 1.0f, localY), u);
    const float top = Mix(Gradient(Hash(cellX, cellY + 1), localX, localY - 1.0f),
                          Gradient(Hash(cellX + 1, cellY + 1), localX - 1.0f, localY - 1.0f), u);
    // Moves a blend centred on 0 to one centred on 0.5: -0.4 becomes 0.3.
    return Clamp01((Mix(bottom, top, v) + 1.0f) * 0.5f);
}

}  // namespace engine::math
