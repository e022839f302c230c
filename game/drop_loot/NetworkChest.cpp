/*
 * Takes a chest from a player's request to the loot on the ground. The command checks the sender,
 * TryOpenServer checks state, life and distance and sets the synchronised opened flag, then
 * GiveLoot rolls the drops and has the chest's NetworkItemDropper spawn them. The roll depends on
 * the opener: gear they already have covered is removed, and the result may become a level instead
 * of items. Hooks on the synchronised flags refresh sprite and tint, and OpenedChanged passes the
 * opening on to listeners.
 */
#include "game/drop_loot/NetworkChest.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/MathUtil.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "net/core/NetworkConnection.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/combat/Health.hpp"
#include "game/data/ItemDatabase.hpp"
#include "game/drop_loot/ChestFX.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/drop_loot/MatchLoot.hpp"
#include "game/drop_loot/NetworkItemDropper.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/MatchManager.hpp"
#include "game/model/EquippableItemSO.hpp"
#include "game/player/NetworkEquipment.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/player/PlayerStats.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace game {
namespace {

constexpr engine::Color BonusTint{1.0f, 0.86f, 0.45f, 1.0f};

// A weapon is covered only by the same item id, whatever its rarity; other gear is covered by a
// held piece of the same type with equal or higher rarity. Null covers nothing, so callers can
// pass an empty slot or a failed cast directly.
bool Covers(const EquippableItemSO* held, const EquippableItemSO& drop) {
    if (!held || held->equipmentType != drop.equipmentType) return false;
    if (drop.equipmentType == EquipmentType::Weapon) return held->ItemID == drop.ItemID;
    return held->Rarity >= drop.Rarity;
}

bool EquipmentCovers(const NetworkEquipment& equipment, const EquippableItemSO& drop) {
    for (const auto& worn : {equipment.CurrentArmor(), equipment.CurrentBoots(), equipment.CurrentShield(),
                             equipment.CurrentWeapon(), equipment.CurrentHelmet()}) {
        if (Covers(worn.get(), drop)) return true;
    }
    return false;
}

bool BagCovers(const PlayerInventory& bag, const ItemDatabase& database, const EquippableItemSO& drop) {
    for (const InventoryItem& slot : bag.InventoryData().GetList()) {
        if (slot.IsEmpty()) continue;
        const auto held = std::dynamic_pointer_cast<const EquippableItemSO>(database.GetItemSilent(slot.itemID));
        if (Covers(held.get(), drop)) return true;
    }
    return false;
}

}  // namespace

NetworkChest::NetworkChest() {
    // Players do not own the chest, so the command must work without authority; that is why
    // CmdTryOpenChest compares the sender's own identity with the id it was given.
    RegisterCommand<&NetworkChest::CmdTryOpenChest>("CmdTryOpenChest", {.requiresAuthority = false});
}

void NetworkChest::Awake() { sr = GetObject().GetInChildren<engine::SpriteRenderer>(true); }

void NetworkChest::OnStartClient() {
    UpdateVisual();
    auto& beacons = Beacons(GetWorld());
    // The beacon flag has no hook and is read here, so MakeBonus(true) has to come before the
    // chest starts on a client for this to list it. The search prevents a second entry if the
    // chest starts again.
    if (IsBeacon() && std::ranges::find(beacons, engine::Handle<NetworkChest>(this)) == beacons.end())
        beacons.emplace_back(this);
    if (!LootKit::Headless(GetWorld()) && !GetObject().Get<ChestFX>()) GetObject().Add<ChestFX>();
}

void NetworkChest::OnDestroy() {
    // Also sweeps out handles whose chest is already gone.
    std::erase_if(Beacons(GetWorld()), [this](const auto& chest) { return chest.Get() == this || !chest; });
}

// The absolute value lets a chest mirrored by a negative scale count too; only the x axis is
// measured.
bool NetworkChest::IsGiant() const { return std::fabs(GetObject().LossyScale().x) >= GiantScale; }

std::vector<engine::Handle<NetworkChest>>& NetworkChest::Beacons(engine::World& world) {
    return world.Service<Registry>().beacons;
}

// The sender may only open for its own player; any other id is ignored without a word.
void NetworkChest::CmdTryOpenChest(std::uint32_t playerNetId) {
    if (ForwardCommand<&NetworkChest::CmdTryOpenChest>(playerNetId)) return;
    net::NetworkConnection* sender = CommandSender();
    net::NetworkIdentity* own = sender ? sender->identity.Get() : nullptr;
    if (!own || own->NetId() != playerNetId) return;
    TryOpenServer(&own->GetObject());
}

