#pragma once

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/PhysicsWorld.hpp"

#include "net/core/NetworkIdentity.hpp"

#include "game/combat/CombatStats.hpp"
#include "game/combat/Health.hpp"
#include "game/combat/TeamIdentity.hpp"
#include "game/data/ItemDatabase.hpp"
#include "game/model/EquippableItemSO.hpp"
#include "game/player/NetworkEquipment.hpp"
#include "game/player/PlayerMove.hpp"

#include "tests/game/combat/CombatGame.hpp"

#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace combattest {

/// Far from the lobby's own furniture.
inline constexpr engine::Vec2 Open{500.0f, 500.0f};

inline constexpr int RustySword = 2001;
inline constexpr int VenomDagger = 2003;  // cooldown 0.35
inline constexpr int Thornmail = 1004;    // thorns 0.2
inline constexpr int ShortBow = 8001;     // "Arrow", 14 units/s, 6 units
inline constexpr int ApprenticeStaff = 10001;

inline std::shared_ptr<const game::EquippableItemSO> Equippable(engine::World& world, int id) {
    return std::dynamic_pointer_cast<const game::EquippableItemSO>(game::ItemDatabase::Instance(world)->GetItem(id));
}

/// Equips the item on the server (once the stored equipment has been loaded, which would replace
/// it) and waits until the owner's client holds it too.
inline bool EquipAndWait(CombatGame& game, int player, int id) {
    const auto item = Equippable(game.ServerWorld(), id);
    auto* equipment = game.Server(player)->Get<game::NetworkEquipment>();
    if (!item || !game.StepUntil([&] { return equipment->IsLoadedFromBackend(); })) return false;
    equipment->Equip(item.get());
    return game.StepUntil([&] { return game.Own(player)->Get<game::NetworkEquipment>()->WornId(item->equipmentType) == id; });
}

/// Seats everyone and keeps the owners' keyboards and mice from steering, so that a test drives
/// attacks itself.
inline void SeatQuietly(CombatGame& game) {
    game.SeatAll();
    for (int player = 0; player < static_cast<int>(game.accounts.size()); ++player) {
        game.Own(player)->Get<game::PlayerMove>()->SetEnabled(false);
    }
}

/// A body that is no player: a team, hit points and one box collider (or two) on "Hittable".
inline engine::Object& AddDummy(engine::World& server, engine::Vec2 at, engine::Vec2 size, int team,
                                bool hasSecondCollider = false) {
    engine::Object& dummy = server.CreateObject("Dummy");
    dummy.SetLayer(engine::PhysicsWorld::Of(server).LayerIndex("Hittable"));
    dummy.SetPosition({at.x, at.y, 0.0f});
    dummy.Add<net::NetworkIdentity>();
    dummy.Add<game::Health>();
    dummy.Add<game::TeamIdentity>().teamId = team;
    dummy.Add<engine::BoxCollider>(size);
    if (hasSecondCollider) {
        engine::Object& limb = server.CreateObject("Limb", &dummy);
        limb.SetLayer(dummy.Layer());
        limb.Add<engine::BoxCollider>(size);
    }
    return dummy;
}

/// The balance rows of match 0 on the server.
inline std::vector<game::CombatStats::Row> Rows(CombatGame& game) {
    const auto* rows = game::CombatStats::Of(game.ServerWorld()).RowsOf(0);
    return rows ? *rows : std::vector<game::CombatStats::Row>{};
}

inline int Attacks(CombatGame& game) {
    int total = 0;
    for (const auto& row : Rows(game)) total += row.Attacks;
    return total;
}

/// Hits and misses together: every contact that reached the damage step.
inline int Contacts(CombatGame& game) {
    int total = 0;
    for (const auto& row : Rows(game)) total += row.Hits + row.Misses;
    return total;
}

}  // namespace combattest
