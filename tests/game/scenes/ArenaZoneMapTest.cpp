/*
 * These tests check how arena zones are stored, read and listed. A grid of zone bytes is laid over
 * the world and asked for the zone at a point; a JSON layout is parsed into such bytes through a
 * legend of letters; and a catalogue loads a list of arenas that refer to layouts by name. The
 * bytes are in row order from the top-left cell in both the map and the parser. Bad layouts and
 * lists must come back as errors, and most cases look for a telling part of the message.
 */
#include "engine/assets/Assets.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"

#include "game/match/ArenaZoneMap.hpp"
#include "game/scenes/ArenaCatalogue.hpp"
#include "game/scenes/ArenaLayout.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using game::ArenaZoneMap;
using game::Zone;

// Far from zero on both axes: a lookup that ignored the object's position would miss the grid,
// which reaches only 32 units each way from its centre.
constexpr engine::Vec2 Origin{300.0f, -100.0f};

// A 128-cell grid whose every cell holds (column + row) mod 6, on an object at Origin.
class ZoneMapAt : public ::testing::Test {
protected:
    // Fills the grid row by row, so a cell's index is row * 128 + column. With cells of 0.5 the
    // grid is 64 units wide and is centred on the object.
    void SetUp() override {
        std::vector<std::uint8_t> zones;
        for (int row = 0; row < 128; ++row) {
            for (int column = 0; column < 128; ++column) zones.push_back(static_cast<std::uint8_t>((column + row) % 6));
        }
        engine::Object& object = world.CreateObject("MAP");
        object.SetPosition({Origin.x, Origin.y, 0.0f});
        map = &object.Add<ArenaZoneMap>();
        map->SetData(std::move(zones), 128, 0.5f);
    }

    // Repeats the fill formula, so column 65 row 64 gives 129 mod 6 = 3. Neighbouring cells always
    // differ, and a lookup that is off by one cell shows up.
    static Zone Expected(int column, int row) { return static_cast<Zone>((column + row) % 6); }

    engine::World world;
    // Borrowed: the component belongs to the object in the world above.
    ArenaZoneMap* map = nullptr;
};

