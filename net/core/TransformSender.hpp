#pragma once

#include "net/core/Messages.hpp"
#include "net/core/NetworkTransform.hpp"
#include "net/wire/NetworkWriter.hpp"

#include <cstdint>
#include <functional>
#include <span>
#include <unordered_map>

namespace net {

/// Turns the server's positions into transform batches, written once for all receivers.
///
/// A keyframe round (every KeyframeEvery rounds, and the round after a request) sends every
/// position in full under a new keyframe id; each becomes that object's base for the keyframe.
/// Between keyframes only changed positions go out, as differences to the base, so a lost batch
/// costs nothing later: the next one is again relative to the keyframe. An object without a base
/// (spawned after the keyframe) goes in full until the next keyframe.
class TransformSender {
public:
    static constexpr std::uint32_t KeyframeEvery = 20;
    static constexpr std::size_t MaxEntriesPerBatch = 120;
    using SendBytes = std::function<void(std::span<const std::byte>)>;

    explicit TransformSender(SendBytes send) : send(std::move(send)) {}

    /// Makes the next round a keyframe (a client that has no bases yet).
    void RequestKeyframe() { isKeyframeRequested = true; }
    /// Starts a round at the server's time; batches of the round carry it.
    void BeginRound(double serverTime);
    /// Adds an object's position to the round; objects come in ascending net id order.
    void Add(std::uint32_t netId, QuantisedPosition position);
    /// Sends what the round has left.
    void EndRound();
    /// Forgets a destroyed object.
    void Forget(std::uint32_t netId);

private:
    struct Pending {
        TransformBatchMessage message;
        std::uint32_t lastNetId = 0;
    };
    /// What an object's clients were sent: its last position, and its base with the keyframe
    /// (counted from 1; 0 for none) that set it.
    struct Sent {
        QuantisedPosition last;
        QuantisedPosition base;
        std::uint32_t baseKeyframe = 0;
    };

    void Append(Pending& batch, std::uint32_t netId, QuantisedPosition position);
    void Flush(Pending& batch);

    SendBytes send;
    NetworkWriter writer;
    Pending full;
    Pending deltas;
    std::unordered_map<std::uint32_t, Sent> sent;
    std::uint32_t sequence = 0;
    std::uint32_t round = 0;
    /// Keyframes so far; the wire carries its low byte.
    std::uint32_t keyframe = 0;
    bool isKeyframe = false;
    bool isKeyframeRequested = false;
};

}  // namespace net
