#include "game/visuals/FogOverlay.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/ui/SceneInstance.hpp"

namespace game {

FogOverlay* FogOverlay::Instance(const engine::World& world) { return SceneInstance<FogOverlay>::Get(world); }

void FogOverlay::Show(engine::World& world, float seconds) {
    if (world.app.IsHeadless()) return;
    FogOverlay* overlay = Instance(world);
    if (!overlay) {
        overlay = &world.CreateObject("FogOverlay").Add<FogOverlay>();
        SceneInstance<FogOverlay>::Set(*overlay);
    }
    overlay->shownUntil = world.GetTime().time + seconds;
    GameAudio::Play(world, "fog_whoosh", SoundVolume, 0.0f);
}

bool FogOverlay::IsShowing() const { return GetWorld().GetTime().time < shownUntil; }

}  // namespace game
