/*
 * Counts attacks, hits, damage and kills per match and weapon, and prints them as a table.
 * RecordAttack and RecordHit both go through TryMatch, which drops attackers that are not players
 * in a match on the server, and then through Get, which finds or adds the weapon's row. Flush
 * takes the rows out of the map, has FormatTable sort and print them, and logs the text. The row
 * order kept in the map is that of first use; sorting touches only the copy being printed.
 */
#include "game/combat/CombatStats.hpp"

#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/math/Format.hpp"
#include "engine/strings/Utf8.hpp"

#include "net/core/NetworkIdentity.hpp"

#include "game/combat/Health.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/model/WeaponItemSO.hpp"
#include "game/player/NetworkEquipment.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

namespace game {
namespace {

constexpr const char* Tag = "combat";

/// Pads to the width counted in UTF-16 units: left-aligned for a negative width.
std::string Pad(std::string_view text, int width) {
    const std::size_t units = engine::strings::Utf16Length(text);
    const std::size_t wanted = static_cast<std::size_t>(std::abs(width));
    // A text that is already wide enough is returned whole, never cut, so a large number pushes
    // its line to the right. Pad(42, 5) gives three spaces and then 42.
    if (units >= wanted) return std::string(text);
    const std::string spaces(wanted - units, ' ');
    return width < 0 ? std::string(text) + spaces : spaces + std::string(text);
}

std::string Pad(int value, int width) { return Pad(std::to_string(value), width); }

// The sort key of the printed table.
int Total(const CombatStats::Row& row) { return row.DamageToPlayers + row.DamageToMonsters; }

}  // namespace

CombatStats& CombatStats::Of(engine::World& world) { return world.Service<CombatStats>(); }

bool CombatStats::TryMatch(const net::NetworkIdentity* attacker, int& matchId, const WeaponItemSO*& weapon) {
    // Both outputs are reset first, so they hold defined values even when the answer is false.
    matchId = -1;
    weapon = nullptr;
    if (!attacker) return false;
    const auto* record = attacker->GetObject().Get<LobbyPlayer>();
    if (!record || !record->IsServerActive() || record->currentMatchId.Get() < 0) return false;
    matchId = record->currentMatchId.Get();
    // Missing equipment or an empty hand is no failure: the weapon stays null and the attack is
    // counted under NoWeaponName.
    if (const auto* equipment = attacker->GetObject().Get<NetworkEquipment>()) {
        weapon = equipment->CurrentWeaponItem().get();
    }
    return true;
}

// The reference points into a vector that may move when a row is added, so use it before the next
// call of Get.
CombatStats::Row& CombatStats::Get(int matchId, const WeaponItemSO* weapon) {
    MatchTable& table = matches[matchId];
    // Rows are told apart by asset name alone; two items with the same name share a row, and the
    // first one decides Ranged.
    const std::string name = weapon ? weapon->assetName : NoWeaponName;
    if (const auto found = table.index.find(name); found != table.index.end()) return table.rows[found->second];
    // The size before the append is the index of the new row, so this must come before
    // emplace_back.
    table.index.emplace(name, table.rows.size());
    return table.rows.emplace_back(Row{.Weapon = name, .Ranged = weapon && weapon->weaponType == WeaponType::Range});
}

void CombatStats::RecordAttack(const net::NetworkIdentity* attacker) {
    int matchId = -1;
    const WeaponItemSO* weapon = nullptr;
    if (!TryMatch(attacker, matchId, weapon)) return;
    Get(matchId, weapon).Attacks += 1;
}

void CombatStats::RecordHit(const net::NetworkIdentity* attacker, const Health* target, int dealt,
                            const WeaponItemSO* weaponOverride) {
    if (!target) return;
    int matchId = -1;
    const WeaponItemSO* weapon = nullptr;
    if (!TryMatch(attacker, matchId, weapon)) return;
    Row& row = Get(matchId, weaponOverride ? weaponOverride : weapon);
    // Zero damage counts as a miss and leaves hits, damage and kills alone.
    if (dealt <= 0) {
        row.Misses += 1;
        return;
    }
    row.Hits += 1;
    const bool isPlayer = target->GetObject().Get<LobbyPlayer>() != nullptr;
    (isPlayer ? row.DamageToPlayers : row.DamageToMonsters) += dealt;
    // The kill is read from the target's health, so the damage must already have been applied when
    // this is called.
    if (target->CurrentHealth() <= 0.0f) (isPlayer ? row.PlayerKills : row.MonsterKills) += 1;
}

// The pointer stays valid while other matches are added, but not after Flush of this match.
const std::vector<CombatStats::Row>* CombatStats::RowsOf(int matchId) const {
    const auto found = matches.find(matchId);
    return found == matches.end() ? nullptr : &found->second.rows;
}

void CombatStats::Flush(int matchId, std::string_view mode, int players, double seconds) {
    const auto found = matches.find(matchId);
    if (found == matches.end()) return;
    // The rows are moved out before the erase, which destroys the table that held them.
    std::vector<Row> rows = std::move(found->second.rows);
    matches.erase(found);
    if (rows.empty()) return;
    engine::log::Info(Tag, "{}", FormatTable(matchId, mode, players, seconds, std::move(rows)));
}

std::string CombatStats::FormatTable(int matchId, std::string_view mode, int players, double seconds,
                                     std::vector<Row> rows) {
    std::ranges::stable_sort(rows, [](const Row& a, const Row& b) { return Total(a) > Total(b); });
    // The duration arrives in seconds: 90 is printed from 1.5 minutes.
    std::string text = fmt::format("[Balance] Match {} ({}, {} Spieler, {} min)\n", matchId, mode, players,
                                   engine::Format::OneDecimal(seconds / 60.0));
    text += "[Balance] Waffe                 Art   Angr. Treff Fehl  Schaden(Sp) Schaden(Mo) Kills(Sp) Kills(Mo)\n";
    int meleeToPlayers = 0;
    int rangedToPlayers = 0;
    for (const Row& row : rows) {
        // Trim comes before Pad because Pad does not shorten; together they keep the name column
        // at 21 units. The widths must match the heading line above.
        text += "[Balance] " + Pad(Trim(row.Weapon), -21) + " " + Pad(row.Ranged ? "Fern" : "Nah ", -5) + " " +
                Pad(row.Attacks, 5) + " " + Pad(row.Hits, 5) + " " + Pad(row.Misses, 5) + " " +
                Pad(row.DamageToPlayers, 11) + " " + Pad(row.DamageToMonsters, 11) + " " + Pad(row.PlayerKills, 9) +
                " " + Pad(row.MonsterKills, 9) + "\n";
        (row.Ranged ? rangedToPlayers : meleeToPlayers) += row.DamageToPlayers;
    }
    text += fmt::format("[Balance] Summe Spielerschaden: Nahkampf {}, Fernkampf {}", meleeToPlayers, rangedToPlayers);
    return text;
}

std::string CombatStats::Trim(std::string_view name) {
    if (engine::strings::Utf16Length(name) <= NameWidth) return std::string(name);
    return engine::strings::TruncateUtf16(name, NameWidth);
}

}  // namespace game
