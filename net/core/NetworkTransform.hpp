#pragma once

#include "engine/core/Component.hpp"
#include "engine/math/Vector.hpp"

#include <cstdint>
#include <deque>
#include <optional>

namespace net {

/// A position in whole steps of NetworkTransform::UnitsPerStep. Differences wrap around, so the
/// difference of any two positions added back to the base gives the position exactly.
struct QuantisedPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;

    bool operator==(const QuantisedPosition&) const = default;
    [[nodiscard]] QuantisedPosition Minus(QuantisedPosition base) const {
        return {Add(x, 0u - static_cast<std::uint32_t>(base.x)), Add(y, 0u - static_cast<std::uint32_t>(base.y))};
    }
    [[nodiscard]] QuantisedPosition Plus(QuantisedPosition difference) const {
        return {Add(x, static_cast<std::uint32_t>(difference.x)), Add(y, static_cast<std::uint32_t>(difference.y))};
    }

private:
    static std::int32_t Add(std::int32_t value, std::uint32_t bits) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + bits);
    }
};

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
    [[nodiscard]] static QuantisedPosition Quantise(engine::Vec2 position) { return {Quantise(position.x), Quantise(position.y)}; }
    [[nodiscard]] static engine::Vec2 Dequantise(QuantisedPosition position) {
        return {Dequantise(position.x), Dequantise(position.y)};
    }
    /// Client: a position the server had at serverTime.
    void AddSnapshot(double serverTime, engine::Vec2 position);
    /// Client: keeps a full position the server sent under a keyframe as the base that later
    /// differences of that keyframe are added to.
    void SetBase(std::uint8_t keyframe, QuantisedPosition position) { base = Base{keyframe, position}; }
    /// Client: the position a difference to the base of the keyframe stands for; none when this
    /// copy holds no base of that keyframe (its batch was lost, or the copy came after it).
    [[nodiscard]] std::optional<QuantisedPosition> FromBase(std::uint8_t keyframe, QuantisedPosition difference) const {
        if (!base || base->keyframe != keyframe) return std::nullopt;
        return base->position.Plus(difference);
    }
    /// The position to show at the given network time.
    [[nodiscard]] engine::Vec2 Sample(double networkTime) const;
    /// The last direction of motion seen (zero before any), so clients can derive facing.
    [[nodiscard]] engine::Vec2 Motion() const { return motion; }

private:
    struct Snapshot {
        double time;
        engine::Vec2 position;
    };
    struct Base {
        std::uint8_t keyframe;
        QuantisedPosition position;
    };
    std::deque<Snapshot> snapshots;
    std::optional<Base> base;
    engine::Vec2 motion;
};

}  // namespace net
