/*
 * Converts colours between float channels, bytes and hex text, with the byte form as the meeting
 * point: parsing fills a Color32 and then widens it, while printing narrows to a Color32 and then
 * formats it. A byte survives the trip to float and back, but a float channel is reduced to one of
 * 256 steps.
 */
#include "engine/math/Color.hpp"

#include "engine/math/MathUtil.hpp"

#include <fmt/format.h>

namespace engine {

namespace {

std::optional<int> HexDigit(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    return std::nullopt;
}

// Reads two characters unchecked, so pair must hold at least two; "fF" gives 15 * 16 + 15 = 255.
std::optional<std::uint8_t> HexByte(std::string_view pair) {
    const auto high = HexDigit(pair[0]);
    const auto low = HexDigit(pair[1]);
    if (!high || !low) return std::nullopt;
    return static_cast<std::uint8_t>(*high * 16 + *low);
}

// Clamping first keeps the product within 0..255, so the cast can't wrap. NaN passes through the
// clamp and becomes 0 in RoundToInt.
std::uint8_t ToByte(float channel) {
    return static_cast<std::uint8_t>(math::RoundToInt(math::Clamp01(channel) * 255.0f));
}

}  // namespace

std::optional<Color> Color::FromHex(std::string_view text) {
    if (text.size() != 7 && text.size() != 9) return std::nullopt;
    if (text[0] != '#') return std::nullopt;
    // Alpha starts at 255, so the form without alpha digits comes out opaque.
    Color32 bytes;
    std::uint8_t* channels[] = {&bytes.r, &bytes.g, &bytes.b, &bytes.a};
    const std::size_t count = (text.size() - 1) / 2;
    for (std::size_t index = 0; index < count; ++index) {
        const auto value = HexByte(text.substr(1 + index * 2, 2));
        if (!value) return std::nullopt;
        *channels[index] = *value;
    }
    return bytes.ToColor();
}

std::string Color::ToHex(bool hasAlpha) const {
    const Color32 bytes = Color32::FromColor(*this);
    if (!hasAlpha) return fmt::format("#{:02X}{:02X}{:02X}", bytes.r, bytes.g, bytes.b);
    return fmt::format("#{:02X}{:02X}{:02X}{:02X}", bytes.r, bytes.g, bytes.b, bytes.a);
}

Color Color::Lerp(Color from, Color to, float t) {
    return {math::Lerp(from.r, to.r, t), math::Lerp(from.g, to.g, t), math::Lerp(from.b, to.b, t),
            math::Lerp(from.a, to.a, t)};
}

Color32 Color32::FromColor(Color color) {
    return {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
}

Color Color32::ToColor() const {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

}  // namespace engine
