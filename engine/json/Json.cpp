#include "engine/json/Json.hpp"

#include <algorithm>
#include <cctype>

namespace engine::json {
namespace {

// The DOM builder of the library with its error hook replaced: it keeps the parser's message
// instead of throwing.
class CapturingParser : public nlohmann::detail::json_sax_dom_parser<Value> {
public:
    explicit CapturingParser(Value& root) : json_sax_dom_parser(root, false) {}

    template <class Exception>
    bool parse_error(std::size_t /*position*/, const std::string& /*token*/, const Exception& ex) {
        message = ex.what();
        return false;
    }

    std::string message;
};

bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

}  // namespace

ParsedText Parse(std::string_view text) {
    ParsedText parsed;
    if (IsBlank(text)) return parsed;
    CapturingParser parser(parsed.value);
    if (!Value::sax_parse(text, &parser) || !parser.message.empty()) {
        parsed.value = nullptr;
        parsed.error = parser.message.empty() ? "unreadable JSON" : parser.message;
    }
    return parsed;
}

std::string Dump(const Value& value) { return value.dump(-1, ' ', false, Value::error_handler_t::replace); }

}  // namespace engine::json
