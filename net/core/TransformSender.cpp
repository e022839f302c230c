#include "net/core/TransformSender.hpp"

namespace net {

void TransformSender::BeginRound(double serverTime) {
    isKeyframe = isKeyframeRequested || round % KeyframeEvery == 0;
    if (isKeyframe) {
        isKeyframeRequested = false;
        round = 0;
        ++keyframe;
        bases.clear();
    }
    ++round;
    for (Pending* batch : {&full, &deltas}) {
        batch->message.serverTime = serverTime;
        batch->message.keyframe = keyframe;
    }
    full.message.isDelta = false;
    deltas.message.isDelta = true;
}

void TransformSender::Add(std::uint32_t netId, QuantisedPosition position) {
    const auto [last, isNew] = lastSent.try_emplace(netId, position);
    if (!isKeyframe && !isNew && last->second == position) return;
    last->second = position;
    if (isKeyframe) bases[netId] = position;
    const auto base = isKeyframe ? bases.end() : bases.find(netId);
    if (base == bases.end()) {
        Append(full, netId, position);
    } else {
        Append(deltas, netId, position.Minus(base->second));
    }
}

void TransformSender::EndRound() {
    Flush(full);
    Flush(deltas);
}

void TransformSender::Forget(std::uint32_t netId) {
    bases.erase(netId);
    lastSent.erase(netId);
}

void TransformSender::Append(Pending& batch, std::uint32_t netId, QuantisedPosition position) {
    if (batch.message.netIdSteps.size() >= MaxEntriesPerBatch) Flush(batch);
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
