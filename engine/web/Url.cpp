/*
 * Builds query strings: WithQuery passes every name and value through Escape but copies the url
 * itself unchanged.
 */
#include "engine/web/Url.hpp"

#include <fmt/format.h>

namespace engine::web {

std::string Escape(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text) {
        // Unsigned, so bytes above 127 give two hex digits: "é" in UTF-8 becomes "%C3%A9".
        auto byte = static_cast<unsigned char>(c);
        bool isUnreserved = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
        if (isUnreserved) {
            escaped += c;
        } else {
            escaped += fmt::format("%{:02X}", byte);
        }
    }
    return escaped;
}

std::string WithQuery(std::string_view url, const std::vector<std::pair<std::string, std::string>>& query) {
    std::string result(url);
    // Only the first pair gets "?": (q, "x y") and (n, "1") append "?q=x%20y&n=1".
    char separator = '?';
    for (const auto& [name, value] : query) {
        result += separator;
        result += Escape(name);
        result += '=';
        result += Escape(value);
        separator = '&';
    }
    return result;
}

}  // namespace engine::web
