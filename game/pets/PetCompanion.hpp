#pragma once

#include "engine/math/Vector.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class Object;
class World;
}  // namespace engine

namespace net {
class NetworkIdentity;
}

namespace game {

class Health;

/// A pet: wild, or following the player whose network id it carries and giving that player the
/// ability of its kind. Only the server writes its synchronised values.
class PetCompanion final : public net::NetworkBehaviour {
public:
    /// Each kind gives the ability with its own number.
    enum class Ability : std::int32_t {
        Fireball = 0,
        ChestSense = 1,
        Ember = 2,
        Phase = 3,
        Warmth = 4,
        Regen = 5,
        Ink = 6,
        Scavenge = 7,
        Treasure = 8,
        Jelly = 9,
        Swift = 10,
    };
    static constexpr int KindCount = 11;
    static constexpr int NoPet = -1;
    static constexpr std::uint32_t AssetId = 1585053697;

    /// One kind of pet: its sprite sheet, its chance among the kinds and how often it flees.
    struct PetKind {
        const char* sheet;
        int weight;
        int shyness;
    };
    static constexpr std::array<PetKind, KindCount> Kinds{{{"pet_dragon", 1, 3},
                                                           {"pet_owl", 3, 2},
                                                           {"pet_moth", 3, 2},
                                                           {"pet_spirit", 2, 1},
                                                           {"pet_flame", 2, 1},
                                                           {"pet_axolotl", 2, 1},
                                                           {"pet_octopus", 2, 1},
                                                           {"pet_racoon", 2, 2},
                                                           {"pet_racoon_gold", 1, 3},
                                                           {"pet_slime", 3, 0},
                                                           {"pet_mouse", 3, 2}}};

    // Synchronised, in wire order.
    net::SyncVar<std::uint8_t> kind{this, 0};
    net::SyncVar<engine::Vec2> homePos{this, engine::Vec2{}};
    net::SyncVar<std::uint8_t> fleesLeft{this, 0};
    /// The owner's player object; 0 while wild.
    net::SyncVar<std::uint32_t> ownerNetId{this, 0};

    /// Server: the match the pet was spawned for; clients never learn it.
    int matchId = -1;

    void Awake() override;
    void OnDestroy() override;

    /// A kind drawn by weight among those not excluded; 0 when every kind is.
    [[nodiscard]] static int RandomKind(engine::World& world, const std::vector<int>& exclude);
    /// Both sides: the bare pet object at that position.
    static engine::Object& CreateObject(engine::World& world, engine::Vec3 position);
    /// Server: a wild pet of that kind at its home spot; none without an active server.
    static engine::Object* SpawnWild(engine::World& world, int matchId, engine::Vec3 position, int kindIndex);
    /// Client: pets spawned by the server are built here by the same code.
    static void RegisterClientSpawner(engine::World& world);

    /// Every live pet of the World, in creation order.
    [[nodiscard]] static std::vector<PetCompanion*> All(const engine::World& world);
    /// The kind of the first pet the player owns; -1 for id 0 or none.
    [[nodiscard]] static int OwnedKind(const engine::World& world, std::uint32_t playerNetId);
    /// The ability of a kind, the kind clamped into the table.
    [[nodiscard]] static Ability AbilityOf(int kindIndex);
    [[nodiscard]] static bool HasAbility(const engine::World& world, std::uint32_t playerNetId, Ability ability);

    /// Server: after a hit of the owner's, the owner's pet may add its ability to it.
    static void OnOwnerDealtDamage(net::NetworkIdentity* attacker, Health* target, int dealt);
    /// Client: sends the taming request of the first wild pet under the pointer near the player;
    /// false while no pet can be tamed.
    [[nodiscard]] static bool TryTameAt(engine::World& world, engine::Vec2 playerPosition, engine::Vec2 mouseWorld);

    /// Client: kind of the pet the local player tamed in the current match; NoPet for none.
    [[nodiscard]] static int LastLocalPetKind(const engine::World& world);
    static void SetLastLocalPetKind(engine::World& world, int kind);
    /// The kind's short display name; empty outside the table.
    [[nodiscard]] static std::string ShortName(int kindIndex);
};

}  // namespace game
