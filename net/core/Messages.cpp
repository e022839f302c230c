/*
 * Wire forms of the entity state message and of the engine's vectors. Each WireWrite and WireRead
 * pair must keep the same field order, since nothing in the bytes names a field.
 */
#include "net/core/Messages.hpp"

namespace net {

std::size_t EntityStateMessage::BeginEntry(NetworkWriter& writer, std::uint32_t netId, std::uint8_t componentIndex) {
    writer.WriteVarUInt(netId);
    writer.WriteByte(componentIndex);
    return writer.BeginSequence();
}

bool WireWrite(NetworkWriter& writer, const EntityStateMessage& message) {
    for (const EntityStateMessage::Entry& entry : message.entries) {
        // The mark belongs to this entry's delta and has to be closed before the next entry
        // begins.
        const std::size_t mark = EntityStateMessage::BeginEntry(writer, entry.netId, entry.componentIndex);
        writer.WriteRaw(entry.delta);
        writer.EndSequence(mark);
    }
    return writer.Ok();
}

bool WireRead(NetworkReader& reader, EntityStateMessage& message) {
    message.entries.clear();
    // No entry count is sent; the end of the message ends the list. After a failed read the last
    // entry may be incomplete, so use the entries only when this returns true.
    while (reader.Ok() && reader.Remaining() > 0) {
        EntityStateMessage::Entry& entry = message.entries.emplace_back();
        Read(reader, entry.netId);
        entry.componentIndex = reader.ReadByte();
        entry.delta = reader.ReadByteSequence();
    }
    return reader.Ok();
}

}  // namespace net

namespace engine {

bool WireWrite(net::NetworkWriter& writer, const Vec2& value) {
    writer.WriteFloat(value.x);
    writer.WriteFloat(value.y);
    return writer.Ok();
}

bool WireRead(net::NetworkReader& reader, Vec2& value) {
    // Components are read in separate statements because their order matters.
    value.x = reader.ReadFiniteFloat();
    value.y = reader.ReadFiniteFloat();
    return reader.Ok();
}

bool WireWrite(net::NetworkWriter& writer, const Vec3& value) {
    writer.WriteFloat(value.x);
    writer.WriteFloat(value.y);
    writer.WriteFloat(value.z);
    return writer.Ok();
}

bool WireRead(net::NetworkReader& reader, Vec3& value) {
    value.x = reader.ReadFiniteFloat();
    value.y = reader.ReadFiniteFloat();
    value.z = reader.ReadFiniteFloat();
    return reader.Ok();
}

}  // namespace engine
