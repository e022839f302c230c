/*
 * Converts positions to whole steps for the wire and, on clients, plays received positions back
 * smoothly. AddSnapshot keeps a short history in time order. LateUpdate then asks Sample for the
 * position a fixed delay behind network time, so that there is usually a snapshot on either side
 * to blend between.
 */
#include "net/core/NetworkTransform.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"

#include <cmath>

namespace net {
namespace {

constexpr std::size_t MaxSnapshots = 32;

}  // namespace

std::int32_t NetworkTransform::Quantise(float value) {
    // The nearest step counts: 1.5 units give 48. NaN and infinity become 0, and the clamp keeps
    // the cast within 32 bits.
    const double steps = std::nearbyint(static_cast<double>(value) / UnitsPerStep);
    if (!std::isfinite(steps)) return 0;
    return static_cast<std::int32_t>(std::clamp(steps, -2.0e9, 2.0e9));
}

float NetworkTransform::Dequantise(std::int32_t steps) { return static_cast<float>(steps) * UnitsPerStep; }

void NetworkTransform::AddSnapshot(double serverTime, engine::Vec2 position) {
    if (!snapshots.empty()) {
        // Late and repeated times are dropped, so times strictly increase, as the search in Sample
        // needs.
        if (serverTime <= snapshots.back().time) return;
        const engine::Vec2 step = position - snapshots.back().position;
        if (step.SqrLength() > 0.0f) motion = step.Normalized();
    }
    snapshots.push_back({serverTime, position});
    while (snapshots.size() > MaxSnapshots) snapshots.pop_front();
}

engine::Vec2 NetworkTransform::Sample(double networkTime) const {
    if (snapshots.empty()) return GetObject().Position().XY();
    if (networkTime <= snapshots.front().time) return snapshots.front().position;
    for (std::size_t i = 1; i < snapshots.size(); ++i) {
        const Snapshot& to = snapshots[i];
        if (networkTime > to.time) continue;
        const Snapshot& from = snapshots[i - 1];
        const double span = to.time - from.time;
        // Snapshots at 1.0 and 1.1 sampled at 1.025 give t = 0.25.
        const float t = span > 0.0 ? static_cast<float>((networkTime - from.time) / span) : 1.0f;
        return from.position + (to.position - from.position) * t;
    }
    return snapshots.back().position;
}

void NetworkTransform::LateUpdate() {
    NetworkContext* network = GetWorld().FindService<NetworkContext>();
    // On a host the object already stands where the server put it.
    if (!network || network->IsServerActive() || !network->IsClientActive() || snapshots.empty()) return;
    const engine::Vec2 shown = Sample(network->Client().NetworkTime() - interpolationDelaySeconds);
    const engine::Vec3 current = GetObject().Position();
    GetObject().SetPosition({shown.x, shown.y, current.z});
}

}  // namespace net
