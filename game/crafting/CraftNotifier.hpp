#pragma once

#include "engine/core/Component.hpp"
#include "engine/core/Handle.hpp"

#include "game/crafting/Crafting.hpp"

#include <array>
#include <string>

namespace net {
class NetworkIdentity;
}

namespace game {

class PlayerInventory;

/// Tells the local player, twice a second at most, when a recipe has become craftable with what
/// the bag holds: one toast each time a recipe turns craftable, none while it stays so.
/// Clients only.
class CraftNotifier final : public engine::Component {
public:
    static constexpr float CheckSeconds = 0.5f;
    static constexpr float HintVolume = 0.4f;

    /// The hint for a recipe, naming the material as the item database does.
    [[nodiscard]] static std::string HintText(const engine::World& world, const Crafting::Recipe& recipe);

    void Awake() override;
    void Update() override;

private:
    void Check();

    engine::Handle<net::NetworkIdentity> identity;
    engine::Handle<PlayerInventory> inventory;
    std::array<bool, Crafting::Recipes.size()> couldCraft{};
    double nextCheck = 0.0;
};

}  // namespace game
