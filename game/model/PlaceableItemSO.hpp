#pragma once

#include "game/model/IItemAction.hpp"
#include "game/model/ItemSO.hpp"

#include <string>

namespace game {

/// An item that places an object in the world. The bag's use command spawns the object itself,
/// so PerformAction is never what places it.
class PlaceableItemSO : public ItemSO, public IItemAction {
public:
    [[nodiscard]] std::string_view ActionName() const override { return "Place"; }
    [[nodiscard]] std::string actionSFX() const override { return {}; }
    bool PerformAction(engine::Object&) const override { return true; }
    /// Object template name of the placed object.
    [[nodiscard]] virtual const std::string& Prefab() const = 0;

    /// Placement preview sprite.
    std::string PlaceableSprite;
};

class TurretItemSO : public PlaceableItemSO {
public:
    [[nodiscard]] const std::string& Prefab() const override { return turretPrefab; }

    std::string turretPrefab;
};

}  // namespace game
