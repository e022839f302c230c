/*
 * Exercises how an ItemDatabase gathers items from lists filled in by code and from a JSON
 * catalogue into one id lookup and one ordered list. The fixture writes a small catalogue to a
 * temporary folder and registers an Assets service on its World before any database exists. Wake
 * then builds the database with its lists already filled, and the tests read it back through
 * AllItems, GetItem and Instance. Log sinks go up before the step whose messages matter, since a
 * sink sees nothing from before it was made.
 */
#include "engine/assets/Assets.hpp"
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"

#include "game/data/ItemDatabase.hpp"
#include "game/model/BootsItemSO.hpp"
#include "game/model/ShieldItemSO.hpp"

#include "tests/support/Frames.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

namespace fs = std::filesystem;
using game::ItemDatabase;
using game::ItemPtr;

template <class T>
std::shared_ptr<T> Make(int id) {
    auto item = std::make_shared<T>();
    item->ItemID = id;
    return item;
}

// Dereferences every entry without a check, so the list handed in must hold no null items.
std::vector<int> IdsOf(const std::vector<ItemPtr>& items) {
    std::vector<int> ids;
    for (const ItemPtr& item : items) ids.push_back(item->ItemID);
    return ids;
}

// An assets folder holding one small catalogue.
class Database : public ::testing::Test {
protected:
    Database() {
        // A random number plus the test's name keeps folders apart when several test processes run
        // at once.
        root = fs::temp_directory_path() / ("qv_item_db_" + std::to_string(std::random_device{}()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root / "Items");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before anything can load it. The ids run 2001, 300, 7 so that file order
        // cannot be mistaken for sorted order.
        std::ofstream(root / "Items" / "items.json")
            << R"({"items": [{"type": "Weapon", "ItemID": 2001, "Name": "Catalogue sword"},
                             {"type": "Item", "ItemID": 300}, {"type": "Item", "ItemID": 7}]})";
        world.SetService(std::make_unique<engine::Assets>(root));
    }
    ~Database() override { fs::remove_all(root); }

    // The fill callback runs inside Build, right after the component is added, so the lists are in
    // place when the database wakes and registers them.
    ItemDatabase& Wake(const std::function<void(ItemDatabase&)>& fill = {}) {
        ItemDatabase* database = nullptr;
        world.Build("ItemDatabase", [&](engine::Object& object) {
            database = &object.Add<ItemDatabase>();
            if (fill) fill(*database);
        });
        return *database;
    }

    fs::path root;
    engine::World world;
};

// The lists are assigned in the reverse of the expected order, so the result cannot come from
// assignment order. Ids 50 and 70 break the ascending run, which rules out sorting, and the null
// between 5 and 50 must be skipped.
TEST_F(Database, RegistersTheListsInOrderThenTheCatalogue) {
    const ItemDatabase& database = Wake([](ItemDatabase& db) {
        db.helmets = {Make<game::HelmetItemSO>(11)};
        db.staffs = {Make<game::WeaponItemSO>(10)};
        db.placeables = {Make<game::ItemSO>(9)};
        db.twoHanders = {Make<game::ItemSO>(8)};
        db.weaponsRange = {Make<game::ItemSO>(70)};
        db.throwables = {Make<game::ItemSO>(6)};
        db.consumables = {Make<game::ItemSO>(5), nullptr, Make<game::ItemSO>(50)};
        db.boots = {Make<game::BootsItemSO>(4)};
        db.shields = {Make<game::ShieldItemSO>(3)};
        db.weapons = {Make<game::WeaponItemSO>(2)};
        db.armors = {Make<game::ArmorItemSO>(1)};
    });
    EXPECT_EQ(IdsOf(database.AllItems()), (std::vector<int>{1, 2, 3, 4, 5, 50, 6, 70, 8, 9, 10, 11, 2001, 300, 7}));
    EXPECT_EQ(ItemDatabase::Instance(world), &database);
    EXPECT_EQ(database.GetItem(2001)->Name, "Catalogue sword");
}

