#pragma once

#include "engine/math/Vector.hpp"
#include "net/wire/Wire.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The layer's own messages. Each message is framed as VarUInt id, then its fields. Ids are one
// table: append, never renumber. Game messages take ids from FirstGameMessageId on.
namespace net {

enum class MessageId : std::uint16_t {
    Ready = 1,
    AddPlayer = 2,
    Spawn = 3,
    ObjectDestroy = 4,
    EntityState = 5,
    Command = 6,
    Rpc = 7,
    Ping = 8,
    Pong = 9,
    TransformBatch = 10,
};

constexpr std::uint16_t FirstGameMessageId = 100;

struct ReadyMessage {
    static constexpr std::uint16_t Id = static_cast<std::uint16_t>(MessageId::Ready);
    template <class Stream>
    bool Serialize(Stream&) {
        return true;
    }
};

struct AddPlayerMessage {
    static constexpr std::uint16_t Id = static_cast<std::uint16_t>(MessageId::AddPlayer);
    template <class Stream>
    bool Serialize(Stream&) {
        return true;
    }
};

struct SpawnMessage {
    static constexpr std::uint16_t Id = static_cast<std::uint16_t>(MessageId::Spawn);
    std::uint32_t netId = 0;
    std::uint32_t assetId = 0;
    std::uint64_t sceneId = 0;
    bool isOwner = false;
    bool isLocalPlayer = false;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float rotation = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    /// Every networked component's full state, each as a length-prefixed sequence of bytes.
    std::vector<std::vector<std::uint8_t>> states;

    template <class Stream>
    bool Serialize(Stream& stream) {
        return stream.Value(netId) && stream.Value(assetId) && stream.Value(sceneId) && stream.Value(isOwner) &&
               stream.Value(isLocalPlayer) && stream.Finite(x) && stream.Finite(y) && stream.Finite(z) &&
               stream.Finite(rotation) && stream.Finite(scaleX) && stream.Finite(scaleY) && stream.Value(states);
    }
};

struct ObjectDestroyMessage {
    static constexpr std::uint16_t Id = static_cast<std::uint16_t>(MessageId::ObjectDestroy);
    std::uint32_t netId = 0;
    template <class Stream>
    bool Serialize(Stream& stream) {
        return stream.Value(netId);
    }
};

/// The changed components of every changed object in one send: entries to the end of the
/// message, each the object's VarUInt net id, the component's index byte and the component's delta
/// as a byte sequence. A read entry's delta points into the bytes read (valid while they are).
struct EntityStateMessage {
    static constexpr std::uint16_t Id = static_cast<std::uint16_t>(MessageId::EntityState);
    struct Entry {
        std::uint32_t netId = 0;
        std::uint8_t componentIndex = 0;
        std::span<const std::byte> delta;
    };
    std::vector<Entry> entries;

    /// Writes one entry's net id and index and opens its delta: write the delta, then
    /// EndSequence(mark) on the writer.
    [[nodiscard]] static std::size_t BeginEntry(NetworkWriter& writer, std::uint32_t netId, std::uint8_t componentIndex);
};

bool WireWrite(NetworkWriter& writer, const EntityStateMessage& message);
bool WireRead(NetworkReader& reader, EntityStateMessage& message);

/// A command (client to server), a call to all clients or a targeted call: the arguments are the
/// call's own parameters written in order.
struct RemoteCallMessage {
    std::uint32_t netId = 0;
    std::uint8_t componentIndex = 0;
    std::uint32_t callId = 0;
    std::vector<std::uint8_t> arguments;

    template <class Stream>
    bool Serialize(Stream& stream) {
        return stream.Value(netId) && stream.Value(componentIndex) && stream.Value(callId) && stream.Value(arguments);
    }
};

struct CommandMessage : RemoteCallMessage {
    static constexpr std::uint16_t Id = static_cast<std::uint16_t>(MessageId::Command);
};

struct RpcMessage : RemoteCallMessage {
    static constexpr std::uint16_t Id = static_cast<std::uint16_t>(MessageId::Rpc);
};

struct PingMessage {
    static constexpr std::uint16_t Id = static_cast<std::uint16_t>(MessageId::Ping);
    double clientTime = 0.0;
    template <class Stream>
    bool Serialize(Stream& stream) {
        return stream.Value(clientTime);
    }
};

struct PongMessage {
    static constexpr std::uint16_t Id = static_cast<std::uint16_t>(MessageId::Pong);
    double clientTime = 0.0;
    double serverTime = 0.0;
    /// The client keeps both in its clock offset: a time that is not finite is refused.
    template <class Stream>
    bool Serialize(Stream& stream) {
        return stream.Value(clientTime) && stream.Value(serverTime) && std::isfinite(clientTime) &&
               std::isfinite(serverTime);
    }
};

/// Positions of moved objects, quantised to 1/32 unit, sent unreliably; older batches are dropped.
/// The time is kept with the positions, so one that is not finite is refused. Full positions
/// become each object's base under the keyframe id; a delta batch holds differences to the bases
/// of its keyframe, and a client without that base skips the entry.
struct TransformBatchMessage {
    static constexpr std::uint16_t Id = static_cast<std::uint16_t>(MessageId::TransformBatch);
    std::uint32_t sequence = 0;
    double serverTime = 0.0;
    std::uint8_t keyframe = 0;
    bool isDelta = false;
    /// Net ids as differences to the previous entry's (ascending order).
    std::vector<std::uint32_t> netIdSteps;
    std::vector<std::int32_t> quantisedX;
    std::vector<std::int32_t> quantisedY;

    template <class Stream>
    bool Serialize(Stream& stream) {
        return stream.Value(sequence) && stream.Value(serverTime) && std::isfinite(serverTime) &&
               stream.Value(keyframe) && stream.Value(isDelta) && stream.Value(netIdSteps) &&
               stream.Value(quantisedX) && stream.Value(quantisedY) && netIdSteps.size() == quantisedX.size() &&
               netIdSteps.size() == quantisedY.size();
    }
};

/// Frames a message: its id, then its fields.
template <class Message>
[[nodiscard]] bool WriteMessage(NetworkWriter& writer, const Message& message) {
    writer.WriteVarUInt(Message::Id);
    return Write(writer, message);
}

}  // namespace net

namespace engine {

// Vectors travel as their floats in order (x, y[, z]).
bool WireWrite(net::NetworkWriter& writer, const Vec2& value);
bool WireRead(net::NetworkReader& reader, Vec2& value);
bool WireWrite(net::NetworkWriter& writer, const Vec3& value);
bool WireRead(net::NetworkReader& reader, Vec3& value);

}  // namespace engine
