/*
 * Loads the arena layouts through the catalogue and checks them as plain data, with no world
 * built. The fixture loads the catalogue for each test and gathers one pointer per distinct layout
 * name, and most tests loop over those. LayoutView converts between grid cells, units from the
 * arena centre and collider boxes, so that one description of the ground can be checked against
 * another. Both of its lookups by cell or point expect a place inside the grid.
 */
#include "engine/assets/Assets.hpp"
#include "engine/json/Json.hpp"

#include "game/data/ItemCatalogue.hpp"
#include "game/match/Zone.hpp"
#include "game/scenes/ArenaCatalogue.hpp"
#include "game/scenes/ArenaLayout.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace {

using game::ArenaBox;
using game::ArenaCatalogue;
using game::ArenaLayout;
using game::Zone;

// Columns count from the left and rows from the top, so row 0 has the largest y.
struct Cell {
    int column = 0;
    int row = 0;
};

/// Reads the game's own arena files and answers questions about one layout's grid.
class LayoutView {
public:
    // Only a reference is kept, so the layout must outlive the view.
    explicit LayoutView(const ArenaLayout& arena) : layout(arena) {}

    [[nodiscard]] Zone At(Cell cell) const {
        // Zones lie row after row: in a grid 128 wide, column 3 of row 2 is entry 3 + 2 * 128 =
        // 259. The index is not checked.
        return static_cast<Zone>(layout.zones[static_cast<std::size_t>(cell.column + cell.row * layout.size)]);
    }
    /// The cell's centre in units from the arena centre.
    [[nodiscard]] engine::Vec2 Centre(Cell cell) const {
        // The half cell leads from a cell's corner to its middle. With 128 cells of 0.5, column 0
        // gives (0 - 64 + 0.5) * 0.5 = -31.75 and row 0 gives +31.75.
        const float half = static_cast<float>(layout.size) / 2.0f;
        return {(static_cast<float>(cell.column) - half + 0.5f) * layout.cellSize,
                (half - static_cast<float>(cell.row) - 0.5f) * layout.cellSize};
    }
    [[nodiscard]] Zone At(engine::Vec2 point) const {
        const float half = static_cast<float>(layout.size) / 2.0f;
        // The inverse of Centre: y is subtracted because rows run downwards. With 128 cells of
        // 0.5, the point (0.6, 31.8) falls in column floor(65.2) = 65 and row floor(0.4) = 0.
        return At(Cell{static_cast<int>(std::floor(point.x / layout.cellSize + half)),
                       static_cast<int>(std::floor(half - point.y / layout.cellSize))});
    }
    [[nodiscard]] bool IsCovered(engine::Vec2 point) const {
        for (const ArenaBox& box : layout.colliders) {
            // A box's x and y are its middle, hence the half sizes. The comparison is strict, so a
            // point exactly on an edge is not covered.
            if (std::abs(point.x - box.x) < box.w / 2.0f && std::abs(point.y - box.y) < box.h / 2.0f) return true;
        }
        return false;
    }
    template <class Visit>
    void EachCell(Visit visit) const {
        for (int row = 0; row < layout.size; ++row) {
            for (int column = 0; column < layout.size; ++column) visit(Cell{column, row});
        }
    }

private:
    const ArenaLayout& layout;
};

// These are the zones that must lie under colliders; the other four must stay open.
bool IsSolid(Zone zone) { return zone == Zone::Water || zone == Zone::Decor; }

float DistanceToBox(const ArenaBox& box, engine::Vec2 point) {
    // An axis on which the point lies within the box's span adds nothing, so a point inside the
    // box is at distance 0. For a 2 by 2 box at the origin and the point (4, 5), dx is 3, dy is 4
    // and the distance 5.
    const float dx = std::max(std::abs(point.x - box.x) - box.w / 2.0f, 0.0f);
    const float dy = std::max(std::abs(point.y - box.y) - box.h / 2.0f, 0.0f);
    return std::hypot(dx, dy);
}

class ArenaData : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Assets assets(engine::Assets::DefaultRoot());
        auto loaded = ArenaCatalogue::Load(assets);
        ASSERT_TRUE(loaded.has_value()) << loaded.error();
        // The catalogue moves into the fixture before pointers are taken, because the raw pointers
        // in layouts rely on it to keep the layouts alive.
        catalogue = std::move(*loaded);
        for (const ArenaCatalogue::Arena& arena : catalogue.Arenas()) {
            // The insertion succeeds only for a name not met before, so a layout shared by several
            // arenas is checked once.
            if (seen.insert(arena.layout->name).second) layouts.push_back(arena.layout.get());
        }
    }

    ArenaCatalogue catalogue;
    std::set<std::string> seen;
    std::vector<const ArenaLayout*> layouts;
};

