#pragma once

#include "engine/core/Event.hpp"
#include "engine/core/Task.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include "game/model/ArmorItemSO.hpp"
#include "game/model/BootsItemSO.hpp"
#include "game/model/HelmetItemSO.hpp"
#include "game/model/ItemTypes.hpp"
#include "game/model/ShieldItemSO.hpp"
#include "game/model/WeaponItemSO.hpp"

#include <cstdint>
#include <memory>
#include <string>

namespace net {
class NetworkConnection;
}

namespace game {

namespace dto {
struct EquipmentSlotDto;
}

class PlayerAccount;

/// The five worn items of a character as synchronised item ids. The server writes them and keeps
/// the equip rules (only items from the owner's own bag; a shield and a two-handed weapon never
/// together; no worn item is ever lost); every client turns the ids into definitions.
class NetworkEquipment final : public net::NetworkBehaviour {
public:
    static constexpr int StarterWeaponId = 2001;
    static constexpr int LoadAttempts = 4;
    static constexpr const char* ShieldAwayText =
        "Bag full! Free a slot to put your shield away – two-handed weapons need both hands.";
    static constexpr const char* TwoHandedAwayText = "Bag full! Free a slot to put your two-handed weapon away first.";
    static constexpr const char* ShieldRuleText =
        "Can't equip that: a shield and a two-handed weapon can't be used together.";
    static constexpr const char* WornItemAwayText = "Bag full! Free a slot to put your worn item away first.";

    NetworkEquipment();

    // Synchronised, in wire order.
    net::SyncVar<std::int32_t> armorID{this, 0, &NetworkEquipment::OnArmorChanged};
    net::SyncVar<std::int32_t> bootsID{this, 0, &NetworkEquipment::OnBootsChanged};
    net::SyncVar<std::int32_t> shieldID{this, 0, &NetworkEquipment::OnShieldChanged};
    net::SyncVar<std::int32_t> weaponID{this, 0, &NetworkEquipment::OnWeaponChanged};
    net::SyncVar<std::int32_t> helmetID{this, 0, &NetworkEquipment::OnHelmetChanged};

    engine::Event<std::shared_ptr<const ArmorItemSO>> OnArmorEquipped;
    engine::Event<std::shared_ptr<const BootsItemSO>> OnBootsEquipped;
    engine::Event<std::shared_ptr<const ShieldItemSO>> OnShieldEquipped;
    engine::Event<std::shared_ptr<const WeaponItemSO>> OnWeaponEquipped;
    engine::Event<std::shared_ptr<const HelmetItemSO>> OnHelmetEquipped;
    engine::Event<> OnEquipmentChanged;

    /// The items a fresh character wears; each may be none.
    std::shared_ptr<const WeaponItemSO> defaultWeapon;
    std::shared_ptr<const ShieldItemSO> defaultShield;
    std::shared_ptr<const ArmorItemSO> defaultArmor;
    std::shared_ptr<const BootsItemSO> defaultBoots;
    std::shared_ptr<const HelmetItemSO> defaultHelmet;

    void OnStartServer() override;
    void OnStartClient() override;

    // Owner to server, server to owner
    void CmdEquip(int itemID);
    void CmdUnequip(EquipmentType type);
    void CmdDropEquipment(EquipmentType type);
    void CmdRequestEquipment();
    void TargetTellPlayer(net::NetworkConnection* target, std::string message);

    // Reading (any side)
    [[nodiscard]] std::shared_ptr<const EquippableItemSO> CurrentArmor() const;
    [[nodiscard]] std::shared_ptr<const EquippableItemSO> CurrentBoots() const;
    [[nodiscard]] std::shared_ptr<const EquippableItemSO> CurrentShield() const;
    [[nodiscard]] std::shared_ptr<const EquippableItemSO> CurrentWeapon() const;
    [[nodiscard]] std::shared_ptr<const EquippableItemSO> CurrentHelmet() const;
    [[nodiscard]] std::shared_ptr<const WeaponItemSO> CurrentWeaponItem() const;
    /// The database's item of that kind, or none (id 0 or less, unknown, or of another kind).
    template <class Kind>
    [[nodiscard]] std::shared_ptr<const Kind> GetItemSafe(int id) const {
        return std::dynamic_pointer_cast<const Kind>(Lookup(id));
    }
    [[nodiscard]] std::shared_ptr<const EquippableItemSO> GetEquippable(int id) const;
    [[nodiscard]] int GetTotalDefense() const;
    [[nodiscard]] float GetTotalSpeed() const;
    void ForceRefresh();
    /// The id worn in the slot of that type; 0 for a type outside the five.
    [[nodiscard]] int WornId(EquipmentType type) const;

    // Server
    void Equip(const EquippableItemSO* item);
    std::shared_ptr<const EquippableItemSO> Unequip(EquipmentType type);
    void ClearAll();
    void ResetEquipment();
    [[nodiscard]] bool CanEquip(const EquippableItemSO* item) const;
    void TellPlayer(const std::string& text);
    bool TryAutoEquipPickedUp(int itemID);
    bool TryAutoEquipPickedUp(int itemID, int& replacedID);
    [[nodiscard]] static bool IsBetterDefense(const engine::World& world, const EquippableItemSO& newItem,
                                              int currentId);
    /// The worn item of that slot into the bag, when the slot holds one and the bag has room; the
    /// owner then gets the whole bag.
    void UnequipIntoBag(EquipmentType type);
    engine::Task GetEquipmentRoutine(int connectionId, std::string token, std::string sessionId);
    engine::Task SaveEquipmentRoutine();

    [[nodiscard]] bool LastSaveSuccessful() const { return lastSaveSuccessful; }
    [[nodiscard]] bool IsLoadedFromBackend() const { return isLoadedFromBackend; }

private:
    void OnArmorChanged(std::int32_t oldId, std::int32_t newId);
    void OnBootsChanged(std::int32_t oldId, std::int32_t newId);
    void OnShieldChanged(std::int32_t oldId, std::int32_t newId);
    void OnWeaponChanged(std::int32_t oldId, std::int32_t newId);
    void OnHelmetChanged(std::int32_t oldId, std::int32_t newId);

    [[nodiscard]] ItemPtr Lookup(int id) const;
    void SetSlot(EquipmentType type, int id);
    [[nodiscard]] bool CanWornItemGoBack(int bagIndex, int wornId, int putAwayId) const;
    /// The worn id of a slot, or 0 when it is empty or the catalogue lacks it.
    [[nodiscard]] int KnownWornId(EquipmentType type) const;
    /// Clears a slot whose id the catalogue lacks, with a warning.
    void DropUnknownWorn(EquipmentType type);
    void ApplyLoadedEquipment(const std::vector<dto::EquipmentSlotDto>& slots);
    [[nodiscard]] std::string OwnerConnectionText() const;

    bool lastSaveSuccessful = false;
    bool equipmentLoadRequested = false;
    bool isLoadedFromBackend = false;
};

}  // namespace game
