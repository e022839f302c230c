#pragma once

#include <string>

namespace engine {

/// The C#-style numeric formats the game prints, invariant culture ('.' decimal point, ','
/// group separator), each a named function. All of them round halves away from zero.
///
/// Like .NET's custom formats, a double is first taken to 15 significant decimal digits and a
/// float to 7, and only that decimal is rounded; so 2.675f or 0.35 round as written (up), not as
/// their binary values (just below). A value that rounds to zero never prints a minus sign
/// (-0.4 gives "0", not "-0"). NaN and infinities print "NaN", "Infinity", "-Infinity".
class Format {
public:
    /// "{0:0}": whole number ("3" for 2.5, "-3" for -2.5).
    [[nodiscard]] static std::string Whole(double value);
    [[nodiscard]] static std::string Whole(float value);
    [[nodiscard]] static std::string Whole(int value);

    /// "{0:0.#}": at most one decimal, a trailing zero dropped ("1.5", "2", "-0.3").
    [[nodiscard]] static std::string UpToOneDecimal(double value);
    [[nodiscard]] static std::string UpToOneDecimal(float value);

    /// "{0:0.0}": exactly one decimal ("2.0", "-0.3").
    [[nodiscard]] static std::string OneDecimal(double value);
    [[nodiscard]] static std::string OneDecimal(float value);

    /// "{0:00}": whole number with at least two digits ("05", "-05", "123").
    [[nodiscard]] static std::string TwoDigits(double value);
    [[nodiscard]] static std::string TwoDigits(float value);
    [[nodiscard]] static std::string TwoDigits(int value);

    /// "{0:+0;-0;0}": whole number with its sign always shown ("+3", "-3"); a value that is zero
    /// after rounding uses the zero section and prints "0" (so -0.4 and 0.4 both give "0").
    [[nodiscard]] static std::string Signed(double value);
    [[nodiscard]] static std::string Signed(float value);
    [[nodiscard]] static std::string Signed(int value);

    /// "{0:HH:mm:ss}" and "{0:HH:mm}": a time of day on the 24-hour clock ("07:05:09", "23:59").
    [[nodiscard]] static std::string TimeOfDay(int hours, int minutes, int seconds);
    [[nodiscard]] static std::string HoursMinutes(int hours, int minutes);

    /// "N0": whole number with ',' between groups of three digits ("1,235", "-1,000").
    [[nodiscard]] static std::string Grouped(double value);
    [[nodiscard]] static std::string Grouped(float value);
    [[nodiscard]] static std::string Grouped(int value);
};

}  // namespace engine
