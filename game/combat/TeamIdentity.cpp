/*
 * Passes a player's or monster's team number on to its visuals and decides who may hurt whom. The
 * change hook, the client start and ApplyTeamColor share one path, OnTeamChanged, which hands the
 * number to the name plate and the body. The two damage checks are static and take the
 * friendly-fire flag as an argument. They treat a missing team in opposite ways: melee refuses the
 * hit, a projectile allows it.
 */
#include "game/combat/TeamIdentity.hpp"

#include "engine/core/Object.hpp"

#include "game/combat/IDamageable.hpp"
#include "game/match/GameManager.hpp"
#include "game/match/Match.hpp"
#include "game/ui/UIPlayerName.hpp"
#include "game/ui/UIPlayerVisibility.hpp"

namespace game {

const std::array<engine::Color, TeamIdentity::TeamCount> TeamIdentity::TeamColors{{
    {0.0f, 0.0f, 1.0f, 1.0f},
    {1.0f, 0.0f, 0.0f, 1.0f},
    {0.0f, 1.0f, 0.0f, 1.0f},
    {1.0f, 0.92157f, 0.01569f, 1.0f},
    {0.62f, 0.25f, 0.95f, 1.0f},
    {1.0f, 0.55f, 0.10f, 1.0f},
    {0.10f, 0.85f, 0.90f, 1.0f},
    {1.0f, 0.40f, 0.75f, 1.0f},
}};

engine::Color TeamIdentity::ColorOf(int team) {
    if (team < 0 || static_cast<std::size_t>(team) >= TeamCount) return engine::Color::White;
    return TeamColors[static_cast<std::size_t>(team)];
}

void TeamIdentity::OnStartClient() {
    // Colours a number that is already set when the client starts; -1 is skipped and the look
    // stays as built.
    if (teamId.Get() >= 0) OnTeamChanged(teamId.Get(), teamId.Get());
}

void TeamIdentity::ApplyTeamColor() { OnTeamChanged(teamId.Get(), teamId.Get()); }

void TeamIdentity::OnTeamChanged(std::int32_t, std::int32_t newValue) {
    if (auto* plate = GetObject().GetInChildren<UIPlayerName>(true)) plate->SetTeamColor(newValue);
    if (auto* visibility = GetObject().GetInChildren<UIPlayerVisibility>(true)) visibility->SetTeamColor(newValue);
}

bool TeamIdentity::MeleeMayHurt(const TeamIdentity* wielder, const TeamIdentity* target, bool friendlyFireEnabled) {
    if (!wielder || !target) return false;
    return friendlyFireEnabled || wielder->teamId.Get() != target->teamId.Get();
}

bool TeamIdentity::ProjectileMayHurt(const IDamageable* owner, const IDamageable* target, bool friendlyFireEnabled) {
    if (friendlyFireEnabled || !owner || !target) return true;
    const TeamIdentity* ownerTeam = owner->Team();
    const TeamIdentity* targetTeam = target->Team();
    // Two sides that both hold -1 are not one team here, so their shots hurt each other, while
    // MeleeMayHurt blocks the same pair.
    const bool isOneTeam = ownerTeam && targetTeam && ownerTeam->teamId.Get() != NoTeam &&
                           ownerTeam->teamId.Get() == targetTeam->teamId.Get();
    return !isOneTeam;
}

bool TeamIdentity::IsFriendlyFireEnabled(const engine::World& world, int attackerMatchId) {
    const GameManager* manager = GameManager::Instance(world);
    const Match* match = manager ? manager->GetMatch(attackerMatchId) : nullptr;
    return match && match->friendlyFireEnabled;
}

}  // namespace game
