#pragma once

/// Code points that text shown to other people (names above all) is checked for: what cannot be
/// seen, what controls the layout and what stacks on a letter. Tables of Unicode 15.0.
namespace engine::strings {

/// Control characters (general category Cc): U+0000..U+001F and U+007F..U+009F.
[[nodiscard]] bool IsControl(char32_t codePoint);
/// Code points that draw nothing yet change how text reads or compares: format characters
/// (category Cf, the bidirectional embeddings, overrides and isolates among them), the
/// default-ignorable code points (zero-width space and joiners, fillers, variation selectors,
/// tags) and the line and paragraph separators.
[[nodiscard]] bool IsInvisible(char32_t codePoint);
/// Marks drawn on the letter before them (categories Mn and Me), which can be stacked.
[[nodiscard]] bool IsCombiningMark(char32_t codePoint);

}  // namespace engine::strings
