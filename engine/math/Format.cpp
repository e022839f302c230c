/*
 * Turns numbers into text in stages: a value becomes a sign, a digit string and a power of ten,
 * Render rounds that to the layout's fraction digits, and the integer and fraction parts are then
 * read off place by place. Doubles and floats share one path and differ in how many significant
 * digits they keep; ints need no such cut and enter at Render. Apart from the time functions,
 * which join TwoDigits results, the public functions just pair a layout with a sign style.
 */
#include "engine/math/Format.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

// Formatting works on a decimal digit string, never on binary floats: the value is first written
// with a fixed number of significant digits, then rounded half away from zero on those digits.
namespace engine {

namespace {

constexpr int DoubleSignificantDigits = 15;
constexpr int FloatSignificantDigits = 7;

// magnitude = d0.d1d2... x 10^exponent; no digits means zero.
struct Decimal {
    bool isNegative = false;
    // Kept without trailing zeros between steps, so 1200 is "12" with exponent 3.
    std::string digits;
    int exponent = 0;
};

// minFractionDigits must not exceed maxFractionDigits, because FractionPart strips zeros down to
// the minimum but never pads up to it.
struct Layout {
    int minIntegerDigits = 1;
    int minFractionDigits = 0;
    int maxFractionDigits = 0;
    bool isGrouped = false;
};

enum class SignStyle { NegativeOnly, Always };

void TrimTrailingZeros(Decimal& number) {
    while (!number.digits.empty() && number.digits.back() == '0') number.digits.pop_back();
}

// Needs a finite value, since the text for NaN or infinity has no exponent to parse. With 7
// digits, 1234.5 is written "1.234500e+03" and becomes "12345" with exponent 3.
Decimal FromDouble(double value, int significantDigits) {
    // "d.ddde+XX" with exactly significantDigits digits, correctly rounded from the binary value.
    const std::string text = fmt::format("{:.{}e}", std::fabs(value), significantDigits - 1);
    const auto exponentAt = text.find('e');
    Decimal number;
    number.isNegative = std::signbit(value);
    for (std::size_t index = 0; index < exponentAt; ++index) {
        if (text[index] != '.') number.digits.push_back(text[index]);
    }
    number.exponent = std::atoi(text.c_str() + exponentAt + 1);
    TrimTrailingZeros(number);
    return number;
}

Decimal FromInt(int value) {
    // Widened so that negating the lowest int can't overflow.
    const std::int64_t wide = value;
    Decimal number;
    number.isNegative = wide < 0;
    number.digits = std::to_string(wide < 0 ? -wide : wide);
    // Must be set before trimming, because the digit count gives the power of ten: 1200 has four
    // digits, hence exponent 3.
    number.exponent = static_cast<int>(number.digits.size()) - 1;
    TrimTrailingZeros(number);
    return number;
}

// Rounds to the given number of fraction digits, halves away from zero.
void RoundTo(Decimal& number, int fractionDigits) {
    // Number of leading digits that survive: exponent + 1 before the point, plus the wanted
    // fraction digits. 12.345 has exponent 1, so one fraction digit keeps 3 of them, "123".
    const int keep = number.exponent + 1 + fractionDigits;
    if (keep >= static_cast<int>(number.digits.size())) return;
    // The value is below a tenth of the last kept place, so it rounds to zero: 0.04 as a whole
    // number has exponent -2 and keep -1.
    if (keep < 0) {
        number.digits.clear();
        return;
    }
    // Read before the resize below drops this digit.
    const bool isRoundingUp = number.digits[static_cast<std::size_t>(keep)] >= '5';
    number.digits.resize(static_cast<std::size_t>(keep));
    if (isRoundingUp) {
        int index = keep - 1;
        while (index >= 0 && number.digits[static_cast<std::size_t>(index)] == '9') {
            number.digits[static_cast<std::size_t>(index)] = '0';
            --index;
        }
        if (index >= 0) {
            ++number.digits[static_cast<std::size_t>(index)];
        } else {
            // The carry ran off the front, because all kept digits were 9 or none was kept. 99.5
            // goes from "99" through "00" to "100" with exponent 2; 0.5 goes from "" to "1" with
            // exponent 0.
            number.digits.insert(number.digits.begin(), '1');
            ++number.exponent;
        }
    }
    TrimTrailingZeros(number);
}

// Places outside the stored digits read as '0', which supplies both the trimmed zeros and the
// leading padding, so callers may ask for any power.
char DigitAt(const Decimal& number, int power) {
    const int index = number.exponent - power;
    if (index < 0 || index >= static_cast<int>(number.digits.size())) return '0';
    return number.digits[static_cast<std::size_t>(index)];
}

std::string IntegerPart(const Decimal& number, const Layout& layout) {
    // A value below 1 has a negative exponent but still shows its ones place.
    const int highest = number.digits.empty() ? 0 : std::max(number.exponent, 0);
    const int highestShown = std::max(highest, layout.minIntegerDigits - 1);
    std::string text;
    for (int power = highestShown; power >= 0; --power) {
        text.push_back(DigitAt(number, power));
        // The ones place is excluded so that no comma ends the number; 1234567 gets one after
        // powers 6 and 3, giving "1,234,567".
        if (layout.isGrouped && power > 0 && power % 3 == 0) text.push_back(',');
    }
    return text;
}

// Writes every place up to the maximum, then strips surplus zeros. If nothing is left, the decimal
// point goes too.
std::string FractionPart(const Decimal& number, const Layout& layout) {
    std::string text;
    for (int power = -1; power >= -layout.maxFractionDigits; --power) text.push_back(DigitAt(number, power));
    while (static_cast<int>(text.size()) > layout.minFractionDigits && text.back() == '0') text.pop_back();
    return text.empty() ? text : "." + text;
}

std::string Render(Decimal number, const Layout& layout, SignStyle sign) {
    RoundTo(number, layout.maxFractionDigits);
    const std::string body = IntegerPart(number, layout) + FractionPart(number, layout);
    // Tested after rounding, since only then do the digits tell whether the shown value is zero.
    if (number.digits.empty()) return body;
    if (number.isNegative) return "-" + body;
    return sign == SignStyle::Always ? "+" + body : body;
}

std::string FormatReal(double value, int significantDigits, const Layout& layout,
                       SignStyle sign = SignStyle::NegativeOnly) {
    if (std::isnan(value)) return "NaN";
    // The sign style isn't consulted here, so Signed prints positive infinity without a plus.
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    return Render(FromDouble(value, significantDigits), layout, sign);
}

std::string FormatDouble(double value, const Layout& layout, SignStyle sign = SignStyle::NegativeOnly) {
    return FormatReal(value, DoubleSignificantDigits, layout, sign);
}

// Widening to double is exact, so the cut to 7 digits recovers the short decimal: 0.35f widens to
// about 0.34999999404 and comes back as 0.35.
std::string FormatFloat(float value, const Layout& layout, SignStyle sign = SignStyle::NegativeOnly) {
    return FormatReal(static_cast<double>(value), FloatSignificantDigits, layout, sign);
}

constexpr Layout WholeLayout{};
constexpr Layout UpToOneDecimalLayout{.maxFractionDigits = 1};
constexpr Layout OneDecimalLayout{.minFractionDigits = 1, .maxFractionDigits = 1};
constexpr Layout TwoDigitsLayout{.minIntegerDigits = 2};
constexpr Layout GroupedLayout{.isGrouped = true};

}  // namespace

std::string Format::Whole(double value) { return FormatDouble(value, WholeLayout); }
std::string Format::Whole(float value) { return FormatFloat(value, WholeLayout); }
std::string Format::Whole(int value) { return Render(FromInt(value), WholeLayout, SignStyle::NegativeOnly); }

std::string Format::UpToOneDecimal(double value) { return FormatDouble(value, UpToOneDecimalLayout); }
std::string Format::UpToOneDecimal(float value) { return FormatFloat(value, UpToOneDecimalLayout); }

std::string Format::OneDecimal(double value) { return FormatDouble(value, OneDecimalLayout); }
std::string Format::OneDecimal(float value) { return FormatFloat(value, OneDecimalLayout); }

std::string Format::TwoDigits(double value) { return FormatDouble(value, TwoDigitsLayout); }
std::string Format::TwoDigits(float value) { return FormatFloat(value, TwoDigitsLayout); }
std::string Format::TwoDigits(int value) {
    return Render(FromInt(value), TwoDigitsLayout, SignStyle::NegativeOnly);
}

std::string Format::TimeOfDay(int hours, int minutes, int seconds) {
    return HoursMinutes(hours, minutes) + ":" + TwoDigits(seconds);
}

// Parts are printed as given, without wrapping: 75 minutes stay "75".
std::string Format::HoursMinutes(int hours, int minutes) { return TwoDigits(hours) + ":" + TwoDigits(minutes); }

std::string Format::Signed(double value) { return FormatDouble(value, WholeLayout, SignStyle::Always); }
std::string Format::Signed(float value) { return FormatFloat(value, WholeLayout, SignStyle::Always); }
std::string Format::Signed(int value) { return Render(FromInt(value), WholeLayout, SignStyle::Always); }

std::string Format::Grouped(double value) { return FormatDouble(value, GroupedLayout); }
// Places past the seventh significant digit print as zeros: 123456789.0f gives "123,456,800".
std::string Format::Grouped(float value) { return FormatFloat(value, GroupedLayout); }
std::string Format::Grouped(int value) { return Render(FromInt(value), GroupedLayout, SignStyle::NegativeOnly); }

}  // namespace engine
