#pragma once

#include <cstddef>
#include <string>
#include <string_view>

/// UTF-8 text as the game keeps it in memory, measured and cut in UTF-16 code units where the
/// game counts lengths that way. Malformed input never throws: each maximal ill-formed subpart
/// (Unicode's recommended practice) reads as one U+FFFD, which is one UTF-16 unit.
namespace engine::strings {

constexpr char32_t ReplacementCharacter = U'\uFFFD';

/// Code points of the text, malformed parts as U+FFFD.
[[nodiscard]] std::u32string DecodeUtf8(std::string_view text);
/// True when the text is well-formed UTF-8: no overlong forms, no encoded surrogates, nothing
/// above U+10FFFF, no stray or missing continuation bytes.
[[nodiscard]] bool IsValidUtf8(std::string_view text);
/// UTF-8 of the code points; surrogates and values above U+10FFFF become U+FFFD.
[[nodiscard]] std::string EncodeUtf8(std::u32string_view codePoints);
/// Appends one code point (with the same replacement as EncodeUtf8).
void AppendUtf8(std::string& text, char32_t codePoint);

/// Length in UTF-16 code units: 2 for a code point above U+FFFF, else 1.
[[nodiscard]] std::size_t Utf16Length(std::string_view text);
/// The code points lying wholly inside UTF-16 units [start, start + length); a surrogate pair
/// cut by either end is left out. Malformed parts come back as U+FFFD.
[[nodiscard]] std::string Utf16Substring(std::string_view text, std::size_t start, std::size_t length);
/// The longest prefix of whole code points that fits in maxUnits UTF-16 units.
[[nodiscard]] std::string TruncateUtf16(std::string_view text, std::size_t maxUnits);

}  // namespace engine::strings
