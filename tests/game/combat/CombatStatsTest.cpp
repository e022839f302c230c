/*
 * Checks the balance table that sums up a match per weapon: its exact text, the shortening of
 * names, and the life of the rows from an attack to the log. The first two tests call the static
 * formatting functions with made-up data. The last plays a real attack, then flushes the match and
 * compares the log with the table built from the same rows. Flushing discards a match's rows, so
 * they have to be read before it.
 */
#include "engine/log/Log.hpp"

#include "game/combat/CombatStats.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/NetworkEquipment.hpp"

#include "tests/game/combat/CombatSetup.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using combattest::CombatGame;
using game::CombatStats;

TEST(CombatStats, TheTableIsSortedByTotalDamageWithNamesCutToTheColumn) {
    // The dagger's name has 25 characters; dagger and bow both total 65 and keep their order.
    const std::vector<CombatStats::Row> rows{
        {"Weapons_2003_venom_dagger", false, 10, 7, 3, 60, 5, 1, 0},
        {"(no weapon)", false, 2, 1, 1, 8, 0, 0, 0},
        {"Bows_8001_short_bow", true, 4, 2, 2, 30, 35, 1, 2},
        {"Staffs_10001_apprentice_staff", true, 3, 0, 3, 0, 0, 0, 0},
    };
    // Totals add player and monster damage: 65, 65, 8 and 0, which moves the bow above the row
    // without a weapon. The last line counts player damage only: 60 + 8 = 68 for melee and 30 for
    // ranged.
    const std::string golden =
        "[Balance] Match 3 (Deathmatch, 4 Spieler, 2.3 min)\n"
        "[Balance] Waffe                 Art   Angr. Treff Fehl  Schaden(Sp) Schaden(Mo) Kills(Sp) Kills(Mo)\n"
        "[Balance] Weapons_2003_venom_da Nah      10     7     3          60           5         1         0\n"
        "[Balance] Bows_8001_short_bow   Fern      4     2     2          30          35         1         2\n"
        "[Balance] (no weapon)           Nah       2     1     1           8           0         0         0\n"
        "[Balance] Staffs_10001_apprenti Fern      3     0     3           0           0         0         0\n"
        "[Balance] Summe Spielerschaden: Nahkampf 68, Fernkampf 30";
    // 135 s is 2.25 min, which the one-decimal format takes away from zero.
    EXPECT_EQ(CombatStats::FormatTable(3, "Deathmatch", 4, 135.0, rows), golden);
}

TEST(CombatStats, TrimKeepsTwentyOneUtf16UnitsAndNeverSplitsACodePoint) {
    struct Case {
        std::string name;
        std::string trimmed;
    };
    const std::string twenty(20, 'a');
    const std::string smile = "\xF0\x9F\x98\x80";  // two UTF-16 units
    const std::string umlauts = [] {
        std::string text;
        for (int i = 0; i < 22; ++i) text += "\xC3\xBC";
        return text;
    }();
    // Twenty letters and the two-unit smile make 22, and cutting at 21 would halve the smile, so
    // it goes entirely. With the smile near the front, 1 + 2 + 18 letters fill the 21. An umlaut
    // is one unit but two bytes, so 21 of them are 42 bytes.
    for (const Case& c : {Case{"", ""}, Case{twenty + "b", twenty + "b"}, Case{twenty + "bc", twenty + "b"},
                          Case{twenty + smile, twenty}, Case{"a" + smile + twenty, "a" + smile + std::string(18, 'a')},
                          Case{umlauts, umlauts.substr(0, 42)}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CombatStats::Trim(c.name), c.trimmed);
    }
}

TEST(CombatStats, AMatchIsWrittenOnceAsOneEntryAndAQuietMatchWritesNothing) {
    CombatGame game(2);
    ASSERT_TRUE(game.isConnected);
    combattest::SeatQuietly(game);
    game.Server(0)->Get<game::NetworkEquipment>()->Unequip(game::EquipmentType::Weapon);
    game.Place(0, combattest::Open);
    game.Place(1, {combattest::Open.x - 1.0f, combattest::Open.y});
    game.Step(3);
    game.ServerMove(0).ServerAttack({-1.0f, 0.0f});
    game.Step(20);

    // Rows returns a copy, which is still there for the comparison after Flush has dropped the
    // originals.
    const std::vector<CombatStats::Row> rows = combattest::Rows(game);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].Weapon, "(no weapon)");
    EXPECT_FALSE(rows[0].Ranged);
    EXPECT_EQ(rows[0].Attacks, 1);
    // The single contact may be rolled as a hit or a miss, so only the sum is fixed.
    EXPECT_EQ(rows[0].Hits + rows[0].Misses, 1);
    EXPECT_EQ(rows[0].DamageToMonsters, 0);

    // The sink has to exist before the first Flush to catch what it writes.
    engine::log::CaptureSink log;
    CombatStats& stats = CombatStats::Of(game.ServerWorld());
    stats.Flush(1, "Deathmatch", 2, 10.0);  // nobody attacked there
    stats.Flush(0, "TeamDeathmatch", 2, 65.0);
    // The first call already removed the rows, so the repeat finds nothing to write.
    stats.Flush(0, "TeamDeathmatch", 2, 65.0);
    std::vector<engine::log::Line> written;
    for (const auto& line : log.Lines()) {
        if (line.text.find("[Balance]") != std::string::npos) written.push_back(line);
    }
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].level, engine::log::Level::Info);
    EXPECT_EQ(written[0].text, CombatStats::FormatTable(0, "TeamDeathmatch", 2, 65.0, rows));
    // The mode comes from Flush's argument, not from the match, which was seated as Deathmatch. 65
    // s is 1.08 min, shown as 1.1.
    EXPECT_EQ(written[0].text.rfind("[Balance] Match 0 (TeamDeathmatch, 2 Spieler, 1.1 min)\n", 0), 0u);
    EXPECT_NE(written[0].text.back(), '\n');
    EXPECT_EQ(stats.RowsOf(0), nullptr);
}

}  // namespace
