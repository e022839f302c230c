#include "game/ui/UIPickupFeed.hpp"

#include "game/ui/SceneInstance.hpp"

namespace game {

void UIPickupFeed::Awake() { SceneInstance<UIPickupFeed>::Set(*this); }

void UIPickupFeed::Show(engine::World& world, int itemId, int quantity) {
    if (UIPickupFeed* feed = Instance(world)) feed->lines.emplace_back(itemId, quantity);
}

UIPickupFeed* UIPickupFeed::Instance(const engine::World& world) { return SceneInstance<UIPickupFeed>::Get(world); }

}  // namespace game
