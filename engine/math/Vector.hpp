#pragma once

#include <cmath>

namespace engine {

/// 2D vector in world units (float, as the game computes in single precision).
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2 operator+(Vec2 other) const { return {x + other.x, y + other.y}; }
    constexpr Vec2 operator-(Vec2 other) const { return {x - other.x, y - other.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float factor) const { return {x * factor, y * factor}; }
    constexpr Vec2 operator/(float divisor) const { return {x / divisor, y / divisor}; }
    constexpr Vec2& operator+=(Vec2 other) { x += other.x; y += other.y; return *this; }
    constexpr Vec2& operator-=(Vec2 other) { x -= other.x; y -= other.y; return *this; }
    constexpr Vec2& operator*=(float factor) { x *= factor; y *= factor; return *this; }
    constexpr bool operator==(const Vec2&) const = default;

    [[nodiscard]] float Length() const { return std::sqrt(x * x + y * y); }
    [[nodiscard]] constexpr float SqrLength() const { return x * x + y * y; }
    /// Unit vector, or zero when the length is at most 1e-5.
    [[nodiscard]] Vec2 Normalized() const {
        const float length = Length();
        return length > 1e-5f ? Vec2{x / length, y / length} : Vec2{};
    }
    [[nodiscard]] static float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
    [[nodiscard]] static constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
};

constexpr Vec2 operator*(float factor, Vec2 vector) { return vector * factor; }

/// 3D vector; positions keep z although the game is 2D.
struct Vec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float xValue, float yValue, float zValue = 0.0f) : x(xValue), y(yValue), z(zValue) {}
    constexpr Vec3(Vec2 planar) : x(planar.x), y(planar.y) {}  // NOLINT: implicit like the 2D game expects

    constexpr Vec3 operator+(Vec3 other) const { return {x + other.x, y + other.y, z + other.z}; }
    constexpr Vec3 operator-(Vec3 other) const { return {x - other.x, y - other.y, z - other.z}; }
    constexpr Vec3 operator*(float factor) const { return {x * factor, y * factor, z * factor}; }
    constexpr bool operator==(const Vec3&) const = default;
    [[nodiscard]] constexpr Vec2 XY() const { return {x, y}; }
};

}  // namespace engine