TEST_F(ArenaData, EightArenasByMatchIdFarFromEachOtherAndFromTheTavern) {
    const auto& arenas = catalogue.Arenas();
    ASSERT_EQ(arenas.size(), 8u);
    EXPECT_GE(layouts.size(), 2u);
    for (std::size_t i = 0; i < arenas.size(); ++i) {
        // The id must equal the position in the list, since the scene tests look arenas up by
        // either.
        EXPECT_EQ(arenas[i].matchId, static_cast<int>(i));
        // The tavern is taken to be at the world's origin.
        EXPECT_GE(std::hypot(arenas[i].center.x, arenas[i].center.y), 100.0f) << "arena " << i << " to the tavern";
        for (std::size_t j = i + 1; j < arenas.size(); ++j) {
            const float apart =
                std::hypot(arenas[i].center.x - arenas[j].center.x, arenas[i].center.y - arenas[j].center.y);
            // A grid 64 units wide reaches about 45.3 units from centre to corner, so centres 100
            // apart cannot overlap even corner to corner.
            EXPECT_GE(apart, 100.0f) << "arenas " << i << " and " << j;
        }
    }
}

TEST_F(ArenaData, GridIsSquareWithOneLetterPerZoneAndUsesEveryKindOfGround) {
    engine::Assets assets(engine::Assets::DefaultRoot());
    for (const ArenaLayout* layout : layouts) {
        SCOPED_TRACE(layout->name);
        const auto text = assets.LoadText(std::string(ArenaCatalogue::LayoutFolder) + layout->name, {".json"});
        ASSERT_NE(text, nullptr);
        // The legend is read from the raw text because the loaded layout holds zones as numbers.
        // It is copied out, as the parse result ends with this statement.
        const engine::json::Value legend = engine::json::Parse(*text).value.at("legend");
        std::set<std::string> zoneNames;
        for (const auto& [letter, name] : legend.items()) {
            EXPECT_EQ(letter.size(), 1u);
            zoneNames.insert(name.get<std::string>());
        }
        EXPECT_EQ(legend.size(), 6u);
        // Six letters and six different names together mean that no two letters share a zone.
        EXPECT_EQ(zoneNames, (std::set<std::string>{"Grass", "Path", "Plaza", "Water", "Forest", "Decor"}));
        EXPECT_EQ(layout->size, 128);
        EXPECT_FLOAT_EQ(layout->cellSize, 0.5f);
        ASSERT_EQ(layout->zones.size(), 128u * 128u);
        std::set<int> used;
        for (std::uint8_t zone : layout->zones) used.insert(zone);
        EXPECT_EQ(used, (std::set<int>{0, 1, 2, 3, 4, 5}));
    }
}

TEST_F(ArenaData, CollidersCoverExactlyTheWaterAndDecor) {
    for (const ArenaLayout* layout : layouts) {
        SCOPED_TRACE(layout->name);
        const LayoutView view(*layout);
        int wrong = 0;
        view.EachCell([&](Cell cell) {
            // A mismatch counts either way: a solid cell left open, or open ground under a
            // collider.
            if (IsSolid(view.At(cell)) != view.IsCovered(view.Centre(cell))) {
                // Only the first five cells are named, though all are counted; a bad layout could
                // otherwise report up to 16384.
                if (++wrong <= 5) ADD_FAILURE() << "cell column " << cell.column << " row " << cell.row;
            }
        });
        EXPECT_EQ(wrong, 0);
        for (const ArenaBox& box : layout->colliders)
            EXPECT_TRUE(box.kind == "Water" || box.kind == "Decor") << box.kind;
    }
}

TEST_F(ArenaData, OuterWallIsClosedAlongTheGridEdge) {
    for (const ArenaLayout* layout : layouts) {
        SCOPED_TRACE(layout->name);
        const LayoutView view(*layout);
        const int last = layout->size - 1;
        view.EachCell([&](Cell cell) {
            // The wall is two cells thick, one unit: columns and rows 0, 1, 126 and 127.
            const bool isEdge = cell.column <= 1 || cell.row <= 1 || cell.column >= last - 1 || cell.row >= last - 1;
            if (!isEdge) return;
            EXPECT_EQ(view.At(cell), Zone::Decor) << "column " << cell.column << " row " << cell.row;
            EXPECT_TRUE(view.IsCovered(view.Centre(cell))) << "column " << cell.column << " row " << cell.row;
        });
        // Nothing walks out: every point just inside the grid's edge, all the way round, is walled.
        for (float along = -31.9f; along <= 31.9f; along += 0.1f) {
            // The grid ends at 32, so 31.8 lies in the outermost cell. Steps of 0.1 are finer than
            // a cell and find gaps between boxes that cell centres miss.
            for (const engine::Vec2 point : {engine::Vec2{along, 31.8f}, engine::Vec2{along, -31.8f},
                                             engine::Vec2{31.8f, along}, engine::Vec2{-31.8f, along}}) {
                EXPECT_TRUE(view.IsCovered(point)) << point.x << ", " << point.y;
            }
        }
    }
}

