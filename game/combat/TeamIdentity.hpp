#pragma once

#include "engine/math/Color.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include <array>
#include <cstdint>

namespace engine {
class World;
}

namespace game {

class IDamageable;

/// The team number of a player or monster (-1: no team). The server hands numbers out when it
/// sets a player up for a match; clients colour the name plate and the body from it.
class TeamIdentity final : public net::NetworkBehaviour {
public:
    static constexpr int NoTeam = -1;
    static constexpr std::size_t TeamCount = 8;
    /// One colour a team, all opaque.
    static const std::array<engine::Color, TeamCount> TeamColors;

    // Synchronised; the server alone writes it.
    net::SyncVar<std::int32_t> teamId{this, NoTeam, &TeamIdentity::OnTeamChanged};

    /// The team's colour, white for a number outside the table.
    [[nodiscard]] static engine::Color ColorOf(int team);

    void OnStartClient() override;
    /// Recolours from the current number, whatever it is (-1 gives the uncoloured look).
    void ApplyTeamColor();

    /// Whether a melee swing may hurt: both sides need a team; with friendly fire off equal
    /// numbers (two -1 included) are one team.
    [[nodiscard]] static bool MeleeMayHurt(const TeamIdentity* wielder, const TeamIdentity* target,
                                           bool friendlyFireEnabled);
    /// Whether a projectile may hurt: owner and target are one team only when both have a team,
    /// the owner's is not -1 and the numbers are equal.
    [[nodiscard]] static bool ProjectileMayHurt(const IDamageable* owner, const IDamageable* target,
                                                bool friendlyFireEnabled);
    /// The friendly-fire flag of the attacker's match; false without a match.
    [[nodiscard]] static bool IsFriendlyFireEnabled(const engine::World& world, int attackerMatchId);

private:
    void OnTeamChanged(std::int32_t oldValue, std::int32_t newValue);
};

}  // namespace game
