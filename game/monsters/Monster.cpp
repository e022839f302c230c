#include "game/monsters/Monster.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/combat/Health.hpp"
#include "game/combat/TeamIdentity.hpp"
#include "game/match/GameManager.hpp"

#include <algorithm>

namespace game {

game::Health* Monster::Health() const { return GetObject().Get<game::Health>(); }

TeamIdentity* Monster::Team() const { return GetObject().Get<TeamIdentity>(); }

double Monster::NetworkNow() const {
    if (IsServerActive()) return Network().Server().Time();
    return IsClientActive() ? Network().Client().NetworkTime() : 0.0;
}

bool Monster::IsRising() const { return NetworkNow() < riseUntil.Get(); }

bool Monster::IsBoss() const { return isElite.Get(); }

bool Monster::BloodMoon() const {
    if (matchId.Get() < 0) return false;
    const GameManager* manager = GameManager::Instance(GetWorld());
    const Match* match = manager ? manager->GetMatch(matchId.Get()) : nullptr;
    return match && match->BloodMoon(GetWorld().GetTime().time);
}

void Monster::Knockback(engine::Vec2 velocity, float stun) {
    if (!ServerGuard("Monster.Knockback")) return;
    knockVelocity = velocity;
    pushTimer = PushDuration;
    stunTimer = std::max(stunTimer, stun);
}

}  // namespace game
