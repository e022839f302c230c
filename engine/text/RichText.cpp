/*
 * Turns tagged UTF-8 text into a flat list of characters, each carrying its full style. The parser
 * walks the source once, switching between tags, which change its style state, and literal runs,
 * which are decoded and stamped with the state of that moment. Colours and sizes are stacks while
 * bold and underline are counters, so different kinds of tags may overlap freely. A tag that fails
 * changes no state and is emitted as text.
 */
#include "engine/text/RichText.hpp"

#include "engine/strings/Utf8.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

namespace engine::text {
namespace {

// Counts the characters between the brackets and is inclusive; a longer candidate is treated as
// plain text.
constexpr std::size_t MaxTagLength = 64;
constexpr int MaxSize = 256;
// Has to stay lower case, as it is searched for in lowered text.
constexpr std::string_view NoParseClose = "</noparse>";

std::string Lower(std::string_view text) {
    std::string lower(text);
    // The unsigned char parameter matters: std::tolower is undefined for the negative values UTF-8
    // bytes can have as char. The length does not change, so offsets found in the lowered copy fit
    // the source.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

std::string_view Unquoted(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return value.substr(1, value.size() - 2);
    return value;
}

std::optional<Color> ParseColorValue(std::string_view value) {
    value = Unquoted(value);
    if (value.starts_with('#')) {
        // Lengths include the '#': six digits, or eight with alpha.
        if (value.size() != 7 && value.size() != 9) return std::nullopt;
        return Color::FromHex(value);
    }
    Color named;
    if (NamedColor(Lower(value), named)) return named;
    return std::nullopt;
}

std::optional<int> ParseSizeValue(std::string_view value) {
    value = Unquoted(value);
    int size = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), size);
    // The whole value has to be a number from 1 to MaxSize: "16" passes, while "16px", "0", "-4",
    // "257" and an overflowing number fail.
    if (error != std::errc() || end != value.data() + value.size() || size <= 0 || size > MaxSize) return std::nullopt;
    return size;
}

class Parser {
public:
    Parser(std::string_view text, const TextStyle& base) : source(text), baseStyle(base) {}

    std::vector<StyledChar> Run() {
        std::size_t position = 0;
        while (position < source.size()) {
            if (isNoParse) {
                position = ReadNoParse(position);
            } else if (source[position] == '<' && TryTag(position)) {
                continue;
            } else {
                // Searching from position + 1 guarantees progress when the current character is a
                // '<' that opened no valid tag. In "a<x>b" the runs are "a" and "<x>b".
                const std::size_t next = NextLiteralStop(position + 1);
                Emit(source.substr(position, next - position));
                position = next;
            }
        }
        return out;
    }

private:
    std::size_t NextLiteralStop(std::size_t from) const {
        const std::size_t next = source.find('<', from);
        return next == std::string_view::npos ? source.size() : next;
    }

    // Tags in here stay literal up to the closing tag, matched in any case; without one, the rest
    // of the text is literal.
    std::size_t ReadNoParse(std::size_t position) {
        const std::string rest = Lower(source.substr(position));
        const std::size_t close = rest.find(NoParseClose);
        const std::size_t end = close == std::string::npos ? source.size() : position + close;
        Emit(source.substr(position, end - position));
        isNoParse = false;
        return close == std::string::npos ? end : end + NoParseClose.size();
    }

    // On success consumes the tag (advancing `position`); on failure leaves it for the literal path.
    bool TryTag(std::size_t& position) {
        const std::size_t close = source.find('>', position + 1);
        if (close == std::string_view::npos || close - position - 1 > MaxTagLength) return false;
        const std::string_view body = source.substr(position + 1, close - position - 1);
        // Rejecting an inner '<' lets a later tag start fresh: in "<<b>x" the first '<' is literal
        // and "<b>" still works.
        if (body.find('<') != std::string_view::npos || !Apply(body)) return false;
        position = close + 1;
        return true;
    }