void NetworkChest::TryOpenServer(engine::Object* player) {
    if (!ServerGuard("NetworkChest.TryOpenServer")) return;
    if (IsOpened() || !player || player->IsDestroyed()) return;
    // The dead open nothing.
    if (const auto* health = player->Get<Health>(); health && !health->IsAlive()) return;
    const engine::Vec3 from = player->Position();
    const engine::Vec3 at = GetObject().Position();
    // Distance is measured in x and y only, so a difference in z never puts a chest out of reach.
    if (engine::Vec2{from.x - at.x, from.y - at.y}.Length() > openRange) return;
    // Set before the loot is handed out, so a further request is turned away by the IsOpened check
    // and cannot roll again.
    isOpened.Set(true);
    GiveLoot(*player);
    if (IsGiant()) {
        if (MatchManager* manager = MatchManager::Instance(GetWorld())) manager->OnGiantChestOpened(*this, *player);
    }
}

void NetworkChest::MakeBonus(bool withBeacon) {
    if (!ServerGuard("NetworkChest.MakeBonus")) return;
    bonus.Set(true);
    beacon.Set(withBeacon);
}

void NetworkChest::ResetChest() {
    if (!ServerGuard("NetworkChest.ResetChest")) return;
    // Only the opened flag is reset; a bonus chest stays a bonus chest and keeps its beacon flag.
    isOpened.Set(false);
}

void NetworkChest::GiveLoot(engine::Object& player) {
    if (!ServerGuard("NetworkChest.GiveLoot")) return;
    // Call this once per opening: RollLoot is no plain query, since it can raise the player's
    // level.
    const std::vector<Drop> drops = RollLoot(player);
    auto* dropper = GetObject().Get<NetworkItemDropper>();
    if (!dropper) return;
    const auto* lobbyPlayer = player.Get<LobbyPlayer>();
    // With -1 MatchLoot::Track leaves the item out of every match's list.
    const int matchId = lobbyPlayer ? lobbyPlayer->currentMatchId.Get() : -1;
    const bool giant = IsGiant();
    const int count = static_cast<int>(drops.size());
    for (int index = 0; index < count; ++index) {
        const auto [itemId, quantity] = drops[static_cast<std::size_t>(index)];
        // Without scatter the item lies at its fan position and the clients play the drop from the
        // chest to it.
        engine::Object* item = dropper->SpawnDroppedItem(itemId, quantity, FanOffset(index, count, giant), false);
        if (item) MatchLoot::Track(GetWorld(), matchId, *item);
    }
}

// The order of steps matters: each row is rolled on its own, the list is topped up, capped, and
// only then cleared of covered gear. The minimum therefore holds before that filter, not after it:
// a bonus chest with three drops, two of them covered, yields one.
std::vector<NetworkChest::Drop> NetworkChest::RollLoot(engine::Object& player) {
    engine::Random& random = GetWorld().random;
    std::vector<Drop> drops;
    for (const LootItem& row : lootTable) {
        if (random.Value() <= row.dropChance) drops.emplace_back(row.itemID, RollQuantity(row));
    }
    const int target = IsBonus() ? BonusMinDrops : 1;
    // The top-up draws from the full table each time, so a row can appear more than once.
    while (static_cast<int>(drops.size()) < target && !lootTable.empty()) {
        const std::optional<LootItem> row = PickWeighted();
        if (!row) break;
        drops.emplace_back(row->itemID, RollQuantity(*row));
    }
    // A bonus chest raises a smaller cap to its minimum: maxDrops 2 keeps three drops there and
    // two elsewhere.
    if (maxDrops >= 1) ShuffleAndCap(drops, std::max(maxDrops, IsBonus() ? BonusMinDrops : 0));
    std::erase_if(drops, [&player](const Drop& drop) { return AlreadyCovered(player, drop.first); });
    if (IsGiant()) {
        // Added after cap and filter, so the legendary can be neither cut nor removed as covered.
        // The return below also skips the level rule, so a giant chest always gives items.
        if (!LegendaryIds.empty()) {
            const int pick = random.RangeExclusive(0, static_cast<int>(LegendaryIds.size()));
            drops.insert(drops.begin(), Drop{LegendaryIds[static_cast<std::size_t>(pick)], 1});
        }
        if (std::ranges::none_of(drops, [](const Drop& drop) { return drop.first == GiantTestItemId; }))
            drops.emplace_back(GiantTestItemId, 1);
        return drops;
    }
    auto* stats = player.Get<PlayerStats>();
    if (!stats) return drops;
    // An ordinary chest turns into a level with a 20 percent chance, or whenever nothing is left;
    // a bonus chest only when nothing is left. The level replaces the drops.
    const bool becomesLevel = drops.empty() || (!IsBonus() && random.Value01Exclusive() < LevelUpChance);
    if (becomesLevel) {
        drops.clear();
        stats->AddLevel(1);
    }
    return drops;
}

