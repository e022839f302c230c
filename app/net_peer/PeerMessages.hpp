#pragma once

#include "net/core/Messages.hpp"

#include <cstdint>
#include <string>

// The test peer's messages: a text the peer answers with the same text and the number of echo
// requests it has handled so far, so a client can tell a duplicate delivery from a single one.
namespace net::peer {

struct EchoRequest {
    static constexpr std::uint16_t Id = FirstGameMessageId;
    std::string text;

    template <class Stream>
    bool Serialize(Stream& stream) {
        return stream.Value(text);
    }
};

struct EchoReply {
    static constexpr std::uint16_t Id = FirstGameMessageId + 1;
    std::string text;
    std::uint32_t handledCount = 0;

    template <class Stream>
    bool Serialize(Stream& stream) {
        return stream.Value(text) && stream.Value(handledCount);
    }
};

}  // namespace net::peer
