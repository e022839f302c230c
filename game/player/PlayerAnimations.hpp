#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"

namespace game {

class PlayerMove;

/// On the animated child of a player: knows the movement above it and receives the swing
/// animation's damage event, which deals nothing (the server's hitbox does).
class PlayerAnimations final : public engine::Component {
public:
    void Awake() override;
    /// Animation event of the swing.
    void PlayerDealDamage() {}

    [[nodiscard]] PlayerMove* Move() const { return move.Get(); }

private:
    engine::Handle<PlayerMove> move;
};

}  // namespace game
