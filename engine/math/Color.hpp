#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct Color32;

/// Linear RGBA colour with float channels, nominally in [0, 1].
struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;

    /// Parses "#rrggbb" or "#rrggbbaa" (either case); anything else gives nothing.
    [[nodiscard]] static std::optional<Color> FromHex(std::string_view text);
    /// "#RRGGBBAA", or "#RRGGBB" without alpha; channels clamped and rounded to bytes.
    [[nodiscard]] std::string ToHex(bool hasAlpha = true) const;
    /// Channel-wise a + (b - a) * t with t clamped to [0, 1].
    [[nodiscard]] static Color Lerp(Color from, Color to, float t);
    [[nodiscard]] Color WithAlpha(float alpha) const { return {r, g, b, alpha}; }

    constexpr Color operator*(Color other) const { return {r * other.r, g * other.g, b * other.b, a * other.a}; }
    constexpr Color operator*(float factor) const { return {r * factor, g * factor, b * factor, a * factor}; }
    constexpr bool operator==(const Color&) const = default;

    static const Color White;
    static const Color Black;
    static const Color Clear;
    static const Color Red;
    static const Color Green;
    static const Color Blue;
    static const Color Yellow;
    static const Color Cyan;
    static const Color Magenta;
    static const Color Gray;
};

inline constexpr Color Color::White{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::Black{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::Clear{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Color Color::Red{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Color::Green{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color Color::Blue{0.0f, 0.0f, 1.0f, 1.0f};
// The engine's yellow is slightly warm: (255, 235, 4) as bytes.
inline constexpr Color Color::Yellow{1.0f, 0.92156863f, 0.015686275f, 1.0f};
inline constexpr Color Color::Cyan{0.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Color::Magenta{1.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color Color::Gray{0.5f, 0.5f, 0.5f, 1.0f};

/// RGBA colour with one byte a channel, as sprites and pixel tables store it.
struct Color32 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;

    /// Each channel clamped to [0, 1], times 255, rounded halves to even.
    [[nodiscard]] static Color32 FromColor(Color color);
    /// Each channel divided by 255.
    [[nodiscard]] Color ToColor() const;
    constexpr bool operator==(const Color32&) const = default;
};

}  // namespace engine
