#include "game/pets/PetCompanion.hpp"

#include "engine/core/Handle.hpp"
#include "engine/core/World.hpp"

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
