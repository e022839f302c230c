#include "game/ui/UISettingsHelp.hpp"

#include "game/ui/SceneInstance.hpp"

namespace game {
namespace {

bool IsShown(const engine::Handle<engine::Object>& panel) {
    const engine::Object* object = panel.Get();
    return object && object->IsActiveInHierarchy();
}

}  // namespace

void UISettingsHelp::Awake() { SceneInstance<UISettingsHelp>::Set(*this); }

UISettingsHelp* UISettingsHelp::Instance(const engine::World& world) { return SceneInstance<UISettingsHelp>::Get(world); }

bool UISettingsHelp::IsOpen() const { return IsShown(settingsPanel) || IsShown(helpPanel); }

}  // namespace game
