#include "game/match/VolcanoFx.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"

#include "game/lobby/LobbyPlayer.hpp"
#include "game/ui/SceneInstance.hpp"

namespace game {

VolcanoFx* VolcanoFx::Running(const engine::World& world) { return SceneInstance<VolcanoFx>::Get(world); }

void VolcanoFx::Begin(engine::World& world, engine::Vec2 center) {
    if (world.app.IsHeadless()) return;
    const net::NetworkIdentity* local = net::NetworkContext::Of(world).Client().LocalPlayer();
    if (!local) return;
    if (VolcanoFx* running = Running(world)) world.Destroy(running->GetObject());
    auto& effect = world.CreateObject("VolcanoFx").Add<VolcanoFx>();
    effect.center = center;
    const auto* record = local->GetObject().Get<LobbyPlayer>();
    effect.matchId = record ? record->currentMatchId.Get() : -1;
    SceneInstance<VolcanoFx>::Set(effect);
}

void VolcanoFx::ChestFlight(engine::World& world, engine::Vec2 from, engine::Vec2 to) {
    if (world.app.IsHeadless()) return;
    if (VolcanoFx* running = Running(world)) running->flights.emplace_back(from, to);
}

}  // namespace game
