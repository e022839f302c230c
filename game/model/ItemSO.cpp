/*
 * Supplies the base item's texts and formats parameter values as short decimals. FormatValue
 * passes the number to ShortestDecimal, which takes the digits and exponent from std::to_chars and
 * lays them out again.
 */
#include "game/model/ItemSO.hpp"

#include "engine/strings/WhiteSpace.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace game {

namespace {

// Digits and exponent of the shortest round-trip form, laid out like .NET's float ToString():
// plain notation for exponents -4..14, else d.dddE+XX.
std::string ShortestDecimal(float value) {
    // NaN and infinity have no digits or exponent to parse, so they leave before the conversion.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // A float's shortest form needs at most nine digits, so with sign, point and exponent it fits
    // well within 32 characters.
    std::array<char, 32> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::scientific);
    const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    const std::size_t exponentAt = text.find('e');
    const bool isNegative = text.front() == '-';
    std::string digits;
    for (char character : text.substr(0, exponentAt)) {
        if (character >= '0' && character <= '9') digits.push_back(character);
    }
    int exponent = 0;
    const std::string_view exponentText = text.substr(exponentAt + 1);
    // std::from_chars rejects a leading plus sign, so it is stepped over; a minus sign is
    // accepted.
    std::from_chars(exponentText.data() + (exponentText.front() == '+' ? 1 : 0),
                    exponentText.data() + exponentText.size(), exponent);
    std::string out = isNegative ? "-" : "";
    if (exponent >= -4 && exponent < 15) {
        if (exponent < 0) {
            // 0.05 arrives as digits 5 and exponent -2, giving one zero after the point.
            out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        } else if (static_cast<std::size_t>(exponent) + 1 >= digits.size()) {
            // 1200 arrives as digits 12 and exponent 3, so two zeros are appended. Zero itself
            // takes this branch and gives 0.
            out += digits + std::string(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
        } else {
            // 12.5 arrives as digits 125 and exponent 1, so the point goes after two digits.
            const auto pointAt = static_cast<std::size_t>(exponent) + 1;
            out += digits.substr(0, pointAt) + "." + digits.substr(pointAt);
        }
        return out;
    }
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    const int magnitude = std::abs(exponent);
    out += exponent < 0 ? "E-" : "E+";
    // Pads the exponent to two digits, as in 1E-05.
    if (magnitude < 10) out += "0";
    out += std::to_string(magnitude);
    return out;
}

}  // namespace

std::string ItemParameterSO::FormatValue(float value) const { return ShortestDecimal(value); }

std::string ItemSO::GetDescription() const { return Description; }

std::string ItemSO::DisplayName() const {
    if (engine::strings::IsNullOrWhiteSpace(Name)) return assetName;
    return engine::strings::Trim(Name);
}

}  // namespace game