TEST_F(Database, FirstRegistrationOfAnIdWins) {
    engine::log::CaptureSink log;
    const auto armor = Make<game::ArmorItemSO>(5);
    const auto sword = Make<game::WeaponItemSO>(2001);
    const ItemDatabase& database = Wake([&](ItemDatabase& db) {
        // Weapon 5 is assigned first but loses, because armors register before weapons. The sword
        // keeps 2001 against the catalogue entry and also its place in the list, ahead of 300 and
        // 7.
        db.weapons = {Make<game::WeaponItemSO>(5), sword};
        db.armors = {armor};
    });
    EXPECT_EQ(database.GetItem(5), armor);
    EXPECT_EQ(database.GetItem(2001), sword);
    EXPECT_EQ(log.Count("Duplicate ItemID: 5"), 1);
    EXPECT_EQ(log.Count("Duplicate ItemID: 2001"), 1);
    EXPECT_EQ(IdsOf(database.AllItems()), (std::vector<int>{5, 2001, 300, 7}));
}

TEST_F(Database, UnknownIdsWarnUnlessAskedSilently) {
    const ItemDatabase& database = Wake();
    // Made after Wake, so the emptiness check below covers the silent lookup alone.
    engine::log::CaptureSink log;
    EXPECT_EQ(database.GetItemSilent(42), nullptr);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(database.GetItem(42), nullptr);
    EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "Item with ID 42 not found!"));
    EXPECT_NE(database.GetItemSilent(300), nullptr);
}

TEST_F(Database, NothingIsKnownBeforeTheDatabaseWakes) {
    EXPECT_EQ(ItemDatabase::Instance(world), nullptr);
    engine::Object& holder = world.CreateObject("Inactive");
    // Switched off before the component is added, so the database never wakes: it neither loads
    // the catalogue nor becomes the World's instance.
    holder.SetActive(false);
    auto& sleeping = holder.Add<ItemDatabase>();
    EXPECT_TRUE(sleeping.AllItems().empty());
    EXPECT_EQ(sleeping.GetItemSilent(2001), nullptr);
    EXPECT_EQ(ItemDatabase::Instance(world), nullptr);
}

TEST_F(Database, ASecondDatabaseRemovesItself) {
    ItemDatabase& first = Wake();
    engine::Object* secondObject = nullptr;
    world.Build("SecondDatabase", [&](engine::Object& object) {
        secondObject = &object;
        object.Add<ItemDatabase>().weapons = {Make<game::WeaponItemSO>(1)};
    });
    EXPECT_TRUE(secondObject->IsDestroyed());
    EXPECT_EQ(ItemDatabase::Instance(world), &first);
    // The second database's weapon is dropped with it, not merged into the first.
    EXPECT_EQ(first.GetItemSilent(1), nullptr);
}

TEST_F(Database, ADestroyedDatabaseMakesRoomForANewOne) {
    ItemDatabase& first = Wake();
    world.Destroy(first.GetObject());
    // The instance is gone as soon as Destroy returns, before a frame has run.
    EXPECT_EQ(ItemDatabase::Instance(world), nullptr);
    testsupport::StepFrames(world, 1);
    const ItemDatabase& second = Wake([](ItemDatabase& db) { db.armors = {Make<game::ArmorItemSO>(1)}; });
    EXPECT_EQ(ItemDatabase::Instance(world), &second);
    EXPECT_NE(second.GetItemSilent(1), nullptr);
}

TEST_F(Database, EachWorldHasItsOwn) {
    Wake();
    engine::World other;
    EXPECT_EQ(ItemDatabase::Instance(other), nullptr);
}

TEST_F(Database, AMissingCatalogueIsReported) {
    engine::log::CaptureSink log;
    // The warning has to name the configured path; the database itself still wakes, just empty.
    const ItemDatabase& database = Wake([](ItemDatabase& db) { db.catalogue = "Items/missing"; });
    EXPECT_TRUE(database.AllItems().empty());
    EXPECT_TRUE(log.Contains(engine::log::Level::Warning, "Items/missing"));
}

}  // namespace
