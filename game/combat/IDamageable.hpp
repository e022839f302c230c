#pragma once

namespace game {

class Health;
class TeamIdentity;

/// Everything a projectile can hurt: the hit points and the team found on the object itself.
/// A caller looks it up on the touched collider's object or its parents.
class IDamageable {
public:
    virtual ~IDamageable() = default;

    /// The object's hit points, or none.
    [[nodiscard]] virtual game::Health* Health() const = 0;
    /// The object's team, or none.
    [[nodiscard]] virtual TeamIdentity* Team() const = 0;
};

}  // namespace game
