#include "game/match/ArenaCamp.hpp"

#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "game/drop_loot/LootKit.hpp"
#include "game/match/ArenaCampVisual.hpp"
#include "game/match/GameManager.hpp"
#include "game/match/Match.hpp"
#include "game/match/WorldBorder.hpp"

#include <algorithm>

namespace game {
namespace {

struct CampRegistry {
    std::vector<engine::Handle<ArenaCamp>> camps;
};

}  // namespace

void ArenaCamp::Awake() {
    GetWorld().Service<CampRegistry>().camps.emplace_back(this);
    if (!LootKit::Headless(GetWorld())) GetObject().Add<ArenaCampVisual>();
}

void ArenaCamp::OnDestroy() {
    const engine::Handle<ArenaCamp> self(this);
    std::erase_if(GetWorld().Service<CampRegistry>().camps,
                  [&self](const engine::Handle<ArenaCamp>& camp) { return camp == self || !camp; });
}

// The fire of a shelter goes out for good once the zone has passed over it.
void ArenaCamp::Update() {
    if (!IsServerActive() || !IsShelter() || !active.Get()) return;
    const GameManager* manager = GameManager::Instance(GetWorld());
    const Match* match = manager ? manager->GetMatch(matchId.Get()) : nullptr;
    if (!match || !match->hasStarted) return;
    const WorldBorder* border = match->border.Get();
    if (border && border->HasStarted() && border->IsOutside(Center())) active = false;
}

engine::Vec2 ArenaCamp::Center() const {
    const engine::Vec2 position = GetObject().Position().XY();
    return IsShelter() ? position + FireOffset : position;
}

std::vector<ArenaCamp*> ArenaCamp::All(const engine::World& world) {
    std::vector<ArenaCamp*> live;
    if (const auto* registry = world.FindService<CampRegistry>()) {
        for (const engine::Handle<ArenaCamp>& camp : registry->camps) {
            if (ArenaCamp* found = camp.Get(); found && !found->IsDestroyed()) live.push_back(found);
        }
    }
    return live;
}

bool ArenaCamp::IsSheltered(const engine::World& world, engine::Vec2 pos, int matchId) {
    if (matchId < 0) return false;
    return std::ranges::any_of(All(world), [&](const ArenaCamp* camp) {
        return camp->active.Get() && camp->matchId.Get() == matchId && camp->IsShelter() &&
               (camp->Center() - pos).Length() <= ShelterRadius;
    });
}

}  // namespace game