TEST_F(ArenaData, PlazaAroundTheCentreKeepsFiveUnitsFreeOfColliders) {
    for (const ArenaLayout* layout : layouts) {
        SCOPED_TRACE(layout->name);
        const LayoutView view(*layout);
        view.EachCell([&](Cell cell) {
            const engine::Vec2 centre = view.Centre(cell);
            if (std::hypot(centre.x, centre.y) > 5.0f) return;
            EXPECT_EQ(view.At(cell), Zone::Plaza) << "column " << cell.column << " row " << cell.row;
        });
        // Boxes are measured to their nearest edge, chests to their middle.
        for (const ArenaBox& box : layout->colliders) EXPECT_GT(DistanceToBox(box, {0.0f, 0.0f}), 5.0f);
        for (const game::ArenaChest& chest : layout->chests) EXPECT_GT(std::hypot(chest.x, chest.y), 5.0f);
    }
}

TEST_F(ArenaData, OneGreatChestEightToFourteenFromTheCentre) {
    for (const ArenaLayout* layout : layouts) {
        SCOPED_TRACE(layout->name);
        int great = 0;
        for (const game::ArenaChest& chest : layout->chests) {
            if (!chest.IsGreat()) continue;
            ++great;
            EXPECT_FLOAT_EQ(chest.scale, 3.0f);
            const float distance = std::hypot(chest.x, chest.y);
            EXPECT_GE(distance, 8.0f);
            EXPECT_LE(distance, 14.0f);
        }
        // Counting is needed because the loop alone would pass on a layout with no great chest.
        EXPECT_EQ(great, 1);
    }
}

TEST_F(ArenaData, ChestsStandClearOnOpenGroundWithSoundLootRows) {
    engine::Assets assets(engine::Assets::DefaultRoot());
    const auto itemsText = assets.LoadText("Items/items", {".json"});
    ASSERT_NE(itemsText, nullptr);
    std::set<int> itemIds;
    for (const game::ItemPtr& item : game::ItemCatalogue::Parse(*itemsText, "Items")) itemIds.insert(item->ItemID);
    for (const ArenaLayout* layout : layouts) {
        SCOPED_TRACE(layout->name);
        const LayoutView view(*layout);
        int switchedOff = 0;
        for (const game::ArenaChest& chest : layout->chests) {
            SCOPED_TRACE(testing::Message() << "chest at " << chest.x << ", " << chest.y);
            // Naming Vec2 picks the overload that takes units, not cells.
            const Zone ground = view.At(engine::Vec2{chest.x, chest.y});
            EXPECT_TRUE(ground == Zone::Grass || ground == Zone::Path) << static_cast<int>(ground);
            // The clearance grows with the chest: 0.75 at scale 1, 2.25 for a great chest at scale
            // 3.
            const float reach = 0.75f * chest.scale;
            for (const ArenaBox& box : layout->colliders) EXPECT_GT(DistanceToBox(box, {chest.x, chest.y}), reach);
            EXPECT_GT(chest.openRange, 0.0f);
            EXPECT_GE(chest.maxDrops, 0);
            // The scene tests read the last loot row, which needs at least one.
            EXPECT_FALSE(chest.loot.empty());
            for (const game::ArenaLootRow& row : chest.loot) {
                EXPECT_TRUE(itemIds.contains(row.itemID)) << row.itemID;
                EXPECT_GE(row.minQuantity, 1);
                EXPECT_LE(row.minQuantity, row.maxQuantity);
                EXPECT_GE(row.dropChance, 0.0f);
                EXPECT_LE(row.dropChance, 1.0f);
            }
            if (!chest.active) ++switchedOff;
        }
        // A switched-off chest in every layout gives the scene tests an inactive case to compare.
        EXPECT_GE(switchedOff, 1);
        EXPECT_GE(layout->chests.size(), 4u);
    }
}

}  // namespace
