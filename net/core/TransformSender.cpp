/*
 * Sorts each round's positions into two batches, full ones and differences to a base, and sends a
 * batch when it fills up or the round ends. Calls go BeginRound, Add for each object, EndRound.
 * The sent map carries last positions and bases from round to round.
 */
#include "net/core/TransformSender.hpp"

namespace net {

void TransformSender::BeginRound(double serverTime) {
    // Round starts at 0, so the very first round is a keyframe.
    isKeyframe = isKeyframeRequested || round % KeyframeEvery == 0;
    if (isKeyframe) {
        isKeyframeRequested = false;
        round = 0;
        ++keyframe;
    }
    ++round;
    for (Pending* batch : {&full, &deltas}) {
        batch->message.serverTime = serverTime;
        batch->message.keyframe = static_cast<std::uint8_t>(keyframe);
    }
    full.message.isDelta = false;
    deltas.message.isDelta = true;
}

void TransformSender::Add(std::uint32_t netId, QuantisedPosition position) {
    const auto [entry, isNew] = sent.try_emplace(netId);
    Sent& object = entry->second;
    if (!isKeyframe && !isNew && object.last == position) return;
    object.last = position;
    if (isKeyframe) {
        object.base = position;
        object.baseKeyframe = keyframe;
    }
    // A new object has baseKeyframe 0, which differs from the current keyframe, so it goes in
    // full.
    if (isKeyframe || object.baseKeyframe != keyframe) {
        Append(full, netId, position);
    } else {
        Append(deltas, netId, position.Minus(object.base));
    }
}

void TransformSender::EndRound() {
    Flush(full);
    Flush(deltas);
}

void TransformSender::Forget(std::uint32_t netId) { sent.erase(netId); }

void TransformSender::Append(Pending& batch, std::uint32_t netId, QuantisedPosition position) {
    if (batch.message.netIdSteps.size() >= MaxEntriesPerBatch) Flush(batch);
    // Ids 5, 7, 12 are stored as 5, 2, 5. Flush resets lastNetId, so each batch can be decoded
    // alone.
    batch.message.netIdSteps.push_back(netId - batch.lastNetId);
    batch.lastNetId = netId;
    batch.message.quantisedX.push_back(position.x);
    batch.message.quantisedY.push_back(position.y);
}

void TransformSender::Flush(Pending& batch) {
    if (batch.message.netIdSteps.empty()) return;
    batch.message.sequence = ++sequence;
    writer.Reset();
    if (WriteMessage(writer, batch.message)) send(writer.Data());
    batch.message.netIdSteps.clear();
    batch.message.quantisedX.clear();
    batch.message.quantisedY.clear();
    batch.lastNetId = 0;
}

}  // namespace net
