/*
 * Holds the writer's buffer growth and its length-prefixed forms. Values too long are refused
 * before a byte is written, leaving earlier output intact but the writer failed.
 */
#include "net/wire/NetworkWriter.hpp"

#include <algorithm>

namespace net {

void NetworkWriter::Grow(std::size_t bytes) {
    constexpr std::size_t SmallestBuffer = 64;
    // Doubling keeps repeated small writes cheap; used + bytes covers a large one. With 60 of 64
    // used, claiming 100 gives 160.
    buffer.resize(std::max({SmallestBuffer, used + bytes, buffer.size() * 2}));
}

bool NetworkWriter::WriteText(std::optional<std::string_view> text) {
    if (!text) {
        std::byte* cursor = Claim(2);
        PutLittleEndian(cursor, std::uint16_t{0});
        Commit(cursor);
        return isOk;
    }
    if (text->size() > MaxTextBytes) {
        Fail();
        return false;
    }
    std::byte* cursor = Claim(2 + text->size());
    PutLittleEndian(cursor, static_cast<std::uint16_t>(text->size() + 1));
    if (!text->empty()) std::memcpy(cursor, text->data(), text->size());
    Commit(cursor + text->size());
    return isOk;
}

bool NetworkWriter::WriteSequenceHeader(std::optional<std::uint64_t> count) {
    if (count && *count > MaxSequenceElements) {
        Fail();
        return false;
    }
    WriteVarUInt(count ? *count + 1 : 0);
    return isOk;
}

// The one-byte placeholder holds headers up to 240; a longer header moves the bytes up.
void NetworkWriter::EndSequence(std::size_t mark) {
    // Sequences may nest if the inner one ends first, as only bytes after its mark move. A length
    // of 300 stores header 301 as 241, 61, so the bytes shift up by one.
    const std::size_t length = used - mark;
    std::byte header[MaxVarUIntBytes];
    std::byte* headerEnd = header;
    PutVarUInt(headerEnd, length + 1);
    const auto headerBytes = static_cast<std::size_t>(headerEnd - header);
    if (headerBytes > 1) {
        std::byte* end = Claim(headerBytes - 1);
        // Claim may have reallocated, so addresses are taken from buffer.data() afresh.
        std::memmove(buffer.data() + mark + headerBytes - 1, buffer.data() + mark, length);
        Commit(end + headerBytes - 1);
    }
    std::memcpy(buffer.data() + mark - 1, header, headerBytes);
}

}  // namespace net
