#pragma once

namespace game {

class ItemSO;

/// What every drag source of the bag screens offers to the drop targets.
class IDraggableUIItem {
public:
    virtual ~IDraggableUIItem() = default;
    /// The item shown, or none when empty.
    [[nodiscard]] virtual const ItemSO* GetItem() const = 0;
    [[nodiscard]] virtual int GetQuantity() const = 0;
    /// A drop target accepted the drop, so the source is not thrown into the world.
    virtual void NotifyDroppedOnValidTarget() = 0;
};

}  // namespace game
