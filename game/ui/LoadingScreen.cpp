#include "game/ui/LoadingScreen.hpp"

#include "engine/core/Object.hpp"

#include "game/ui/SceneInstance.hpp"

namespace game {

void LoadingScreen::Awake() { SceneInstance<LoadingScreen>::Set(*this); }

LoadingScreen* LoadingScreen::Instance(const engine::World& world) { return SceneInstance<LoadingScreen>::Get(world); }

void LoadingScreen::Begin(engine::World& world) {
    LoadingScreen* screen = Instance(world);
    if (!screen) return;
    screen->isShown = true;
    screen->GetObject().SetActive(true);
}

}  // namespace game