TEST_F(ZoneMapAt, CornersEdgesAndOutsideOfTheGrid) {
    struct Case {
        const char* name;
        engine::Vec2 offset;
        Zone zone;
    };
    // The cases fit column = floor((x + 32) / 0.5) and row = floor((32 - y) / 0.5), with rows
    // counted downwards. For y = 0.01 that is 63.98, so row 63. At x = -32.01 the quotient is
    // -0.02, which must round down to -1 and not to column 0. The right and bottom edges give 128
    // and are already outside, while the left and top edges still belong to the grid.
    const Case cases[] = {
        {"top-left corner is column 0 row 0", {-32.0f, 32.0f}, Expected(0, 0)},
        {"bottom-right corner is column 127 row 127", {31.9f, -31.9f}, Expected(127, 127)},
        {"the centre is column 64 row 64", {0.0f, 0.0f}, Expected(64, 64)},
        {"just below the centre is row 64 too", {0.0f, -0.01f}, Expected(64, 64)},
        {"just above the centre is row 63", {0.0f, 0.01f}, Expected(64, 63)},
        {"a cell is half a unit wide", {0.49f, 0.0f}, Expected(64, 64)},
        {"the next cell to the right", {0.5f, 0.0f}, Expected(65, 64)},
        {"left of the grid is forest", {-32.01f, 0.0f}, Zone::Forest},
        {"right of the grid is forest", {32.0f, 0.0f}, Zone::Forest},
        {"above the grid is forest", {0.0f, 32.01f}, Zone::Forest},
        {"below the last row is forest", {0.0f, -32.0f}, Zone::Forest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(map->At({Origin.x + c.offset.x, Origin.y + c.offset.y}), c.zone);
    }
}

TEST_F(ZoneMapAt, AllowsAsksTheCellAndAnEmptyMapAllowsEverything) {
    const engine::Vec2 grass{Origin.x - 32.0f, Origin.y + 32.0f};  // column 0, row 0: Grass
    EXPECT_TRUE(map->Allows(grass, {Zone::Grass, Zone::Path}));
    EXPECT_FALSE(map->Allows(grass, {Zone::Water}));
    // 40 units is past the half width of 32, so the point counts as Forest, which is not in the
    // list.
    EXPECT_FALSE(map->Allows({Origin.x + 40.0f, Origin.y}, {Zone::Grass, Zone::Path}));

    engine::Object& empty = world.CreateObject("Empty");
    auto& none = empty.Add<ArenaZoneMap>();
    EXPECT_FALSE(none.HasData());
    EXPECT_EQ(none.At({1000.0f, 1000.0f}), Zone::Grass);
    // At reports Grass here, yet asking for Water alone still succeeds, so without data Allows
    // does not go by the cell's zone.
    EXPECT_TRUE(none.Allows({1000.0f, 1000.0f}, {Zone::Water}));

    // A grid of the wrong length counts as no data.
    none.SetData(std::vector<std::uint8_t>(100, static_cast<std::uint8_t>(Zone::Water)), 128, 0.5f);
    // 128 * 128 needs 16384 bytes and only 100 were given. The lookup answers Grass and not the
    // Water in the bytes, so none of them are used.
    EXPECT_FALSE(none.HasData());
    EXPECT_EQ(none.At({0.0f, 0.0f}), Zone::Grass);
}

// Builds layout text for the parser. The size is a separate argument and not taken from the rows,
// so a case can make the two disagree. Legend and rows go in unescaped, and no rows gives an empty
// array.
std::string Layout(const std::string& legend, const std::vector<std::string>& rows, int size = 2) {
    std::string text = R"({"name": "tiny", "size": )" + std::to_string(size) + R"(, "cellSize": 0.5, "legend": )" +
                       legend + R"(, "rows": [)";
    for (std::size_t i = 0; i < rows.size(); ++i) text += (i ? ", \"" : "\"") + rows[i] + "\"";
    return text + "]}";
}

TEST(ArenaLayoutParse, ReadsTheGridThroughTheLegendAndNamesWhatIsWrong) {
    const std::string legend = R"({"G": "Grass", "W": "Water", "D": "Decor"})";
    const auto good = game::ArenaLayout::Parse(Layout(legend, {"GW", "DG"}));
    ASSERT_TRUE(good.has_value()) << good.error();
    // "GW" gives 0 and 3, "DG" gives 5 and 0: the rows are joined top to bottom, with each letter
    // replaced by its zone's number.
    EXPECT_EQ(good->zones, (std::vector<std::uint8_t>{0, 3, 5, 0}));

    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    };
    // Rows and columns in the messages count from zero, so the X in the second row's second place
    // is reported as row 1 column 1.
    const Case cases[] = {
        {"not JSON", "{", ""},
        {"no legend", R"({"size": 2, "cellSize": 0.5, "rows": ["GG", "GG"]})", "no legend"},
        {"a legend name that is no zone", Layout(R"({"G": "Lava"})", {"GG", "GG"}), "names no zone"},
        {"a legend key of two letters", Layout(R"({"GG": "Grass"})", {"GG", "GG"}), "not one letter"},
        {"a letter missing from the legend", Layout(legend, {"GG", "GX"}), "row 1 column 1"},
        {"a short row", Layout(legend, {"GG", "G"}), "row 1 has 1 letters"},
        {"too few rows", Layout(legend, {"GG"}), "1 rows, wanted 2"},
        {"a size of zero", Layout(legend, {}, 0), "bad size"},
        {"a negative size", Layout(legend, {}, -4), "bad size"},
        {"a cell size of the wrong type", R"({"size": 1, "cellSize": "big", "legend": {"G": "Grass"}, "rows": ["G"]})",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = game::ArenaLayout::Parse(c.text);
        // Stops the test if a bad text parses, because the next line reads an error that exists
        // only after a failure.
        ASSERT_FALSE(parsed.has_value());
        EXPECT_NE(parsed.error().find(c.reason), std::string::npos) << parsed.error();
    }
}

// An assets folder of its own for the list's failures.
class ArenaListLoad : public ::testing::Test {
protected:
    // The folder is named after the running test, so tests do not share one, and it is emptied
    // first in case an earlier run left files behind. The Arenas folder has to exist before Write,
    // since opening a stream does not create directories.
    void SetUp() override {
        root = std::filesystem::temp_directory_path() /
               ("arena-list-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "Arenas");
        Write("Arenas/tiny.json", Layout(R"({"G": "Grass"})", {"GG", "GG"}));
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    // Replaces the whole file. The temporary stream closes at the end of the statement, so the
    // text is on disk before anything loads it.
    void Write(const std::string& path, const std::string& text) const { std::ofstream(root / path) << text; }

    std::filesystem::path root;
};

TEST_F(ArenaListLoad, SharesALayoutAndRefusesBadLists) {
    Write("Arenas/arenas.json", R"({"arenas": [{"matchId": 0, "layout": "tiny", "center": [100, 0]},
                                              {"matchId": 1, "layout": "tiny", "center": [200, 0]}]})");
    engine::Assets assets(root);
    const auto loaded = game::ArenaCatalogue::Load(assets);
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    ASSERT_EQ(loaded->Arenas().size(), 2u);
    EXPECT_EQ(loaded->Arenas()[1].center.x, 200.0f);
    EXPECT_EQ(loaded->Arenas()[0].layout, loaded->Arenas()[1].layout);

    struct Case {
        const char* name;
        std::string list;
        const char* reason;
    };
    // Ids must match their place in the list, so a lone entry with id 1 stands where 0 belongs.
    // "../tiny" is turned down for its form, while "gone" has a valid form but no file.
    const Case cases[] = {
        {"ids out of order", R"({"arenas": [{"matchId": 1, "layout": "tiny", "center": [0, 0]}]})",
         "match id 1 where 0"},
        {"a centre of one number", R"({"arenas": [{"matchId": 0, "layout": "tiny", "center": [0]}]})", "centre"},
        {"a layout outside the folder", R"({"arenas": [{"matchId": 0, "layout": "../tiny", "center": [0, 0]}]})",
         "no plain layout"},
        {"a layout that is missing", R"({"arenas": [{"matchId": 0, "layout": "gone", "center": [0, 0]}]})",
         "Arenas/gone: missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("Arenas/arenas.json", c.list);
        // A new asset store for each case, so nothing read for an earlier list can be reused after
        // the file is rewritten.
        engine::Assets fresh(root);
        const auto refused = game::ArenaCatalogue::Load(fresh);
        ASSERT_FALSE(refused.has_value());
        EXPECT_NE(refused.error().find(c.reason), std::string::npos) << refused.error();
    }
    // With the list itself gone, loading must fail and not return an empty catalogue.
    std::filesystem::remove(root / "Arenas/arenas.json");
    engine::Assets empty(root);
    EXPECT_FALSE(game::ArenaCatalogue::Load(empty).has_value());
}

}  // namespace
