#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class World;
}

namespace net {
class NetworkIdentity;
}

namespace game {

class Health;
class WeaponItemSO;

/// The balance table of the running matches, one per World (the server's): per match and weapon,
/// the attacks, hits and misses of players' swings and shots, their damage to players and to
/// monsters and their kills. A match's table is written to the log as one entry when the match is
/// reset, and forgotten.
class CombatStats {
public:
    static constexpr const char* NoWeaponName = "(no weapon)";
    static constexpr std::size_t NameWidth = 21;

    struct Row {
        std::string Weapon;
        bool Ranged = false;
        int Attacks = 0;
        int Hits = 0;
        int Misses = 0;
        int DamageToPlayers = 0;
        int DamageToMonsters = 0;
        int PlayerKills = 0;
        int MonsterKills = 0;
    };

    /// The table of the World, made on first use.
    [[nodiscard]] static CombatStats& Of(engine::World& world);

    /// One attack started by a player (after the attack cooldown accepted it).
    void RecordAttack(const net::NetworkIdentity* attacker);
    /// One hit with the damage the pipeline dealt; counted on the override's row when given.
    void RecordHit(const net::NetworkIdentity* attacker, const Health* target, int dealt,
                   const WeaponItemSO* weaponOverride);
    /// Writes the match's table to the log as one information entry and forgets it; nothing for a
    /// match without records.
    void Flush(int matchId, std::string_view mode, int players, double seconds);

    /// The match's rows in the order they were made; none for a match without records.
    [[nodiscard]] const std::vector<Row>* RowsOf(int matchId) const;
    /// The text Flush writes for the rows (rows sorted by total damage, largest first, ties in order).
    [[nodiscard]] static std::string FormatTable(int matchId, std::string_view mode, int players, double seconds,
                                                 std::vector<Row> rows);
    /// The first 21 UTF-16 units, cut on a code-point boundary.
    [[nodiscard]] static std::string Trim(std::string_view name);

private:
    struct MatchTable {
        std::map<std::string, std::size_t, std::less<>> index;
        std::vector<Row> rows;
    };

    [[nodiscard]] static bool TryMatch(const net::NetworkIdentity* attacker, int& matchId, const WeaponItemSO*& weapon);
    Row& Get(int matchId, const WeaponItemSO* weapon);

    std::map<int, MatchTable> matches;
};

}  // namespace game
