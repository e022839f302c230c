#pragma once

namespace engine {
class Object;
class World;
}  // namespace engine

namespace game {

class MouseFollower;
class UIEquipmentController;
class UIInventoryController;
class UIInventoryPage;
class UIManager;

/// What the bag screen holds, for tests and the screens that reach into it.
struct BagScreenObjects {
    engine::Object* panel = nullptr;
    UIInventoryPage* page = nullptr;
    UIInventoryController* controller = nullptr;
    UIEquipmentController* equipment = nullptr;
    MouseFollower* follower = nullptr;
};

/// Builds the bag window (twelve slot widgets and the description panel), the equipment window
/// beside it and the drag icon on the HUD canvas, hands them to the hub and plugs the bag and
/// equipment bindings into it. The window starts hidden.
class BagScreenBuilder {
public:
    static constexpr int SlotColumns = 4;
    static constexpr float SlotSize = 24.0f;
    static constexpr float SlotSpacing = 2.0f;

    static BagScreenObjects Build(engine::World& world, engine::Object& canvas, UIManager& hub);
};

}  // namespace game
