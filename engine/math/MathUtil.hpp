#pragma once

#include "engine/math/Vector.hpp"

/// Scalar helpers with the semantics the game code expects from a game engine's math library.
/// Angles are in degrees unless a name says otherwise.
namespace engine::math {

constexpr float Pi = 3.14159265358979323846f;
constexpr float Deg2Rad = Pi / 180.0f;
constexpr float Rad2Deg = 180.0f / Pi;

/// Nearest integer, halves to even (0.5 -> 0, 1.5 -> 2, -2.5 -> -2). NaN gives 0; values beyond
/// the int range saturate.
[[nodiscard]] int RoundToInt(float value);
[[nodiscard]] int RoundToInt(double value);
/// Nearest whole number as float, halves to even.
[[nodiscard]] float Round(float value);

[[nodiscard]] float Clamp(float value, float min, float max);
[[nodiscard]] int Clamp(int value, int min, int max);
[[nodiscard]] float Clamp01(float value);

/// a + (b - a) * t with t clamped to [0, 1].
[[nodiscard]] float Lerp(float a, float b, float t);
[[nodiscard]] Vec2 Lerp(Vec2 a, Vec2 b, float t);
/// Where value lies between a and b, clamped to [0, 1]; 0 when a == b.
[[nodiscard]] float InverseLerp(float a, float b, float value);

/// Steps current towards target by at most maxDelta, never overshooting.
[[nodiscard]] float MoveTowards(float current, float target, float maxDelta);
[[nodiscard]] Vec2 MoveTowards(Vec2 current, Vec2 target, float maxDistanceDelta);

/// Critically damped smoothing of current toward target: reaches it in about smoothTime seconds,
/// never faster than maxSpeed and never past it. velocity carries over between calls.
[[nodiscard]] Vec2 SmoothDamp(Vec2 current, Vec2 target, Vec2& velocity, float smoothTime, float maxSpeed, float dt);

/// Hermite ease between from and to: t clamped, then 3t^2 - 2t^3.
[[nodiscard]] float SmoothStep(float from, float to, float t);
/// t wrapped into [0, length).
[[nodiscard]] float Repeat(float t, float length);
/// t bounced between 0 and length.
[[nodiscard]] float PingPong(float t, float length);

[[nodiscard]] float Atan2Degrees(float y, float x);
/// Shortest signed difference from current to target, in (-180, 180].
[[nodiscard]] float DeltaAngle(float current, float target);

/// Equal within a relative 1e-6 (or a few denormals near zero).
[[nodiscard]] bool Approximately(float a, float b);

/// 2D gradient noise in [0, 1], 0.5 on every integer lattice point; one fixed permutation table,
/// so the same input gives the same value everywhere.
[[nodiscard]] float PerlinNoise(float x, float y);

}  // namespace engine::math
