#pragma once

namespace game {

/// The part of a player object that drops bag items into the world (server only).
class IItemDropper {
public:
    virtual ~IItemDropper() = default;

    virtual void SpawnDroppedItem(int itemID, int count) = 0;
};

}  // namespace game
