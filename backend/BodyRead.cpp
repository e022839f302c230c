/*
 * Reads request bodies from a connection whose received but unread bytes sit in one shared buffer.
 * ReadChunked alternates between taking a line off that buffer and waiting for the bytes the line
 * announced, and appends them to the body. All waits share one deadline, so a slow sender cannot
 * extend it by sending a little at a time. Bytes beyond the body stay in the buffer for the next
 * reader.
 */
#include "backend/BodyRead.hpp"

#include <optional>
#include <string_view>

namespace backend {
namespace {

using Clock = HttpConnection::Clock;

constexpr std::size_t MaxChunkLineBytes = 1024;
constexpr std::size_t MaxTrailerLines = 32;

// ReceiveBefore only says that it failed; the clock tells whether time ran out or the connection
// ended.
BodyRead ReceiveFailure(Clock::time_point deadline) {
    return Clock::now() >= deadline ? BodyRead::TimedOut : BodyRead::Closed;
}

// Takes the next line (without CR LF) off the unread bytes.
BodyRead TakeLine(HttpConnection& connection, std::string& line, Clock::time_point deadline) {
    std::string& received = connection.Received();
    std::size_t newline = std::string::npos;
    while ((newline = received.find('\n')) == std::string::npos) {
        if (received.size() > MaxChunkLineBytes) return BodyRead::Malformed;
        if (!connection.ReceiveBefore(deadline)) return ReceiveFailure(deadline);
    }
    // The check in the loop misses a long line that arrives together with its newline, so the
    // length is tested again.
    if (newline > MaxChunkLineBytes) return BodyRead::Malformed;
    line.assign(received, 0, newline);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    received.erase(0, newline + 1);
    return BodyRead::Done;
}

// Drops a chunk extension and trailing blanks, then reads hex: "1A;x=y" gives 26. Eight digits
// reach at most 4294967295, which unsigned long can hold, so stoul does not throw.
std::optional<std::size_t> ChunkSize(std::string_view line) {
    line = line.substr(0, line.find(';'));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    constexpr std::size_t MaxHexDigits = 8;
    if (line.empty() || line.size() > MaxHexDigits || line.find_first_not_of("0123456789abcdefABCDEF") != line.npos) {
        return std::nullopt;
    }
    return std::stoul(std::string(line), nullptr, 16);
}

}  // namespace

// Takes nothing off the buffer, which may hold more than count bytes afterwards.
BodyRead AwaitBytes(HttpConnection& connection, std::size_t count, Clock::time_point deadline) {
    while (connection.Received().size() < count) {
        if (!connection.ReceiveBefore(deadline)) return ReceiveFailure(deadline);
    }
    return BodyRead::Done;
}

BodyRead ReadChunked(HttpConnection& connection, std::size_t maxBody, std::string& body, Clock::time_point deadline) {
    std::string line;
    while (true) {
        if (BodyRead read = TakeLine(connection, line, deadline); read != BodyRead::Done) return read;
        const auto size = ChunkSize(line);
        if (!size) return BodyRead::Malformed;
        if (*size == 0) break;
        // Tested before waiting, so an oversized chunk is refused on its announced size: with
        // maxBody 10 and 8 bytes decoded, a chunk of 3 is TooLarge.
        if (body.size() + *size > maxBody) return BodyRead::TooLarge;
        if (BodyRead read = AwaitBytes(connection, *size, deadline); read != BodyRead::Done) return read;
        std::string& received = connection.Received();
        body.append(received, 0, *size);
        received.erase(0, *size);
        // The data of a chunk is followed by a line end, which must leave an empty line; anything
        // else means the announced size was wrong.
        if (BodyRead read = TakeLine(connection, line, deadline); read != BodyRead::Done) return read;
        if (!line.empty()) return BodyRead::Malformed;
    }
    // Trailers are read and dropped. The loop runs 33 times: 32 trailers and the empty line that
    // ends the body.
    for (std::size_t trailers = 0; trailers <= MaxTrailerLines; ++trailers) {
        if (BodyRead read = TakeLine(connection, line, deadline); read != BodyRead::Done) return read;
        if (line.empty()) return BodyRead::Done;
    }
    return BodyRead::Malformed;
}

}  // namespace backend
