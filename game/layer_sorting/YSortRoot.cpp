/*
 * Turns the object's y position into its sorting group's order in each late update, once Awake has
 * found the group.
 */
#include "game/layer_sorting/YSortRoot.hpp"

#include "engine/core/Object.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/render/SortingGroup.hpp"

namespace game {

void YSortRoot::Awake() { sg = GetObject().Get<engine::SortingGroup>(); }

// Negation gives lower objects larger orders: with offset -0.5, y 1.5 yields -100 and y 0 yields
// 50.
int YSortRoot::OrderFor(float y, float offset) { return engine::math::RoundToInt(-(y + offset) * Multiplier); }

void YSortRoot::LateUpdate() {
    if (sg != nullptr) sg->sortingOrder = OrderFor(GetObject().Position().y, sortOffsetY);
}

}  // namespace game
