#include "game/ui/UISkillBar.hpp"

#include "game/ui/SceneInstance.hpp"

namespace game {

UISkillBar* UISkillBar::Instance(const engine::World& world) { return SceneInstance<UISkillBar>::Get(world); }

void UISkillBar::Awake() { SceneInstance<UISkillBar>::Set(*this); }

void UISkillBar::OpenForNewPoints() { isOpen = true; }

}  // namespace game
