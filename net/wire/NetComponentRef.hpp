#pragma once

#include <cstdint>

namespace net {

/// A reference to a networked component: the object's net id (0 = none) and the component's
/// index on that object. On the wire: VarUInt net id, then one byte. The object layer resolves it.
struct NetComponentRef {
    std::uint32_t netId = 0;
    std::uint8_t componentIndex = 0;

    [[nodiscard]] bool IsNull() const { return netId == 0; }
    friend bool operator==(const NetComponentRef&, const NetComponentRef&) = default;

    template <class Stream>
    bool Serialize(Stream& stream) {
        return stream.Value(netId) && stream.Value(componentIndex);
    }
};

}  // namespace net
