/*
 * Rolls a monster's loot table when its Health reports the death on the server. HandleDrop decides
 * how often the table is rolled and which rows come up; Drop creates each object, spawns it on the
 * network and registers it with the match.
 */
#include "game/monsters/MonsterDrop.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/math/Random.hpp"

#include "net/core/NetworkManager.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/combat/Health.hpp"
#include "game/drop_loot/MatchLoot.hpp"
#include "game/monsters/Monster.hpp"

namespace game {
namespace {

constexpr const char* Tag = "Monster";

}  // namespace

void MonsterDrop::Awake() { health = GetObject().Get<Health>(); }

void MonsterDrop::OnStartServer() {
    if (health) health->OnDiedServer.Subscribe(this, [this] { HandleDrop(); });
}

void MonsterDrop::OnDestroy() {
    if (health) health->OnDiedServer.Unsubscribe(this);
}

void MonsterDrop::HandleDrop() {
    if (!ServerGuard("MonsterDrop.HandleDrop")) return;
    const Monster* monster = GetObject().Get<Monster>();
    const int rolls = monster && monster->BloodMoon() ? 2 : 1;
    for (int roll = 0; roll < rolls; ++roll) {
        for (const DropEntry& entry : drops) {
            // Each row is rolled on its own, so one pass can yield several drops or none. Over two
            // passes a row with a chance of 0.25 can drop twice, and drops at least once with 1 -
            // 0.75 * 0.75, about 0.44.
            if (GetWorld().random.Value() <= entry.dropChance) Drop(entry);
        }
    }
}

void MonsterDrop::Drop(const DropEntry& entry) {
    engine::World& world = GetWorld();
    engine::Object* object =
        entry.objectTemplate.empty() ? nullptr : world.Instantiate(entry.objectTemplate, GetObject().Position());
    // A bad row is logged and skipped, and the other rows still get their roll.
    if (!object) {
        engine::log::Warn(Tag, "{} drops \"{}\", which is no template; row skipped.", GetObject().Name(),
                          entry.objectTemplate);
        return;
    }
    Network().Server().Spawn(*object);
    const Monster* monster = GetObject().Get<Monster>();
    MatchLoot::Track(world, monster ? monster->matchId.Get() : -1, *object);
}

}  // namespace game
