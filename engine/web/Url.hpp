#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::web {

/// Percent-encodes everything but the unreserved characters (letters, digits, "-._~").
[[nodiscard]] std::string Escape(std::string_view text);

/// `url` followed by "?" and the escaped name=value pairs joined by "&" (the url alone when empty).
[[nodiscard]] std::string WithQuery(std::string_view url,
                                    const std::vector<std::pair<std::string, std::string>>& query);

}  // namespace engine::web
