/*
 * Holds the state and rules that monsters share, while behaviours such as CyclopsAI and SlimeAI
 * sit beside it on the same object. On the server it scales boss health at start, runs knockback
 * and alerts, and hands out chests and materials when Health reports a death. On clients the
 * synchronised elite flag and rise times lead to effects, marks and an entry in the World's list
 * of elites. The static target functions decide which player a monster may hunt.
 */
#include "game/monsters/Monster.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/math/Color.hpp"
#include "engine/ui/Canvas.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/combat/CombatFX.hpp"
#include "game/combat/Health.hpp"
#include "game/combat/TeamIdentity.hpp"
#include "game/crafting/Crafting.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/ArenaCamp.hpp"
#include "game/match/GameManager.hpp"
#include "game/match/MatchManager.hpp"
#include "game/monsters/CyclopsAI.hpp"
#include "game/monsters/DangerMark.hpp"
#include "game/monsters/EliteFX.hpp"
#include "game/monsters/SlimeAI.hpp"
#include "game/monsters/SpawnRiseFX.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerMove.hpp"

#include <algorithm>
#include <cmath>

namespace game {
namespace {

constexpr float BossFactorPerExtraPlayer = 0.35f;
constexpr float TeamBossFactor = 1.15f;
// Sits just above 1 so that a factor of 1 leaves the health untouched.
constexpr float NoBossScaling = 1.001f;
constexpr float AlertVolume = 0.45f;
constexpr float AlertPitchVariance = 0.08f;
constexpr float AlertHeight = 1.15f;
constexpr float EliteAlertHeight = 2.1f;
constexpr engine::Color AlertColor{255.0f / 255.0f, 210.0f / 255.0f, 58.0f / 255.0f, 1.0f};

/// The client's elites of one World.
struct ClientEliteList {
    std::vector<engine::Handle<Monster>> monsters;
};

/// The canvases below `root` (inactive ones too) with no canvas above them up to `root`.
std::vector<engine::ui::Canvas*> OutermostCanvases(engine::Object& root) {
    std::vector<engine::ui::Canvas*> found;
    for (engine::Object* child : root.Children()) {
        // Canvases nested inside this one inherit its scale. Listing them as well would make
        // ApplyEliteVisual shrink them twice, so the search stops here.
        if (auto* canvas = child->Get<engine::ui::Canvas>()) {
            found.push_back(canvas);
            continue;
        }
        for (engine::ui::Canvas* inner : OutermostCanvases(*child)) found.push_back(inner);
    }
    return found;
}

engine::Vec2 Towards(engine::Vec2 from, engine::Vec2 to, float maxStep) {
    const engine::Vec2 gap = to - from;
    const float length = gap.Length();
    // Returning the target itself lets a decaying push end at exactly zero instead of overshooting
    // and reversing.
    if (length <= maxStep || length == 0.0f) return to;
    return from + gap * (maxStep / length);
}

}  // namespace

Monster::Monster() { RegisterRpc<&Monster::RpcAlert>("RpcAlert"); }

void Monster::OnStartServer() {
    game::Health* health = Health();
    if (!health) return;
    health->OnDiedServer.Subscribe(this, [this] { HandleDiedServer(); });
    // The factor uses the match and the boss state as they stand at this moment. Behaviours marked
    // ISetsOwnHealth are left out, so their health is not scaled from here.
    const float factor = BossHealthFactor();
    if (factor > NoBossScaling && !SetsOwnHealth()) health->ScaleMaxHealth(factor);
}

game::Health* Monster::Health() const { return GetObject().Get<game::Health>(); }

TeamIdentity* Monster::Team() const { return GetObject().Get<TeamIdentity>(); }

double Monster::NetworkNow() const {
    // The server is asked first, so a process that is both server and client uses the server's
    // clock. With neither active the time is 0, and a default riseUntil of 0 then means not
    // rising.
    if (IsServerActive()) return Network().Server().Time();
    return IsClientActive() ? Network().Client().NetworkTime() : 0.0;
}

// Only the end is compared, so the delay before riseStart counts as rising too.
bool Monster::IsRising() const { return NetworkNow() < riseUntil.Get(); }

void Monster::OnStartClient() {
    if (isElite.Get()) ApplyEliteVisual();
    engine::Object& object = GetObject();
    const bool isHeadless = LootKit::Headless(GetWorld());
    if (IsRising() && !isHeadless && !object.Get<SpawnRiseFX>()) object.Add<SpawnRiseFX>();
    const auto* cyclops = object.Get<CyclopsAI>();
    // An elite cyclops already got its gold mark from ApplyEliteVisual; the red one is for the
    // rest, including a guardian that is not elite.
    if (!isElite.Get() && cyclops) DangerMark::Attach(*this, DangerMark::BossColor);
    if (!cyclops || !cyclops->isGuardian.Get()) return;
    ListAsClientElite();
    if (!isHeadless && !object.Get<EliteFX>()) object.Add<EliteFX>();
}

void Monster::OnDestroy() {
    auto* state = GetWorld().FindService<ClientEliteList>();
    if (!state) return;
    // Handles whose monster is already gone are dropped along with this one.
    std::erase_if(state->monsters,
                  [this](const engine::Handle<Monster>& entry) { return !entry.Get() || entry.Get() == this; });
}

std::vector<engine::Handle<Monster>>& Monster::ClientElites(engine::World& world) {
    return world.Service<ClientEliteList>().monsters;
}

void Monster::ListAsClientElite() {
    auto& list = ClientElites(GetWorld());
    // An elite guardian is listed by ApplyEliteVisual and again by OnStartClient, so duplicates
    // have to be caught here.
    const bool isListed = std::ranges::any_of(list, [this](const auto& entry) { return entry.Get() == this; });
    if (!isListed) list.emplace_back(this);
}

void Monster::OnEliteChanged(bool, bool newValue) {
    if (newValue) ApplyEliteVisual();
}

void Monster::ApplyEliteVisual() {
    // Both the start of the client and a change of the flag can lead here. A second pass would
    // halve the canvases again, to a quarter of their size.
    if (eliteVisualApplied) return;
    eliteVisualApplied = true;
    if (IsClientActive()) ListAsClientElite();
    ApplyEliteScale();
    for (engine::ui::Canvas* canvas : OutermostCanvases(GetObject())) {
        const engine::Vec3 scale = canvas->GetObject().LocalScale();
        // The monster's scale of 2 times 0.5 gives 1, which keeps bars and labels at their usual
        // size.
        canvas->GetObject().SetLocalScale(scale * 0.5f);
    }
    // This comes after the scaling because EliteFX reads the monster's scale once, in its Awake.
    if (!LootKit::Headless(GetWorld()) && !GetObject().Get<EliteFX>()) GetObject().Add<EliteFX>();
    if (IsClientActive()) DangerMark::Attach(*this, DangerMark::EliteColor);
}

bool Monster::IsBoss() const {
    if (isElite.Get() || GetObject().Get<CyclopsAI>()) return true;
    const auto* slime = GetObject().Get<SlimeAI>();
    return slime && slime->treasure.Get();
}

bool Monster::SetsOwnHealth() const {
    return std::ranges::any_of(GetObject().Components(), [](const auto& component) {
        return dynamic_cast<const ISetsOwnHealth*>(component.get()) != nullptr;
    });
}

bool Monster::BloodMoon() const {
    if (matchId.Get() < 0) return false;
    const GameManager* manager = GameManager::Instance(GetWorld());
    const Match* match = manager ? manager->GetMatch(matchId.Get()) : nullptr;
    return match && match->BloodMoon(GetWorld().GetTime().time);
}

float Monster::DamageMultiplier() const {
    // An ordinary monster hits for 1.3 times the base, an elite for 2.08 times, and an elite under
    // a blood moon for 2.912 times: a base of 10 becomes 13, 21 or 29.
    const float elite = isElite.Get() ? EliteDamage * MonsterDamageScale : MonsterDamageScale;
    return elite * (BloodMoon() ? BloodMoonDamage : 1.0f);
}

int Monster::ScaledDamage(int baseDamage) const {
    const float scaled = static_cast<float>(baseDamage) * DamageMultiplier();
    return static_cast<int>(std::nearbyint(scaled));
}

float Monster::BossHealthFactor() const {
    if (!ServerGuard("Monster.BossHealthFactor")) return 0.0f;
    if (!IsBoss()) return 1.0f;
    const GameManager* manager = GameManager::Instance(GetWorld());
    const Match* match = manager ? manager->GetMatch(matchId.Get()) : nullptr;
    if (!match) return 1.0f;
    // Four players give 1 + 0.35 * 3 = 2.05, and team deathmatch raises that to about 2.36. An
    // empty match counts as having no extra players, so the factor never drops below 1.
    const float extraPlayers = static_cast<float>(std::max(0, match->PlayerCount() - 1));
    const float factor = 1.0f + BossFactorPerExtraPlayer * extraPlayers;
    return match->mode == GameMode::TeamDeathmatch ? factor * TeamBossFactor : factor;
}

void Monster::StartRising(bool fromSky, float delay) {
    if (!ServerGuard("Monster.StartRising")) return;
    riseFromSky = fromSky;
    riseStart = NetworkNow() + static_cast<double>(delay);
    // Builds on the riseStart set just above. A sky rise requested at time 100 with a delay of 0.5
    // starts at 100.5 and ends at 101.4.
    riseUntil = riseStart.Get() + static_cast<double>(fromSky ? SkyRiseDuration : RiseDuration);
}

void Monster::MakeElite() {
    if (!ServerGuard("Monster.MakeElite")) return;
    // The multipliers below would stack if this ran twice, for example from 25 experience to 100
    // and then 400.
    if (isElite.Get()) return;
    isElite = true;
    experience *= static_cast<std::int32_t>(EliteHealth);
    if (game::Health* health = Health()) health->ScaleMaxHealth(EliteHealth);
    ApplyEliteScale();
}

void Monster::ApplyEliteScale() { GetObject().SetLocalScale({EliteScale, EliteScale, 1.0f}); }

void Monster::Knockback(engine::Vec2 velocity, float stun) {
    if (!ServerGuard("Monster.Knockback")) return;
    knockVelocity = velocity;
    pushTimer = PushDuration;
    // A weaker hit cannot shorten a stun: with 0.5 s left, a new stun of 0.2 s changes nothing,
    // although the push is still replaced.
    stunTimer = std::max(stunTimer, stun);
}

Monster::KnockbackStep Monster::TickKnockback(float dt) {
    // The flags are taken before the timers run down, so the tick in which a timer expires still
    // reports it.
    KnockbackStep step{.busy = stunTimer > 0.0f || pushTimer > 0.0f, .delta = {}, .stunned = stunTimer > 0.0f};
    if (step.busy && pushTimer > 0.0f) {
        pushTimer -= dt;
        // The step uses the velocity before it decays. At 10 units per second and dt = 0.02 the
        // monster moves 0.2 units, then slows to 9.4.
        step.delta = knockVelocity * dt;
        knockVelocity = Towards(knockVelocity, {}, PushDecay * dt);
    }
    if (step.busy && stunTimer > 0.0f) stunTimer -= dt;
    return step;
}

void Monster::Alert() {
    if (!ServerGuard("Monster.Alert")) return;
    const double now = GetWorld().GetTime().time;
    if (now < nextAlertTime) return;
    nextAlertTime = now + AlertInterval;
    RpcAlert();
}

void Monster::RpcAlert() {
    // When the call has been handed on, nothing more happens here; the sound and the number belong
    // to the process that runs it.
    if (ForwardRpc<&Monster::RpcAlert>()) return;
    if (LootKit::Headless(GetWorld())) return;
    const float rise = isElite.Get() ? EliteAlertHeight : AlertHeight;
    CombatFX::ShowNumber(GetWorld(), GetObject().Position().XY() + engine::Vec2{0.0f, rise}, "!", AlertColor, true);
    GameAudio::PlayAt(GetWorld(), "monster_alert", GetObject().Position(), AlertVolume, AlertPitchVariance);
}

void Monster::HandleDiedServer() {
    if (!ServerGuard("Monster.HandleDiedServer")) return;
    LeaveBonusChests();
    Crafting::DropMaterials(*this);
}

void Monster::LeaveBonusChests() {
    GameManager* manager = GameManager::Instance(GetWorld());
    if (!manager) return;
    const engine::Vec3 at = GetObject().Position();
    // An elite guardian passes both checks and leaves two chests, one from each call.
    if (isElite.Get()) manager->SpawnBonusChest(matchId.Get(), at, false);
    const auto* cyclops = GetObject().Get<CyclopsAI>();
    if (!cyclops || !cyclops->isGuardian.Get()) return;
    manager->SpawnBonusChest(matchId.Get(), at, true);
    if (MatchManager* matches = MatchManager::Instance(GetWorld())) {
        matches->AnnounceToMatch(matchId.Get(), CyclopsAI::FallenText);
    }
}

bool Monster::IsValidTarget(const engine::World& world, const Player& player, int monsterMatchId) {
    const game::Health* health = player.Health();
    if (!health || !health->IsAlive()) return false;
    const auto* record = player.GetObject().Get<LobbyPlayer>();
    if (!record || record->currentMatchId.Get() < 0) return false;
    const int playerMatch = record->currentMatchId.Get();
    // A negative monster match accepts players of any match, but the player must still be in one.
    if (monsterMatchId >= 0 && playerMatch != monsterMatchId) return false;
    if (ArenaCamp::IsSheltered(world, player.GetObject().Position().XY(), playerMatch)) return false;
    const auto* move = player.GetObject().Get<PlayerMove>();
    // A player without PlayerMove counts as free to move.
    return !move || move->canMove.Get();
}

Player* Monster::NearestTarget(const engine::World& world, engine::Vec2 from, int monsterMatchId, float limit) {
    Player* best = nullptr;
    // Starting from the limit makes one strict comparison serve both rules: a player exactly at
    // the limit is refused, and NoLimit admits any finite distance.
    float bestDistance = limit;
    for (Player* player : Player::ActivePlayers(world)) {
        if (!player || !IsValidTarget(world, *player, monsterMatchId)) continue;
        const float distance = (player->GetObject().Position().XY() - from).Length();
        if (distance < bestDistance) {
            best = player;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace game
