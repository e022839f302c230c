#include "game/pets/PetCompanion.hpp"

#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace game {
namespace {

struct PetRegistry {
    std::vector<engine::Handle<PetCompanion>> pets;
};

/// The client's memory of the local player's pet in the current match.
struct LocalPetMemory {
    int lastKind = PetCompanion::NoPet;
};

}  // namespace

void PetCompanion::Awake() { GetWorld().Service<PetRegistry>().pets.emplace_back(this); }

void PetCompanion::OnDestroy() {
    const engine::Handle<PetCompanion> self(this);
    std::erase_if(GetWorld().Service<PetRegistry>().pets,
                  [&self](const engine::Handle<PetCompanion>& pet) { return pet == self || !pet; });
}

int PetCompanion::RandomKind(engine::World& world, const std::vector<int>& exclude) {
    const auto excluded = [&exclude](int kindIndex) { return std::ranges::find(exclude, kindIndex) != exclude.end(); };
    int sum = 0;
    for (int kindIndex = 0; kindIndex < KindCount; ++kindIndex) {
        if (!excluded(kindIndex)) sum += Kinds[static_cast<std::size_t>(kindIndex)].weight;
    }
    int draw = sum < 2 ? 0 : world.random.RangeInclusive(0, sum - 1);
    for (int kindIndex = 0; kindIndex < KindCount; ++kindIndex) {
        if (excluded(kindIndex)) continue;
        draw -= Kinds[static_cast<std::size_t>(kindIndex)].weight;
        if (draw < 0) return kindIndex;
    }
    return 0;
}

engine::Object& PetCompanion::CreateObject(engine::World& world, engine::Vec3 position) {
    engine::Object& object = world.CreateObject("Pet");
    object.SetActive(false);
    object.SetPosition(position);
    object.Add<net::NetworkIdentity>().SetAssetId(AssetId);
    object.Add<PetCompanion>();
    object.SetActive(true);
    return object;
}

engine::Object* PetCompanion::SpawnWild(engine::World& world, int matchId, engine::Vec3 position, int kindIndex) {
    net::NetworkServer& server = net::NetworkContext::Of(world).Server();
    if (!server.IsActive()) return nullptr;
    engine::Object& object = CreateObject(world, position);
    auto* pet = object.Get<PetCompanion>();
    pet->matchId = matchId;
    const int kindNumber = std::clamp(kindIndex, 0, KindCount - 1);
    const PetKind& petKind = Kinds[static_cast<std::size_t>(kindNumber)];
    pet->kind = static_cast<std::uint8_t>(kindNumber);
    pet->homePos = position.XY();
    pet->fleesLeft = static_cast<std::uint8_t>(petKind.shyness);
    server.Spawn(object);
    engine::log::Info("match", "[Pets] Match {0}: wildes Haustier ({1}) bei {2:.1f}/{3:.1f}", matchId, petKind.sheet,
                      position.x, position.y);
    return &object;
}

void PetCompanion::RegisterClientSpawner(engine::World& world) {
    net::NetworkContext::Of(world).Client().RegisterSpawnHandler(
        AssetId,
        [&world](const net::SpawnMessage& message) -> engine::Object* {
            return &CreateObject(world, {message.x, message.y, message.z});
        },
        [&world](engine::Object& object) { world.Destroy(object); });
}

std::vector<PetCompanion*> PetCompanion::All(const engine::World& world) {
    std::vector<PetCompanion*> live;
    if (const auto* registry = world.FindService<PetRegistry>()) {
        for (const engine::Handle<PetCompanion>& pet : registry->pets) {
            if (PetCompanion* found = pet.Get(); found && !found->IsDestroyed()) live.push_back(found);
        }
    }
    return live;
}

int PetCompanion::OwnedKind(const engine::World& world, std::uint32_t playerNetId) {
    if (playerNetId == 0) return -1;
    for (const PetCompanion* pet : All(world)) {
        if (pet->ownerNetId.Get() == playerNetId) return pet->kind.Get();
    }
    return -1;
}

PetCompanion::Ability PetCompanion::AbilityOf(int kindIndex) {
    return static_cast<Ability>(std::clamp(kindIndex, 0, KindCount - 1));
}

bool PetCompanion::HasAbility(const engine::World& world, std::uint32_t playerNetId, Ability ability) {
    const int owned = OwnedKind(world, playerNetId);
    return owned >= 0 && AbilityOf(owned) == ability;
}

void PetCompanion::OnOwnerDealtDamage(net::NetworkIdentity*, Health*, int) {}

bool PetCompanion::TryTameAt(engine::World&, engine::Vec2, engine::Vec2) { return false; }

int PetCompanion::LastLocalPetKind(const engine::World& world) {
    const LocalPetMemory* memory = world.FindService<LocalPetMemory>();
    return memory ? memory->lastKind : NoPet;
}

void PetCompanion::SetLastLocalPetKind(engine::World& world, int kind) { world.Service<LocalPetMemory>().lastKind = kind; }

std::string PetCompanion::ShortName(int kindIndex) {
    static constexpr std::array<std::string_view, KindCount> Titles{
        "Little Dragon", "Owl",    "Fire Moth",      "Ghost", "Little Flame", "Axolotl",
        "Octopus",       "Raccoon", "Golden Raccoon", "Slime", "Mouse"};
    if (kindIndex < 0 || kindIndex >= KindCount) return {};
    return std::string(Titles[static_cast<std::size_t>(kindIndex)]);
}

}  // namespace game
