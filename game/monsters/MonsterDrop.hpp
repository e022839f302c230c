#pragma once

#include "net/core/NetworkBehaviour.hpp"

#include <string>
#include <vector>

namespace game {

class Health;

/// A monster's own loot table: when it dies the server rolls every row (twice under the blood
/// moon) and spawns what comes up where the monster fell, entered in its match's loot.
class MonsterDrop final : public net::NetworkBehaviour {
public:
    struct DropEntry {
        /// The networked template to spawn.
        std::string objectTemplate;
        /// 0 to 1: the chance of the row on one roll.
        float dropChance = 1.0f;
    };

    std::vector<DropEntry> drops;

    void Awake() override;
    void OnStartServer() override;
    void OnDestroy() override;

    /// Server: rolls the table once, or twice under the blood moon.
    void HandleDrop();

private:
    void Drop(const DropEntry& entry);

    Health* health = nullptr;
};

}  // namespace game
