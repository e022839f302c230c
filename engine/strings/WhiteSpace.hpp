#pragma once

#include <string>
#include <string_view>

namespace engine::strings {

/// Exactly the white-space set of .NET's char.IsWhiteSpace: TAB..CR, space, U+0085, U+00A0,
/// U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000. Not U+200B nor U+FEFF.
[[nodiscard]] bool IsWhiteSpace(char32_t codePoint);
/// The text without leading and trailing white space of that set (malformed bytes are kept,
/// as they are not white space).
[[nodiscard]] std::string Trim(std::string_view text);
/// True when the text is empty or holds only white space of that set.
[[nodiscard]] bool IsNullOrWhiteSpace(std::string_view text);

}  // namespace engine::strings
