#pragma once

#include "engine/core/Event.hpp"
#include "engine/core/Handle.hpp"
#include "engine/core/Task.hpp"

#include "net/core/NetworkBehaviour.hpp"

#include "game/ui/UISkillPanel.hpp"

#include <cstdint>
#include <string>

namespace game {

class LobbyPlayer;
class PlayerAccount;

/// Level, experience, skill points and the five skills of a character, the combat numbers made
/// from them, firefly experience and the report of a won match. The server owns every value.
class PlayerStats final : public net::NetworkBehaviour {
public:
    /// Byte flags of `craftBuffs`.
    enum class CraftBuff : std::uint8_t { None = 0, BoneWard = 1, BatCloak = 2, ChestSight = 4 };
    /// Which owner stat sets a projectile's damage.
    enum class DamageScaling : std::int32_t { None = 0, Physical = 1, Tech = 2 };

    static constexpr float BoneWardCooldown = 12.0f;
    static constexpr int FireflyExp = 6;
    static constexpr int BloomFireflyExp = 12;
    static constexpr float FireflyInnerRadius = 15.0f;
    static constexpr float BloomFireflyInnerRadius = 4.0f;
    static constexpr float FireflyOuterRadius = 24.0f;
    static constexpr double FireflyCooldown = 1.0;
    static constexpr double BloomFireflyCooldown = 0.35;
    static constexpr int WinSaveTimeoutSeconds = 10;

    PlayerStats();

    // Synchronised, in wire order.
    net::SyncVar<std::uint8_t> craftBuffs{this, 0};
    net::SyncVar<double> boneWardReadyAt{this, 0.0};
    net::SyncVar<std::int32_t> level{this, 1, &PlayerStats::OnLevelChanged};
    net::SyncVar<std::int32_t> currentExp{this, 0, &PlayerStats::OnExpChanged};
    net::SyncVar<std::int32_t> availableSkillPoints{this, 0, &PlayerStats::OnSkillPointsChangedInternal};
    net::SyncVar<std::int32_t> attackSkill{this, 1};
    net::SyncVar<std::int32_t> defenseSkill{this, 1};
    net::SyncVar<std::int32_t> speedSkill{this, 1};
    net::SyncVar<std::int32_t> critSkill{this, 1};
    net::SyncVar<std::int32_t> techSkill{this, 1};
    net::SyncVar<std::int32_t> wonMatches{this, 0};

    float critMultiplier = 1.5f;
    /// How far a swing's recoil pushes the attacker back.
    float attackBounceDistance = 0.4f;
    /// Template of the label shown over the local player at a level-up; none when empty.
    std::string levelPopupPrefab;

    engine::Event<int> OnLevelUpdated;
    engine::Event<> OnSkillPointsChanged;
    engine::Event<int, int> OnExpChangedUI;

    void Awake() override;

    // Server
    void AddExp(int amount);
    void AddLevel(int amount);
    void SetLevel(int newLevel);
    void ApplySavedLevel(int savedLevel);
    void UpgradeSkillServer(UISkillPanel::SkillType skill);
    void AddWonMatchServer(int amount);
    /// Reports a human winner's win to the backend; a bot or no winner is ignored.
    void SaveWinToBackend(LobbyPlayer* winner, int gold);
    [[nodiscard]] bool TryConsumeBoneWard();
    void ResetCraftBuffs();

    // Commands (owner to server)
    void CmdUpgradeSkill(UISkillPanel::SkillType skill);
    void CmdCollectFirefly();

    // Reading (any side)
    [[nodiscard]] int Level() const { return level.Get(); }
    [[nodiscard]] int CurrentExp() const { return currentExp.Get(); }
    [[nodiscard]] int AvailableSkillPoints() const { return availableSkillPoints.Get(); }
    [[nodiscard]] int AttackSkill() const { return attackSkill.Get(); }
    [[nodiscard]] int DefenseSkill() const { return defenseSkill.Get(); }
    [[nodiscard]] int SpeedSkill() const { return speedSkill.Get(); }
    [[nodiscard]] int CritSkill() const { return critSkill.Get(); }
    [[nodiscard]] int TechSkill() const { return techSkill.Get(); }
    [[nodiscard]] int WonMatches() const { return wonMatches.Get(); }
    [[nodiscard]] float AttackBounceDistance() const { return attackBounceDistance; }
    [[nodiscard]] int RequiredExpForCurrentLevel() const { return RequiredExpFor(level.Get()); }
    /// Experience needed to leave a level: ceil(100 × 1.1^(level − 1)) in single precision,
    /// saturating at the int maximum.
    [[nodiscard]] static int RequiredExpFor(int forLevel);
    [[nodiscard]] int GetBasePhysicalDamage() const;
    [[nodiscard]] int GetTotalDamage() const;
    [[nodiscard]] int GetBaseDefense() const;
    [[nodiscard]] float GetBaseSpeed() const;
    [[nodiscard]] float GetTotalSpeed() const;
    [[nodiscard]] float GetBaseCrit() const;
    [[nodiscard]] float GetTotalCrit() const;
    [[nodiscard]] int GetBaseTechDamage() const;
    [[nodiscard]] bool RollCrit();
    [[nodiscard]] int ApplyCrit(int damage, bool isCrit) const;
    bool SpendSkillPoint();
    void SuppressNextLevelPopup() { suppressNextLevelPopup = true; }

    // Crafting (PlayerStatsCraft.cpp)
    /// Every result message a client is told, on that client.
    static inline engine::Event<const std::string&> OnCraftResult;
    void CmdCraftMaterial(int materialId);
    /// Server: crafts the recipe of that index for this player, answering the owner.
    void CraftRecipe(int recipeIndex);
    void TargetCraftResult(net::NetworkConnection* target, std::string message);
    [[nodiscard]] bool HasCraftBuff(CraftBuff buff) const;
    [[nodiscard]] bool BoneWardReady() const;

private:
    void OnLevelChanged(std::int32_t oldValue, std::int32_t newValue);
    void OnExpChanged(std::int32_t oldValue, std::int32_t newValue);
    void OnSkillPointsChangedInternal(std::int32_t oldValue, std::int32_t newValue);
    void ShowLevelPopup(int newLevel);
    [[nodiscard]] bool IsFireflyInRange(double now) const;
    engine::Task SaveWinRoutine(std::string token, std::string sessionId, int gold);
    [[nodiscard]] double NetworkNow() const;

    engine::Handle<PlayerAccount> acc;
    bool isInitialized = false;
    bool suppressNextLevelPopup = false;
    double nextFireflyTime = 0.0;
};

}  // namespace game
