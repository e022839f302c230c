#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace backend {

/// How a request's body is delimited, decided from its head alone, or why it is refused.
struct BodyFraming {
    enum class Kind { None, Length, Chunked, Refused };
    Kind kind = Kind::None;
    std::size_t length = 0;  // Kind::Length
    int status = 0;          // Kind::Refused: the answer
    std::string reason;
};

/// The request line and header fields of one HTTP/1.x request, as received.
struct RequestHead {
    using Fields = std::vector<std::pair<std::string, std::string>>;

    std::string method;
    std::string target;
    std::string version;
    Fields fields;

    /// Reads a head that ends with its blank line; nothing when it is not well formed.
    static std::optional<RequestHead> Parse(std::string_view text);

    /// The value of every field of that name (case-insensitive), in order.
    [[nodiscard]] std::vector<std::string_view> Values(std::string_view name) const;
    /// The body's framing: one consistent length, "chunked" alone, or nothing. Conflicting or
    /// unreadable lengths, other transfer codings, compressed bodies and lengths over `maxBody`
    /// are refused.
    [[nodiscard]] BodyFraming Framing(std::size_t maxBody) const;
    /// True when the client asked to close the connection after this request.
    [[nodiscard]] bool WantsClose() const;
    /// True when the client waits for "100 Continue" before it sends the body.
    [[nodiscard]] bool ExpectsContinue() const;
    /// The head as the router reads it: the body framed by one Content-Length of `bodyLength`,
    /// without transfer coding or expectation.
    [[nodiscard]] std::string WithLength(std::size_t bodyLength) const;
};

/// The end of the head (just past its blank line) in what has arrived, or nothing yet.
[[nodiscard]] std::optional<std::size_t> FindHeadEnd(std::string_view received);

/// The path of a request target without its query, for the access log.
[[nodiscard]] std::string_view TargetPath(std::string_view target);

}  // namespace backend
