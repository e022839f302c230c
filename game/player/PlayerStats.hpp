#pragma once

#include "net/core/NetworkBehaviour.hpp"

#include <cstdint>

namespace game {

/// The character's level, experience, skill points and skills, on every player object; the
/// server owns every value and clients receive them.
class PlayerStats final : public net::NetworkBehaviour {
public:
    // Synchronised, in wire order.
    net::SyncVar<std::uint8_t> craftBuffs{this, 0};
    net::SyncVar<double> boneWardReadyAt{this, 0.0};
    net::SyncVar<std::int32_t> level{this, 1};
    net::SyncVar<std::int32_t> currentExp{this, 0};
    net::SyncVar<std::int32_t> availableSkillPoints{this, 0};
    net::SyncVar<std::int32_t> attackSkill{this, 1};
    net::SyncVar<std::int32_t> defenseSkill{this, 1};
    net::SyncVar<std::int32_t> speedSkill{this, 1};
    net::SyncVar<std::int32_t> critSkill{this, 1};
    net::SyncVar<std::int32_t> techSkill{this, 1};
    net::SyncVar<std::int32_t> wonMatches{this, 0};

    /// Server: the level, at least 1; points, experience and skills stay.
    void SetLevel(std::int32_t newLevel);
};

}  // namespace game
