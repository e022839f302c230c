#pragma once

#include "engine/core/Event.hpp"
#include "engine/core/Handle.hpp"
#include "engine/math/Vector.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include "game/drop_loot/LootItem.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace engine {
struct Sprite;
class World;
}  // namespace engine

namespace game {

/// A chest that a player opens once. The server decides whether it opens and rolls the loot; the
/// items land in a fan below it through the chest's dropper. Bonus chests (golden, optionally with
/// a beacon) come from the match server; a chest of world scale 3 or more is giant and always
/// holds a legendary.
class NetworkChest final : public net::NetworkBehaviour {
public:
    static constexpr std::array<int, 3> LegendaryIds{2101, 10101, 8101};
    static constexpr int BonusMinDrops = 3;
    static constexpr int GiantTestItemId = 9002;
    static constexpr float LevelUpChance = 0.2f;
    static constexpr float GiantScale = 3.0f;

    /// One entry of a roll: item id and quantity.
    using Drop = std::pair<int, int>;

    /// The beacon chests this client knows of (the minimap marks the unopened ones).
    struct Registry {
        std::vector<engine::Handle<NetworkChest>> beacons;
    };

    NetworkChest();

    // Synchronised, in wire order.
    net::SyncVar<bool> isOpened{this, false, &NetworkChest::OnChestStateChanged};
    net::SyncVar<bool> bonus{this, false, &NetworkChest::OnBonusChanged};
    net::SyncVar<bool> beacon{this, false};

    std::vector<LootItem> lootTable;
    float openRange = 2.0f;
    /// 0: no cap.
    int maxDrops = 0;
    std::shared_ptr<const engine::Sprite> chestClosed;
    std::shared_ptr<const engine::Sprite> chestOpen;

    /// Raised wherever the opened hook runs, with the new value.
    engine::Event<bool> OpenedChanged;

    void Awake() override;
    void OnStartClient() override;
    void OnDestroy() override;

    [[nodiscard]] bool IsOpened() const { return isOpened.Get(); }
    [[nodiscard]] bool IsBeacon() const { return beacon.Get(); }
    [[nodiscard]] bool IsBonus() const { return bonus.Get(); }
    [[nodiscard]] float OpenRange() const { return openRange; }
    [[nodiscard]] bool IsGiant() const;
    [[nodiscard]] static std::vector<engine::Handle<NetworkChest>>& Beacons(engine::World& world);

    /// Any client; acts only for the sender's own player object.
    void CmdTryOpenChest(std::uint32_t playerNetId);

    // Server
    void TryOpenServer(engine::Object* player);
    void MakeBonus(bool withBeacon);
    void ResetChest();
    void GiveLoot(engine::Object& player);
    /// The roll for that opener, in drop order (the level-up rule already applied).
    [[nodiscard]] std::vector<Drop> RollLoot(engine::Object& player);
    [[nodiscard]] std::optional<LootItem> PickWeighted();
    [[nodiscard]] static bool AlreadyCovered(engine::Object& player, int itemId);
    /// Where entry i of n lands, from the chest's position.
    [[nodiscard]] static engine::Vec2 FanOffset(int index, int count, bool giant);

private:
    void OnChestStateChanged(bool oldValue, bool newValue);
    void OnBonusChanged(bool oldValue, bool newValue);
    void UpdateVisual();
    [[nodiscard]] int RollQuantity(const LootItem& row);
    void ShuffleAndCap(std::vector<Drop>& drops, int keep);

    engine::Handle<engine::SpriteRenderer> sr;
};

}  // namespace game