    bool Apply(std::string_view body) {
        const std::string lower = Lower(body);
        if (lower == "b") return Push(boldDepth);
        if (lower == "/b") return Pop(boldDepth);
        if (lower == "u") return Push(underlineDepth);
        if (lower == "/u") return Pop(underlineDepth);
        if (lower == "noparse") {
            isNoParse = true;
            return true;
        }
        if (lower == "/color") return PopStack(colors);
        if (lower == "/size") return PopStack(sizes);
        if (lower.starts_with("color=")) {
            // Values are cut from the original body; the lowered copy serves to recognise the tag
            // name.
            const auto color = ParseColorValue(body.substr(6));
            if (color) colors.push_back(*color);
            return color.has_value();
        }
        if (lower.starts_with("size=")) {
            const auto size = ParseSizeValue(body.substr(5));
            if (size) sizes.push_back(*size);
            return size.has_value();
        }
        return false;
    }

    static bool Push(int& depth) {
        ++depth;
        return true;
    }
    static bool Pop(int& depth) {
        // False sends an unmatched closing tag to the literal path.
        if (depth == 0) return false;
        --depth;
        return true;
    }
    template <class T>
    static bool PopStack(std::vector<T>& stack) {
        if (stack.empty()) return false;
        stack.pop_back();
        return true;
    }

    // One style serves the whole run, since a tag can change it only between runs. Innermost
    // colour and size win; tags can add bold or underline to the base style but not remove them.
    // Runs are cut at ASCII characters, so no multi-byte sequence is split.
    void Emit(std::string_view text) {
        TextStyle style = baseStyle;
        if (!colors.empty()) style.color = colors.back();
        if (!sizes.empty()) style.size = sizes.back();
        style.isBold = baseStyle.isBold || boldDepth > 0;
        style.isUnderline = baseStyle.isUnderline || underlineDepth > 0;
        for (char32_t codePoint : strings::DecodeUtf8(text)) out.push_back({codePoint, style});
    }

    std::string_view source;
    TextStyle baseStyle;
    std::vector<StyledChar> out;
    std::vector<Color> colors;
    std::vector<int> sizes;
    int boldDepth = 0;
    int underlineDepth = 0;
    bool isNoParse = false;
};

}  // namespace

std::vector<StyledChar> ParseRichText(std::string_view utf8, const TextStyle& base) { return Parser(utf8, base).Run(); }

std::vector<StyledChar> PlainText(std::string_view utf8, const TextStyle& base) {
    std::vector<StyledChar> out;
    for (char32_t codePoint : strings::DecodeUtf8(utf8)) out.push_back({codePoint, base});
    return out;
}

std::string EscapeRichText(std::string_view text) {
    std::string escaped = "<noparse>";
    for (char c : text) {
        escaped += c;
        // "a<b" becomes "<noparse>a<</noparse><noparse>b</noparse>". The '<' is separated from
        // whatever follows it, so the two cannot form a tag.
        if (c == '<') escaped += "</noparse><noparse>";
    }
    escaped += "</noparse>";
    return escaped;
}

// Expects a lower-case name, and leaves `color` untouched when it returns false.
bool NamedColor(std::string_view name, Color& color) {
    struct Named {
        std::string_view name;
        Color color;
    };
    static constexpr Named Table[] = {
        {"red", Color::Red},
        {"green", Color::Green},
        {"blue", Color::Blue},
        {"yellow", Color::Yellow},
        {"white", Color::White},
        {"black", Color::Black},
        {"orange", {1.0f, 0.5019608f, 0.0f, 1.0f}},
        {"grey", Color::Gray},
        {"gray", Color::Gray},
        {"purple", {0.627451f, 0.1254902f, 0.9411765f, 1.0f}},
        {"cyan", Color::Cyan},
        {"magenta", Color::Magenta},
        {"lightblue", {0.6784314f, 0.8470588f, 0.9019608f, 1.0f}},
        {"brown", {0.6470588f, 0.1647059f, 0.1647059f, 1.0f}},
    };
    for (const Named& entry : Table) {
        if (entry.name == name) {
            color = entry.color;
            return true;
        }
    }
    return false;
}

}  // namespace engine::text
