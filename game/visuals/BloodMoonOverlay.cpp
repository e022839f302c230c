#include "game/visuals/BloodMoonOverlay.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/ui/SceneInstance.hpp"

namespace game {

BloodMoonOverlay* BloodMoonOverlay::Instance(const engine::World& world) { return SceneInstance<BloodMoonOverlay>::Get(world); }

void BloodMoonOverlay::Show(engine::World& world, float seconds) {
    if (world.app.IsHeadless()) return;
    BloodMoonOverlay* overlay = Instance(world);
    if (!overlay) {
        overlay = &world.CreateObject("BloodMoonOverlay").Add<BloodMoonOverlay>();
        SceneInstance<BloodMoonOverlay>::Set(*overlay);
    }
    overlay->shownUntil = world.GetTime().time + seconds;
    GameAudio::Play(world, "wolf_howl", SoundVolume, 0.0f);
}

bool BloodMoonOverlay::IsShowing() const { return GetWorld().GetTime().time < shownUntil; }

}  // namespace game
