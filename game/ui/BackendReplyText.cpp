/*
 * Picks the text to show for a failed call, testing in turn for no answer, an unsuitable body and
 * a body of nothing but quotes.
 */
#include "game/ui/BackendReplyText.hpp"

#include "engine/strings/Utf8.hpp"
#include "engine/strings/WhiteSpace.hpp"

namespace game {

std::string BackendReplyText::ErrorText(long status, std::string_view body, std::string_view fallback) {
    if (status == 0) return std::string(NoConnectionText);
    const std::string trimmed = engine::strings::Trim(body);
    const bool isMarkup = !trimmed.empty() && (trimmed.front() == '{' || trimmed.front() == '<');
    // The length is that of the untrimmed body in UTF-16 units, so surrounding white space counts
    // towards the limit.
    if (trimmed.empty() || engine::strings::Utf16Length(body) >= ShortBodyLimit || isMarkup) {
        return std::string(fallback);
    }
    const auto first = trimmed.find_first_not_of('"');
    if (first == std::string::npos) return std::string(fallback);
    return trimmed.substr(first, trimmed.find_last_not_of('"') - first + 1);
}

}  // namespace game
