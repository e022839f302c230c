#include "game/ui/LoadingScreen.hpp"

#include "engine/core/Object.hpp"

#include "game/ui/ScreenFader.hpp"
#include "game/ui/SceneInstance.hpp"

namespace game {

void LoadingScreen::Awake() { SceneInstance<LoadingScreen>::Set(*this); }

LoadingScreen* LoadingScreen::Instance(const engine::World& world) { return SceneInstance<LoadingScreen>::Get(world); }

void LoadingScreen::Begin(engine::World& world) {
    LoadingScreen* screen = Instance(world);
    if (!screen) return;
    screen->isShown = true;
    screen->wasOpaque = false;
    screen->GetObject().SetActive(true);
}

void LoadingScreen::Update() {
    if (!isShown) return;
    const ScreenFader* fader = ScreenFader::Instance(GetWorld());
    if (!fader) return;
    if (fader->Alpha() >= 1.0f) {
        wasOpaque = true;
    } else if (wasOpaque) {
        isShown = false;
        GetObject().SetActive(false);
    }
}

}  // namespace game
