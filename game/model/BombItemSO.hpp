#pragma once

#include "game/model/IItemAction.hpp"
#include "game/model/ItemSO.hpp"

namespace game {

/// A bomb dropped at the player's feet; the player's bag runs the fuse and the blast.
class BombItemSO : public ItemSO, public IItemAction {
public:
    [[nodiscard]] std::string GetDescription() const override;

    [[nodiscard]] std::string_view ActionName() const override { return "Drop"; }
    [[nodiscard]] std::string actionSFX() const override { return {}; }
    /// Refused (false) when the character has no bag that can drop bombs.
    bool PerformAction(engine::Object& character) const override;

    int damage = 30;
    float radius = 1.8f;
    float fuse = 1.5f;
};

}  // namespace game
