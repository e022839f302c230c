#pragma once

#include <string>
#include <string_view>

/// Culture-independent case mapping, one code point to one code point (simple case mapping),
/// covering ASCII, Latin-1 Supplement, Latin Extended-A, Greek and Cyrillic; every other code
/// point is left unchanged. As .NET's invariant casing does, dotless i (U+0131) and dotted
/// capital I (U+0130) keep their case, and characters whose upper case is two letters (such
/// as U+00DF sharp s) stay as they are. Malformed UTF-8 comes back as U+FFFD.
namespace engine::strings {

[[nodiscard]] char32_t ToLowerInvariant(char32_t codePoint);
[[nodiscard]] char32_t ToUpperInvariant(char32_t codePoint);
[[nodiscard]] std::string ToLowerInvariant(std::string_view text);
[[nodiscard]] std::string ToUpperInvariant(std::string_view text);
/// A key under which texts that differ only in case are equal: each code point mapped to upper
/// case and back to lower, so that variants such as final sigma, micro sign and long s meet
/// their letter.
[[nodiscard]] std::string FoldCase(std::string_view text);

}  // namespace engine::strings
