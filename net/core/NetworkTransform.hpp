#pragma once

#include "engine/core/Component.hpp"
#include "engine/math/Vector.hpp"

#include <cstdint>
#include <deque>

namespace net {

/// Moves an object on clients to where the server has it: positions quantised to 1/32 unit,
/// sent in batches when they changed, and interpolated on network time a little in the past.
class NetworkTransform final : public engine::Component {
public:
    static constexpr float UnitsPerStep = 1.0f / 32.0f;
    /// How far behind the estimated server time clients show the object.
    double interpolationDelaySeconds = 0.1;

    void LateUpdate() override;

    [[nodiscard]] static std::int32_t Quantise(float value);
    [[nodiscard]] static float Dequantise(std::int32_t steps);
    /// Client: a position the server had at serverTime.
    void AddSnapshot(double serverTime, engine::Vec2 position);
    /// The position to show at the given network time.
    [[nodiscard]] engine::Vec2 Sample(double networkTime) const;
    /// The last direction of motion seen (zero before any), so clients can derive facing.
    [[nodiscard]] engine::Vec2 Motion() const { return motion; }

private:
    struct Snapshot {
        double time;
        engine::Vec2 position;
    };
    std::deque<Snapshot> snapshots;
    engine::Vec2 motion;
};

}  // namespace net
