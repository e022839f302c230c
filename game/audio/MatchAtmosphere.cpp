#include "game/audio/MatchAtmosphere.hpp"

#include "engine/core/Object.hpp"

#include "game/ui/SceneInstance.hpp"

namespace game {

void MatchAtmosphere::Awake() { SceneInstance<MatchAtmosphere>::Set(*this); }

MatchAtmosphere* MatchAtmosphere::Instance(const engine::World& world) {
    return SceneInstance<MatchAtmosphere>::Get(world);
}

void MatchAtmosphere::PlayEnding(engine::World& world, bool victory) {
    if (MatchAtmosphere* atmosphere = Instance(world)) atmosphere->ending = victory ? Ending::Victory : Ending::Defeat;
}

void MatchAtmosphere::Celebrate(engine::World& world, engine::Object& winner) {
    if (MatchAtmosphere* atmosphere = Instance(world)) atmosphere->celebrated = winner;
}

}  // namespace game
