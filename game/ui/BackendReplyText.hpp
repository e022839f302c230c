#pragma once

#include <string>
#include <string_view>

namespace game {

/// What a code-built window shows when a backend call failed.
class BackendReplyText {
public:
    /// Reply bodies this long or longer are not shown.
    static constexpr std::size_t ShortBodyLimit = 90;
    static constexpr std::string_view NoConnectionText = "No connection. Please try again.";

    /// No answer (status 0): the no-connection text. A short plain-text body: that body trimmed of
    /// white space and then of surrounding double quotes. Anything else (empty, long, JSON or
    /// markup): the window's fallback.
    [[nodiscard]] static std::string ErrorText(long status, std::string_view body, std::string_view fallback);
};

}  // namespace game
