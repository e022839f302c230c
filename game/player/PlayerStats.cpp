/*
 * Turns experience into levels and levels into skill points, and computes a character's damage,
 * defense, speed and crit from level, skills and equipment. Requests from the owner enter through
 * the Cmd methods and are checked again on the server, which writes the synchronised values. On
 * clients the change hooks then turn those writes into interface events, the level popup and its
 * sound. Bone ward times are kept on the network clock so that both sides can compare them. A won
 * match is posted to the backend by a coroutine, which copies the returned gold into the account.
 */
#include "game/player/PlayerStats.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/json/Json.hpp"
#include "engine/log/Log.hpp"
#include "engine/web/WorldWeb.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/combat/Health.hpp"
#include "game/dto/AddWinRequest.hpp"
#include "game/dto/AddWinResponse.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/GameManager.hpp"
#include "game/match/Match.hpp"
#include "game/network/BackendConfig.hpp"
#include "game/network/DebugSettings.hpp"
#include "game/player/NetworkEquipment.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/popups/LevelPopup.hpp"
#include "game/ui/UISkillBar.hpp"

#include <cmath>
#include <limits>
#include <math.h>

namespace game {
namespace {

constexpr const char* Tag = "stats";

// In the default rounding mode a half goes to the even neighbour: 2.5 becomes 2 and 3.5 becomes 4.
int RoundHalfEven(float value) { return static_cast<int>(std::nearbyint(value)); }

}  // namespace

PlayerStats::PlayerStats() {
    RegisterCommand<&PlayerStats::CmdUpgradeSkill>("CmdUpgradeSkill");
    RegisterCommand<&PlayerStats::CmdCollectFirefly>("CmdCollectFirefly");
    RegisterCommand<&PlayerStats::CmdCraftMaterial>("CmdCraftMaterial");
    RegisterTarget<&PlayerStats::TargetCraftResult>("TargetCraftResult");
}

void PlayerStats::Awake() { acc = GetObject().Get<PlayerAccount>(); }

// ---- Experience and levels (server) ----

int PlayerStats::RequiredExpFor(int forLevel) {
    // Level 1 gives an exponent of 0 and so needs 100; level 2 needs 110.
    const float growth = ::powf(1.1f, static_cast<float>(forLevel - 1));
    const float required = std::ceil(100.0f * growth);
    // Past the int range (about level 200) the requirement stays at the maximum.
    if (!std::isfinite(required) || required >= 2147483648.0f) return std::numeric_limits<int>::max();
    return static_cast<int>(required);
}

void PlayerStats::AddExp(int amount) {
    if (!ServerGuard("PlayerStats.AddExp")) return;
    currentExp = currentExp.Get() + amount;
    // One gain can cover several levels. From level 1 with 0 experience, 250 pays 100 and then
    // 110, ending at level 3 with 40 left. The cost has to be subtracted before AddLevel, which
    // raises the requirement.
    while (currentExp.Get() >= RequiredExpForCurrentLevel()) {
        currentExp = currentExp.Get() - RequiredExpForCurrentLevel();
        AddLevel(1);
    }
    OnExpChangedUI.Invoke(currentExp.Get(), RequiredExpForCurrentLevel());
}

// Grants one skill point per level gained. SetLevel and ApplySavedLevel change the level alone and
// leave the points as they are.
void PlayerStats::AddLevel(int amount) {
    if (!ServerGuard("PlayerStats.AddLevel")) return;
    level = level.Get() + amount;
    availableSkillPoints = availableSkillPoints.Get() + amount;
}

void PlayerStats::SetLevel(int newLevel) {
    if (!ServerGuard("PlayerStats.SetLevel")) return;
    level = std::max(1, newLevel);
}

void PlayerStats::ApplySavedLevel(int savedLevel) {
    if (!ServerGuard("PlayerStats.ApplySavedLevel")) return;
    level = savedLevel;
}

// Trades one available point for one step in the chosen skill; without a point nothing changes and
// no event is raised.
void PlayerStats::UpgradeSkillServer(UISkillPanel::SkillType skill) {
    if (!ServerGuard("PlayerStats.UpgradeSkillServer")) return;
    if (availableSkillPoints.Get() <= 0) return;
    availableSkillPoints = availableSkillPoints.Get() - 1;
    switch (skill) {
        case UISkillPanel::SkillType::Attack:
            attackSkill = attackSkill.Get() + 1;
            break;
        case UISkillPanel::SkillType::Defense:
            defenseSkill = defenseSkill.Get() + 1;
            break;
        case UISkillPanel::SkillType::Speed:
            speedSkill = speedSkill.Get() + 1;
            break;
        case UISkillPanel::SkillType::Crit:
            critSkill = critSkill.Get() + 1;
            break;
        case UISkillPanel::SkillType::Tech:
            techSkill = techSkill.Get() + 1;
            break;
    }
    OnSkillPointsChanged.Invoke();
}

void PlayerStats::AddWonMatchServer(int amount) {
    if (!ServerGuard("PlayerStats.AddWonMatchServer")) return;
    wonMatches = wonMatches.Get() + amount;
}

// Takes a point without raising a skill, so the caller must provide what it pays for. False means
// that nothing was taken.
bool PlayerStats::SpendSkillPoint() {
    if (availableSkillPoints.Get() <= 0) return false;
    availableSkillPoints = availableSkillPoints.Get() - 1;
    OnSkillPointsChanged.Invoke();
    return true;
}

// ---- Commands ----

void PlayerStats::CmdUpgradeSkill(UISkillPanel::SkillType skill) {
    // A true result means the call was passed on to the server, so the rest is the server's part.
    if (ForwardCommand<&PlayerStats::CmdUpgradeSkill>(skill)) return;
    UpgradeSkillServer(skill);
}

void PlayerStats::CmdCollectFirefly() {
    if (ForwardCommand<&PlayerStats::CmdCollectFirefly>()) return;
    const double now = GetWorld().GetTime().time;
    // The range check must pass before the lines below, which use the record, the manager and the
    // match without testing them for null. A request that comes too early is dropped and does not
    // extend the wait.
    if (now < nextFireflyTime || !IsFireflyInRange(now)) return;
    const LobbyPlayer* record = GetObject().Get<LobbyPlayer>();
    const Match* match = GameManager::Instance(GetWorld())->GetMatch(record->currentMatchId.Get());
    const bool isBloom = now < match->fireflyBloomUntil;
    // A bloom both shortens the wait and doubles the gain: 12 experience every 0.35 s at best,
    // against 6 every second.
    nextFireflyTime = now + (isBloom ? BloomFireflyCooldown : FireflyCooldown);
    AddExp(isBloom ? BloomFireflyExp : FireflyExp);
}

// Accepts a living player in a match who stands in a ring around the match centre, both edges
// included. The ring runs from 15 to 24 units and during a bloom from 4 to 24, so a player 10
// units out can collect only while a bloom lasts.
bool PlayerStats::IsFireflyInRange(double now) const {
    const LobbyPlayer* record = GetObject().Get<LobbyPlayer>();
    const Health* health = GetObject().Get<Health>();
    const GameManager* manager = GameManager::Instance(GetWorld());
    if (!record || record->currentMatchId.Get() < 0 || !health || !health->IsAlive() || !manager) return false;
    const Match* match = manager->GetMatch(record->currentMatchId.Get());
    if (!match) return false;
    const bool isBloom = now < match->fireflyBloomUntil;
    const engine::Vec3 position = GetObject().Position();
    const float dx = position.x - match->centerPosition.x;
    const float dy = position.y - match->centerPosition.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    if (distance < (isBloom ? BloomFireflyInnerRadius : FireflyInnerRadius)) return false;
    return distance <= FireflyOuterRadius;
}

// ---- Stat formulas ----

int PlayerStats::GetBasePhysicalDamage() const { return 10 + level.Get() + attackSkill.Get(); }

int PlayerStats::GetTotalDamage() const {
    int damage = GetBasePhysicalDamage();
    if (const auto* equipment = GetObject().Get<NetworkEquipment>()) {
        if (auto weapon = equipment->CurrentWeaponItem()) damage += weapon->damage;
    }
    const Health* health = GetObject().Get<Health>();
    const float factor = health ? health->DamageFactor() : 1.0f;
    // Only a factor above 1 counts; a lower one leaves the damage as it is. At level 1 with attack
    // 1 and a weapon of 3 the sum is 15, and a factor of 1.5 gives 22.5, rounded to 22.
    if (factor > 1.0f) damage = RoundHalfEven(factor * static_cast<float>(damage));
    return damage;
}

int PlayerStats::GetBaseDefense() const { return level.Get() + defenseSkill.Get(); }

float PlayerStats::GetBaseSpeed() const {
    // Each level adds 1 and each speed point 2; level 1 with one speed point gives 0 + 20 + 2 =
    // 22.
    return static_cast<float>(level.Get() - 1) + 20.0f + 2.0f * static_cast<float>(speedSkill.Get());
}

float PlayerStats::GetTotalSpeed() const {
    const auto* equipment = GetObject().Get<NetworkEquipment>();
    return GetBaseSpeed() + (equipment ? equipment->GetTotalSpeed() : 0.0f);
}

float PlayerStats::GetBaseCrit() const {
    // A chance as a fraction: 0.1 to begin with, 0.005 for each level after the first and 0.01 per
    // crit point. Level 21 with one point gives 0.01 + 0.1 + 0.1 = 0.21.
    return 0.01f * static_cast<float>(critSkill.Get()) + (static_cast<float>(level.Get() - 1) / 200.0f + 0.1f);
}

float PlayerStats::GetTotalCrit() const {
    float crit = GetBaseCrit();
    if (const auto* equipment = GetObject().Get<NetworkEquipment>()) {
        if (auto weapon = equipment->CurrentWeaponItem()) crit += weapon->critChanceBonus;
    }
    return crit;
}

int PlayerStats::GetBaseTechDamage() const {
    int damage = level.Get() + techSkill.Get();
    if (const auto* equipment = GetObject().Get<NetworkEquipment>()) {
        if (auto helmet = equipment->GetItemSafe<HelmetItemSO>(equipment->helmetID.Get())) damage += helmet->techBonus;
    }
    return damage;
}

bool PlayerStats::RollCrit() { return GetWorld().random.Value() < GetTotalCrit(); }

// Takes the outcome of a roll instead of rolling itself. With the default multiplier of 1.5, 13
// becomes 19.5 and then 20, while 15 becomes 22.5 and then 22.
int PlayerStats::ApplyCrit(int damage, bool isCrit) const {
    if (!isCrit) return damage;
    return RoundHalfEven(critMultiplier * static_cast<float>(damage));
}

// ---- Craft buffs ----

bool PlayerStats::HasCraftBuff(CraftBuff buff) const {
    // The buffs are separate bits, so a value of 5 holds BoneWard and ChestSight together. Asking
    // for None gives false, as its mask is 0.
    return (craftBuffs.Get() & static_cast<std::uint8_t>(buff)) != 0;
}

bool PlayerStats::BoneWardReady() const {
    return HasCraftBuff(CraftBuff::BoneWard) && NetworkNow() >= boneWardReadyAt.Get();
}

bool PlayerStats::TryConsumeBoneWard() {
    if (!BoneWardReady()) return false;
    // The buff itself stays; only its ready time moves 12 s ahead, and BoneWardReady refuses until
    // then.
    boneWardReadyAt = NetworkNow() + BoneWardCooldown;
    return true;
}

void PlayerStats::ResetCraftBuffs() {
    craftBuffs = 0;
    boneWardReadyAt = 0.0;
}

// The server's clock comes first, also where a client is active beside it, because the ready time
// is written in server time. With neither side active the time is 0.
double PlayerStats::NetworkNow() const {
    if (IsServerActive()) return Network().Server().Time();
    return IsClientActive() ? Network().Client().NetworkTime() : 0.0;
}

// ---- Hooks (clients) ----

void PlayerStats::OnLevelChanged(std::int32_t oldValue, std::int32_t newValue) {
    if (oldValue == newValue) return;
    // The first change only marks the level as known, so a level that arrives at the start brings
    // no popup or sound. Listeners and the player's name are still updated for it.
    const bool wasInitialized = isInitialized;
    isInitialized = true;
    OnLevelUpdated.Invoke(newValue);
    if (wasInitialized) {
        // The suppression lasts for a single change and is used up here; the first change does not
        // use it up.
        if (suppressNextLevelPopup) {
            suppressNextLevelPopup = false;
        } else if (IsLocalPlayer()) {
            ShowLevelPopup(newValue);
            GameAudio::Play(GetWorld(), "level_up", 0.7f, 0.0f);
        }
    }
    if (PlayerAccount* account = acc.Get()) account->UpdatePlayerName();
}

void PlayerStats::OnExpChanged(std::int32_t, std::int32_t newValue) {
    OnExpChangedUI.Invoke(newValue, RequiredExpForCurrentLevel());
}

void PlayerStats::ShowLevelPopup(int newLevel) {
    if (levelPopupPrefab.empty()) return;
    engine::World& world = GetWorld();
    const engine::Vec3 at = GetObject().Position() + engine::Vec3{world.random.Range(-0.3f, 0.3f), 1.5f, 0.0f};
    engine::Object* label = world.Instantiate(levelPopupPrefab, at);
    if (!label) return;
    label->SetPosition(at);  // a canvas's own layout would otherwise pin it to the origin
    if (LevelPopup* popup = label->Get<LevelPopup>()) popup->Setup(newLevel);
}

// Spending points also raises the event, but the bar opens only when the local player's points go
// up during a match.
void PlayerStats::OnSkillPointsChangedInternal(std::int32_t oldValue, std::int32_t newValue) {
    OnSkillPointsChanged.Invoke();
    if (newValue <= oldValue || !IsLocalPlayer()) return;
    const LobbyPlayer* record = GetObject().Get<LobbyPlayer>();
    if (!record || !record->IsInMatch()) return;
    if (UISkillBar* bar = UISkillBar::Instance(GetWorld())) bar->OpenForNewPoints();
}

// ---- The win save ----

void PlayerStats::SaveWinToBackend(LobbyPlayer* winner, int gold) {
    if (!ServerGuard("PlayerStats.SaveWinToBackend")) return;
    if (!winner || winner->isBot.Get()) return;
    const PlayerAccount* account = winner->GetObject().Get<PlayerAccount>();
    // A missing account and a missing value both become an empty string, so the one check below
    // covers every case.
    const std::string token = account ? account->GetBackendJwtToken().value_or(std::string()) : std::string();
    const std::string sessionId = account ? account->GetBackendSessionId().value_or(std::string()) : std::string();
    // Only the winner's own login may pay the winner: no other credentials stand in.
    if (token.empty() || sessionId.empty()) {
        engine::log::Warn(Tag, "SaveWin übersprungen: keine Anmeldedaten für {0}.", winner->DisplayName());
        return;
    }
    StartCoroutine(SaveWinRoutine(token, sessionId, gold));
}

// The strings are taken by value because the coroutine goes on after SaveWinToBackend has returned
// and its locals are gone.
engine::Task PlayerStats::SaveWinRoutine(std::string token, std::string sessionId, int gold) {
    const engine::Handle<PlayerStats> self(this);
    engine::World& world = GetWorld();
    const std::string body = engine::json::ToJson(dto::AddWinRequest{.gold = gold});
    BackendConfig::Headers headers = BackendConfig::SessionHeaders(token, sessionId);
    DebugSettings::AddServerKey(headers);
    engine::web::WebRequestPtr request = engine::web::WebClientOf(world).PostJson(BackendConfig::Of(world).AddWin(),
                                                                                  body, headers, WinSaveTimeoutSeconds);
    co_await engine::web::Await(request);
    // A failed request is logged and not repeated; the account's gold stays as it was.
    if (!request->IsSuccess()) {
        engine::log::Error(Tag, "SaveWin HTTP Fehler: {0}", request->Status());
        engine::log::Error(Tag, "{}", request->Error());
        engine::log::Error(Tag, "{}", request->Body());
        co_return;
    }
    engine::log::Info(Tag, "Win erfolgreich gespeichert: {}", request->Body());
    const auto reply = engine::json::FromJson<dto::AddWinResponse>(request->Body());
    if (reply.outcome != engine::json::ReadOutcome::Record) co_return;
    // The component may have gone while the request was under way, so it is looked up again
    // through the handle. A returned gold below 1 is not applied.
    PlayerStats* stats = self.Get();
    PlayerAccount* account = stats ? stats->acc.Get() : nullptr;
    if (account && reply.record.gold >= 1) account->SetGold(reply.record.gold);
}

}  // namespace game
