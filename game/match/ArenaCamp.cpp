/*
 * Runs the camps of a match, with the server deciding and the clients showing the result. Spawn on
 * the server and the spawn handler on a client both build the object through CreateObject. A camp
 * enters a registry held by its World in Awake and leaves it in OnDestroy, and the static queries
 * read that registry. A shelter works frame by frame through Update, while a shrine waits for a
 * click that travels from TryActivateShrine through CmdActivate to Bless and RpcBlessed. Once
 * active turns false the camp is spent, as nothing here turns it on again after Spawn.
 */
#include "game/match/ArenaCamp.hpp"

#include "engine/core/Handle.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/math/MathUtil.hpp"

#include "net/core/NetworkClient.hpp"
#include "net/core/NetworkConnection.hpp"
#include "net/core/NetworkContext.hpp"
#include "net/core/NetworkIdentity.hpp"
#include "net/core/NetworkServer.hpp"

#include "game/audio/GameAudio.hpp"
#include "game/combat/CombatFX.hpp"
#include "game/combat/Health.hpp"
#include "game/drop_loot/LootKit.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/match/ArenaCampVisual.hpp"
#include "game/match/GameManager.hpp"
#include "game/match/Match.hpp"
#include "game/match/WorldBorder.hpp"
#include "game/player/PlayerStats.hpp"

#include <algorithm>