std::optional<LootItem> NetworkChest::PickWeighted() {
    if (lootTable.empty()) return std::nullopt;
    // The floor of 0.01 keeps a row with no drop chance pickable and the total above zero.
    auto weight = [](const LootItem& row) { return std::max(row.dropChance, 0.01f); };
    float total = 0.0f;
    for (const LootItem& row : lootTable) total += weight(row);
    // Walks along the weights until the random share is used up. With weights 1.0 and 0.5 and a
    // random value of 0.8, 1.2 remains at the start, 0.2 after the first row and -0.3 after the
    // second, which is picked.
    float remaining = total * GetWorld().random.Value();
    for (const LootItem& row : lootTable) {
        remaining -= weight(row);
        if (remaining <= 0.0f) return row;
    }
    // Reached only when float rounding leaves a tiny remainder; the last row then takes it.
    return lootTable.back();
}

bool NetworkChest::AlreadyCovered(engine::Object& player, int itemId) {
    const ItemDatabase* database = ItemDatabase::Instance(player.GetWorld());
    if (!database) return false;
    const auto drop = std::dynamic_pointer_cast<const EquippableItemSO>(database->GetItemSilent(itemId));
    // Anything that is not equipment is never covered, so such drops always stay.
    if (!drop) return false;
    if (const auto* equipment = player.Get<NetworkEquipment>(); equipment && EquipmentCovers(*equipment, *drop))
        return true;
    const auto* bag = player.Get<PlayerInventory>();
    return bag && BagCovers(*bag, *database, *drop);
}

// Spreads the drops over an arc from 200 to 340 degrees, below the chest, flattened to three
// quarters in height. The middle one of three lies at 270 degrees: x 0 and y -0.75 * 1.4 - 0.3 =
// -1.35 for a normal chest.
engine::Vec2 NetworkChest::FanOffset(int index, int count, bool giant) {
    const float baseRadius = giant ? 2.4f : 1.4f;
    const float shiftY = giant ? -0.6f : -0.3f;
    const float t =
        count == 1 ? 0.5f : std::clamp(static_cast<float>(index) / static_cast<float>(count - 1), 0.0f, 1.0f);
    const float angle = (200.0f + 140.0f * t) * std::numbers::pi_v<float> / 180.0f;
    // From eight drops on, odd entries move 0.8 outward, making two staggered rows.
    const float radius = baseRadius + (count >= 8 && index % 2 == 1 ? 0.8f : 0.0f);
    return {std::cos(angle) * radius, std::sin(angle) * 0.75f * radius + shiftY};
}

void NetworkChest::OnChestStateChanged(bool oldValue, bool newValue) {
    // Runs before the event, so listeners already find the new sprite in place.
    UpdateVisual();
    if (oldValue != newValue) OpenedChanged.Invoke(newValue);
}

void NetworkChest::OnBonusChanged(bool /*oldValue*/, bool /*newValue*/) { UpdateVisual(); }

void NetworkChest::UpdateVisual() {
    engine::SpriteRenderer* renderer = sr.Get();
    if (!renderer) return;
    renderer->sprite = IsOpened() ? chestOpen : chestClosed;
    renderer->color = IsBonus() ? BonusTint : engine::Color::White;
}

int NetworkChest::RollQuantity(const LootItem& row) {
    return GetWorld().random.RangeInclusive(row.minQuantity, row.maxQuantity);
}

// Fisher-Yates from the end, then everything from index keep on goes.
void NetworkChest::ShuffleAndCap(std::vector<Drop>& drops, int keep) {
    // A list within the limit keeps its order. A longer one is shuffled first, so the cut does not
    // always hit the rows at the end of the table.
    if (static_cast<int>(drops.size()) <= keep) return;
    for (int n = static_cast<int>(drops.size()); n >= 2; --n) {
        // The range includes n - 1 itself: an element must be able to stay put for every order to
        // be equally likely.
        const int other = GetWorld().random.RangeInclusive(0, n - 1);
        std::swap(drops[static_cast<std::size_t>(n - 1)], drops[static_cast<std::size_t>(other)]);
    }
    drops.resize(static_cast<std::size_t>(keep));
}

}  // namespace game
