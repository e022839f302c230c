/*
 * Reads the head of an HTTP/1.x request and decides from it how the body is delimited. FindHeadEnd
 * tells where the head stops in the bytes received, Parse turns that text into a RequestHead, and
 * the head's methods then look fields up through Values. Parsing is strict: a malformed head gives
 * nothing, and Framing refuses a body whose length is ambiguous. WithLength writes the head back
 * out for a body whose size is known.
 */
#include "backend/RequestHead.hpp"

#include <algorithm>
#include <cctype>

namespace backend {
namespace {

bool IsSameName(std::string_view left, std::string_view right) {
    // Comparing sizes first keeps std::equal from reading past the end of right, and std::tolower
    // is undefined for negative values, hence the casts.
    return left.size() == right.size() && std::equal(left.begin(), left.end(), right.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    // Text of blanks alone must stop here, since substr throws when its start is npos.
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool IsToken(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return c > 32 && c < 127 &&
               std::string_view("()<>@,;:\\\"/[]?={}").find(static_cast<char>(c)) == std::string_view::npos;
    });
}

// The next line without its CR LF (or LF); advances `rest` past it.
std::string_view NextLine(std::string_view& rest) {
    const auto newline = rest.find('\n');
    std::string_view line = rest.substr(0, newline);
    rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

std::optional<std::size_t> ReadLength(std::string_view text) {
    // Eighteen digits stay below 10^18, which a 64-bit size_t holds without overflow; a sign,
    // blank or comma makes the text unreadable.
    constexpr std::size_t MaxDigits = 18;
    if (text.empty() || text.size() > MaxDigits || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    std::size_t length = 0;
    for (char digit : text) length = length * 10 + static_cast<std::size_t>(digit - '0');
    return length;
}

BodyFraming Refuse(int status, std::string reason) {
    return {.kind = BodyFraming::Kind::Refused, .length = 0, .status = status, .reason = std::move(reason)};
}

bool IsFramingField(std::string_view name) {
    return IsSameName(name, "Content-Length") || IsSameName(name, "Transfer-Encoding") || IsSameName(name, "Expect");
}

}  // namespace

std::optional<RequestHead> RequestHead::Parse(std::string_view text) {
    RequestHead head;
    std::string_view rest = text;
    while (!rest.empty() && (rest.front() == '\r' || rest.front() == '\n')) rest.remove_prefix(1);
    std::string_view line = NextLine(rest);
    const auto firstSpace = line.find(' ');
    const auto lastSpace = line.rfind(' ');
    // Equal positions mean a single space, as in "GET /", which lacks a version.
    if (firstSpace == std::string_view::npos || lastSpace == firstSpace) return std::nullopt;
    head.method = line.substr(0, firstSpace);
    // Takes everything between the first and last space, so a target with a space in it is kept
    // whole here and refused by the check that follows.
    head.target = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    head.version = line.substr(lastSpace + 1);
    if (!IsToken(head.method) || head.target.empty() || head.target.find(' ') != std::string::npos ||
        (head.version != "HTTP/1.1" && head.version != "HTTP/1.0")) {
        return std::nullopt;
    }
    while (true) {
        if (rest.empty()) return std::nullopt;  // no blank line
        line = NextLine(rest);
        if (line.empty()) break;
        const auto colon = line.find(':');
        // Folded lines (starting with a blank) and names with blanks are refused, as the standard asks.
        if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) return std::nullopt;
        head.fields.emplace_back(line.substr(0, colon), Trim(line.substr(colon + 1)));
    }
    return head;
}

// The views point into fields, so they hold only while this head lives and its fields stay
// unchanged.
std::vector<std::string_view> RequestHead::Values(std::string_view name) const {
    std::vector<std::string_view> values;
    for (const auto& [fieldName, value] : fields) {
        if (IsSameName(fieldName, name)) values.emplace_back(value);
    }
    return values;
}

BodyFraming RequestHead::Framing(std::size_t maxBody) const {
    for (std::string_view coding : Values("Content-Encoding")) {
        if (!IsSameName(coding, "identity")) return Refuse(415, "Compressed bodies are not accepted.");
    }
    const auto lengths = Values("Content-Length");
    const auto codings = Values("Transfer-Encoding");
    if (!codings.empty()) {
        // A chunked body marks its own end, so a length beside it would give two answers to where
        // the body stops.
        if (!lengths.empty()) return Refuse(400, "Conflicting body lengths.");
        if (codings.size() != 1 || !IsSameName(codings.front(), "chunked")) {
            return Refuse(400, "Unsupported transfer encoding.");
        }
        return {.kind = BodyFraming::Kind::Chunked, .length = 0, .status = 0, .reason = {}};
    }
    if (lengths.empty()) return {};
    std::optional<std::size_t> length;
    for (std::string_view text : lengths) {
        auto read = ReadLength(text);
        if (!read) return Refuse(400, "Invalid body length.");
        // Repeated fields pass if they agree: 5 and 5 give 5, 5 and 6 are refused, and a single
        // field of "5, 5" already fails in ReadLength.
        if (length && *length != *read) return Refuse(400, "Conflicting body lengths.");
        length = read;
    }
    if (*length > maxBody) return Refuse(400, "Request body too large.");
    return {.kind = BodyFraming::Kind::Length, .length = *length, .status = 0, .reason = {}};
}

// The first value that reads close or keep-alive decides; without one, HTTP/1.0 closes and
// HTTP/1.1 stays open.
bool RequestHead::WantsClose() const {
    for (std::string_view value : Values("Connection")) {
        if (IsSameName(value, "close")) return true;
        if (IsSameName(value, "keep-alive")) return false;
    }
    return version == "HTTP/1.0";
}

bool RequestHead::ExpectsContinue() const {
    const auto values = Values("Expect");
    return std::any_of(values.begin(), values.end(),
                       [](std::string_view value) { return IsSameName(value, "100-continue"); });
}

// Dropping the old framing fields keeps the new length the only one; a bodyLength of 0 is written
// out too.
std::string RequestHead::WithLength(std::size_t bodyLength) const {
    std::string text = method + " " + target + " " + version + "\r\n";
    for (const auto& [name, value] : fields) {
        if (!IsFramingField(name)) text += name + ": " + value + "\r\n";
    }
    text += "Content-Length: " + std::to_string(bodyLength) + "\r\n\r\n";
    return text;
}

// Skips leading line breaks as Parse does, else they could pass for the blank line. In "GET /
// HTTP/1.1\r\n\r\n" the first newline is at 15, the carriage return at 16 is stepped over, the
// newline at 17 matches, and the result is 18.
std::optional<std::size_t> FindHeadEnd(std::string_view received) {
    std::size_t start = 0;
    while (start < received.size() && (received[start] == '\r' || received[start] == '\n')) ++start;
    for (std::size_t newline = received.find('\n', start); newline != std::string_view::npos;
         newline = received.find('\n', newline + 1)) {
        std::size_t next = newline + 1;
        if (next < received.size() && received[next] == '\r') ++next;
        if (next < received.size() && received[next] == '\n') return next + 1;
    }
    return std::nullopt;
}

std::string_view TargetPath(std::string_view target) { return target.substr(0, target.find('?')); }

}  // namespace backend
