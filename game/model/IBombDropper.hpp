#pragma once

namespace game {

class BombItemSO;

/// The part of a player's bag that drops a bomb at the player's feet (server only); true when a
/// bomb was dropped.
class IBombDropper {
public:
    virtual ~IBombDropper() = default;

    virtual bool DropBomb(const BombItemSO& bomb) = 0;
};

}  // namespace game
