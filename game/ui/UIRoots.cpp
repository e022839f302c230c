/*
 * Registers itself on Awake as the World's UIRoots, which Instance then looks up.
 */
#include "game/ui/UIRoots.hpp"

#include "engine/core/Object.hpp"

#include "game/ui/SceneInstance.hpp"

namespace game {

void UIRoots::Awake() { SceneInstance<UIRoots>::Set(*this); }

UIRoots* UIRoots::Instance(const engine::World& world) { return SceneInstance<UIRoots>::Get(world); }

}  // namespace game
