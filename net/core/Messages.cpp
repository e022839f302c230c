#include "net/core/Messages.hpp"

namespace engine {

bool WireWrite(net::NetworkWriter& writer, const Vec2& value) {
    writer.WriteFloat(value.x);
    writer.WriteFloat(value.y);
    return writer.Ok();
}

bool WireRead(net::NetworkReader& reader, Vec2& value) {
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