namespace game {
namespace {

// One list per World, kept as a service. It holds handles rather than pointers, so readers must
// skip entries whose camp has gone.
struct CampRegistry {
    std::vector<engine::Handle<ArenaCamp>> camps;
};

// BlessingText spells these bonuses out in fixed strings, so a changed value needs its text
// changed too.
constexpr float MightBonus = 0.25f;
constexpr float HasteBonus = 0.3f;
constexpr int GuardBonus = 5;
constexpr float RenewalShare = 0.6f;
constexpr int WisdomExp = 60;
// Must match the number of Blessing values, which run from 0 without gaps, because CmdActivate
// casts a random number below it to the enum.
constexpr int BlessingCount = 5;
/// The clickable box of a shrine around its base.
constexpr float ShrineHalfWidth = 0.75f;
constexpr float ShrineBelow = 0.4f;
constexpr float ShrineAbove = 2.1f;
constexpr float CentreTolerance = 0.01f;

float Distance(engine::Vec2 a, engine::Vec2 b) { return (a - b).Length(); }

}  // namespace

ArenaCamp::ArenaCamp() {
    // Players do not own the camps, so the command has to be open to clients without authority.
    // CmdActivate does its own checks on the sender instead.
    RegisterCommand<&ArenaCamp::CmdActivate>("CmdActivate", {.requiresAuthority = false});
    RegisterRpc<&ArenaCamp::RpcBlessed>("RpcBlessed");
}

void ArenaCamp::Awake() {
    GetWorld().Service<CampRegistry>().camps.emplace_back(this);
    // Spawn sets the kind only after CreateObject has returned, so the visual must not rely on it
    // at the moment it is added here.
    if (!LootKit::Headless(GetWorld())) GetObject().Add<ArenaCampVisual>();
}

// Drops this camp and, in the same pass, other entries whose handles have become empty.
void ArenaCamp::OnDestroy() {
    const engine::Handle<ArenaCamp> self(this);
    std::erase_if(GetWorld().Service<CampRegistry>().camps,
                  [&self](const engine::Handle<ArenaCamp>& camp) { return camp == self || !camp; });
}

// ---- Building and spawning ----

engine::Object* ArenaCamp::Spawn(engine::World& world, int matchId, engine::Vec3 position, Kind kind) {
    net::NetworkServer& server = net::NetworkContext::Of(world).Server();
    if (!server.IsActive()) {
        engine::log::Warn("net", "[Server] function 'ArenaCamp.Spawn' called when server was not active");
        return nullptr;
    }
    engine::Object& object = CreateObject(world, position);
    auto* camp = object.Get<ArenaCamp>();
    // Match, kind and state are written before the server spawns the object, so it does not go out
    // with the defaults of match -1 and Shelter.
    camp->matchId = matchId;
    camp->kind = kind;
    camp->active = true;
    server.Spawn(object);
    return &object;
}

engine::Object& ArenaCamp::CreateObject(engine::World& world, engine::Vec3 position) {
    engine::Object& object = world.CreateObject("ArenaCamp");
    // Kept inactive until the identity, its asset id and the camp component are all in place, so
    // the object does not run half built.
    object.SetActive(false);
    object.SetPosition(position);
    object.Add<net::NetworkIdentity>().SetAssetId(AssetId);
    object.Add<ArenaCamp>();
    object.SetActive(true);
    return object;
}

// Both handlers hold the World by reference, so it must outlive their registration. Only the
// position is read from the message here; match and kind are synchronised values.
void ArenaCamp::RegisterClientSpawner(engine::World& world) {
    net::NetworkContext::Of(world).Client().RegisterSpawnHandler(
        AssetId,
        [&world](const net::SpawnMessage& message) -> engine::Object* {
            return &CreateObject(world, {message.x, message.y, message.z});
        },
        [&world](engine::Object& object) { world.Destroy(object); });
}

// ---- Queries ----

engine::Vec2 ArenaCamp::Center() const {
    // A shelter is measured from its fire, not its object: a camp at (10, 5) has its centre at
    // (10.55, 4.65).
    const engine::Vec2 position = GetObject().Position().XY();
    return IsShelter() ? position + FireOffset : position;
}

// Builds a new list at each call. The pointers are meant for immediate use, since a camp may be
// destroyed later.
std::vector<ArenaCamp*> ArenaCamp::All(const engine::World& world) {
    std::vector<ArenaCamp*> live;
    if (const auto* registry = world.FindService<CampRegistry>()) {
        for (const engine::Handle<ArenaCamp>& camp : registry->camps) {
            if (ArenaCamp* found = camp.Get(); found && !found->IsDestroyed()) live.push_back(found);
        }
    }
    return live;
}

bool ArenaCamp::IsSheltered(const engine::World& world, engine::Vec2 pos, int matchId) {
    // A camp without a match carries -1, so a negative id would otherwise match it and count as
    // shelter.
    if (matchId < 0) return false;
    return std::ranges::any_of(All(world), [&](const ArenaCamp* camp) {
        return camp->active.Get() && camp->matchId.Get() == matchId && camp->IsShelter() &&
               Distance(camp->Center(), pos) <= ShelterRadius;
    });
}

engine::Color32 ArenaCamp::BlessingColor(Blessing blessing) {
    switch (blessing) {
        case Blessing::Might: return {255, 90, 74, 255};
        case Blessing::Swiftness: return {255, 240, 154, 255};
        case Blessing::StoneSkin: return {200, 208, 232, 255};
        case Blessing::Renewal: return {95, 216, 106, 255};
        // Wisdom takes this colour, and so would a value outside the enum.
        default: return {143, 240, 255, 255};
    }
}

const char* ArenaCamp::BlessingText(Blessing blessing) {
    switch (blessing) {
        case Blessing::Might: return "Blessing of Might: +25% damage for 40s";
        case Blessing::Swiftness: return "Blessing of Swiftness: +30% speed for 40s";
        case Blessing::StoneSkin: return "Blessing of Stone: +5 defense for 40s";
        case Blessing::Renewal: return "Blessing of Renewal: you feel refreshed";
        default: return "Blessing of Wisdom: +60 XP";
    }
}

// ---- Server frame of a shelter ----

void ArenaCamp::Update() {
    // Shrines leave here, so neither the zone nor the match start affects them; they change only
    // through CmdActivate.
    if (!IsServerActive() || !IsShelter() || !active.Get()) return;
    GameManager* manager = GameManager::Instance(GetWorld());
    Match* match = manager ? manager->GetMatch(matchId.Get()) : nullptr;
    if (!match || !match->hasStarted) return;
    // The fire goes out for good once the zone has passed over it.
    const WorldBorder* border = match->border.Get();
    if (border && border->HasStarted() && border->IsOutside(Center())) {
        active = false;
        return;
    }
    PushMonsters(*match);
    HealPlayers(*match);
}

// Moves each monster inside PushRadius straight away from the fire at a fixed speed, whatever its
// distance. At 3 units per second a frame of 0.02 s shifts it by 0.06. The push radius of 2.6 lies
// 0.2 beyond the healing radius, so monsters are driven past the edge of the sheltered area.
void ArenaCamp::PushMonsters(Match& match) {
    const float step = PushSpeed * GetWorld().GetTime().deltaTime;
    const engine::Vec2 centre = Center();
    for (const engine::Handle<engine::Object>& entry : match.monsters) {
        engine::Object* monster = entry.Get();
        if (!monster || monster->IsDestroyed()) continue;
        const engine::Vec3 at = monster->Position();
        const engine::Vec2 away = at.XY() - centre;
        const float length = away.Length();
        if (length >= PushRadius) continue;
        engine::Vec2 direction = away / length;
        // This close to the fire the direction is unreliable, and at length 0 the division gives
        // no usable one, so a random direction replaces it. A random vector too short to normalise
        // leaves the monster for the next frame.
        if (length <= CentreTolerance) {
            const engine::Vec2 random = GetWorld().random.InsideUnitCircle();
            if (random.Length() < 1e-5f) continue;
            direction = random / random.Length();
        }
        monster->SetPosition({at.x + direction.x * step, at.y + direction.y * step, at.z});
    }
}

// Heals in ticks rather than each frame: 3 health every 2 seconds for living, hurt players in
// reach. The timer starts at 0, so the first tick comes with the first frame that gets here, and
// it is shared by all players, so someone who arrives late waits for the next tick.
void ArenaCamp::HealPlayers(Match& match) {
    regenTimer -= GetWorld().GetTime().deltaTime;
    if (regenTimer > 0.0f) return;
    regenTimer = RegenInterval;
    const double now = GetWorld().GetTime().time;
    const engine::Vec2 centre = Center();
    for (const engine::Handle<LobbyPlayer>& entry : match.players) {
        LobbyPlayer* player = entry.Get();
        Health* health = player && !player->IsDestroyed() ? player->Health() : nullptr;
        if (!health || !health->IsAlive() || health->CurrentHealth() >= health->maxHealth.Get()) continue;
        // Damage taken less than 3 seconds ago skips this tick only; the player is looked at again
        // on the next one.
        if (now - static_cast<double>(health->LastDamageTime()) < RegenAfterDamage) continue;
        if (Distance(player->GetObject().Position().XY(), centre) <= ShelterRadius) health->Heal(RegenAmount);
    }
}

// ---- Shrines ----

bool ArenaCamp::TryActivateShrine(engine::World& world, engine::Vec2 playerPos, engine::Vec2 mouseWorld) {
    // Takes the first match in registry order, not the nearest. A true result means the request
    // was made, not that the server granted it.
    for (ArenaCamp* camp : All(world)) {
        if (camp->IsShelter() || !camp->active.Get()) continue;
        const engine::Vec2 base = camp->GetObject().Position().XY();
        // The client's reach of 1.7 is shorter than the server's 2.6, so a player who moves a
        // little while the request travels is still accepted.
        if (Distance(playerPos, base) > ShrineRangeClient) continue;
        // The box reaches further up than down because the stone stands on its base. For a base at
        // (4, 2) it spans x 3.25 to 4.75 and y 1.6 to 4.1.
        const bool underPointer = mouseWorld.x >= base.x - ShrineHalfWidth && mouseWorld.x <= base.x + ShrineHalfWidth &&
                                  mouseWorld.y >= base.y - ShrineBelow && mouseWorld.y <= base.y + ShrineAbove;
        if (!underPointer) continue;
        camp->CmdActivate();
        return true;
    }
    return false;
}

// Every request that does not qualify is dropped without a word.
void ArenaCamp::CmdActivate() {
    if (ForwardCommand<&ArenaCamp::CmdActivate>()) return;
    net::NetworkConnection* sender = CommandSender();
    if (IsShelter() || !sender || !active.Get()) return;
    // The player comes from the sender's connection and not from an argument, so a client can ask
    // only for itself.
    net::NetworkIdentity* own = sender->identity.Get();
    LobbyPlayer* player = own ? own->GetObject().Get<LobbyPlayer>() : nullptr;
    if (!player || player->currentMatchId.Get() != matchId.Get()) return;
    const Health* health = player->Health();
    if (!health || !health->IsAlive()) return;
    if (Distance(own->GetObject().Position().XY(), GetObject().Position().XY()) > ShrineRangeServer) return;
    // Spent before anything is given, so a second request of the same frame finds it used.
    active = false;
    // Both ends are included, so the draw gives 0 to 4, each one a Blessing value.
    const auto blessing = static_cast<Blessing>(GetWorld().random.RangeInclusive(0, BlessingCount - 1));
    Bless(*player, blessing);
    player->TargetKillFeed(nullptr, BlessingText(blessing));
    RpcBlessed(blessing);
}

// Needs a player with a Health component, which CmdActivate has checked. Might, Swiftness and
// StoneSkin last for BlessingSeconds, while Renewal and Wisdom act at once. Renewal heals 60% of
// the maximum, so 72 for a maximum of 120. Wisdom gives nothing to a player without stats.
void ArenaCamp::Bless(LobbyPlayer& player, Blessing blessing) {
    Health& health = *player.Health();
    switch (blessing) {
        case Blessing::Might: health.AddMight(MightBonus, BlessingSeconds); break;
        case Blessing::Swiftness: health.AddHaste(HasteBonus, BlessingSeconds); break;
        case Blessing::StoneSkin: health.AddGuard(GuardBonus, BlessingSeconds); break;
        case Blessing::Renewal:
            health.Heal(engine::math::RoundToInt(health.maxHealth.Get() * RenewalShare));
            break;
        case Blessing::Wisdom:
            if (PlayerStats* stats = player.Stats()) stats->AddExp(WisdomExp);
            break;
    }
}

void ArenaCamp::RpcBlessed(Blessing blessing) {
    if (ForwardRpc<&ArenaCamp::RpcBlessed>(blessing)) return;
    engine::World& world = GetWorld();
    // Checked after forwarding, so a server without a display still passes the call on and only
    // skips its own effects.
    if (LootKit::Headless(world)) return;
    const engine::Vec2 at = GetObject().Position().XY();
    const engine::Vec2 up{0.0f, 1.0f};
    CombatFX::Sparks(world, at + engine::Vec2{0.0f, 1.0f}, up, 14, BlessingColor(blessing).ToColor());
    CombatFX::Sparks(world, at + engine::Vec2{0.0f, 1.4f}, up, 8, engine::Color{1.0f, 1.0f, 1.0f, 1.0f});
    GameAudio::PlayAt(world, "shrine_bless", GetObject().Position(), 0.7f, 0.02f);
}

// Shows a shelter's fire going out. A shrine's change is ignored here because RpcBlessed plays its
// effects, in the colour of the blessing drawn.
void ArenaCamp::OnActiveChanged(bool /*oldValue*/, bool newValue) {
    if (newValue || !IsShelter() || LootKit::Headless(GetWorld())) return;
    const engine::Vec2 fire = Center();
    CombatFX::Puff(GetWorld(), fire + engine::Vec2{0.0f, 0.3f}, 6, engine::Color32{154, 154, 154, 255}.ToColor());
    GameAudio::PlayAt(GetWorld(), "fire_out", {fire.x, fire.y, 0.0f}, 0.6f, 0.05f);
}

}  // namespace game
