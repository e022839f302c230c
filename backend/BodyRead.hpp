#pragma once

#include "backend/HttpConnection.hpp"

#include <cstddef>
#include <string>

namespace backend {

/// How reading a request body off a connection ended.
enum class BodyRead { Done, TooLarge, Malformed, TimedOut, Closed };

/// Waits until the connection holds `count` unread bytes, at most until the deadline.
BodyRead AwaitBytes(HttpConnection& connection, std::size_t count, HttpConnection::Clock::time_point deadline);

/// Decodes a chunked body (chunks, last chunk, trailers) off the connection into `body`, never
/// holding more than `maxBody` decoded bytes; what it read is taken off the unread bytes.
BodyRead ReadChunked(HttpConnection& connection, std::size_t maxBody, std::string& body,
                     HttpConnection::Clock::time_point deadline);

}  // namespace backend
