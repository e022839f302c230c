/*
 * Checks how a player's bag and equipment are loaded from the backend and saved back, with a proxy
 * in between that counts calls, keeps bodies and headers, and injects failures. LoadGame stores a
 * known state for one account but leaves connecting to the test, because connecting starts the
 * load and failures must be set up first. The central rule is that a state which wasn't loaded
 * properly must not be saved, or it would overwrite what the backend holds. Timing is measured in
 * server time while stepping frame by frame.
 */
#include "engine/core/Object.hpp"
#include "engine/log/Log.hpp"

#include "game/player/NetworkEquipment.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/ui/UIMessage.hpp"

#include "tests/game/player/ItemsFixture.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using engine::log::Level;
using game::InventoryItem;
using testsupport::ItemsFixture;
using testsupport::TestAccount;

// Slot 2 holds three of item 5001. The text is also compared as a whole with the backend's state
// after skipped saves, so its exact spelling matters.
constexpr const char* StoredBag = R"({"items":[{"slotIndex":2,"itemId":5001,"amount":3}]})";
constexpr const char* StoredEquipment = R"({"items":[{"equipmentType":0,"itemId":2002}]})";

/// Server times at which the path was called, stepping one frame at a time.
std::vector<double> CallTimes(ItemsFixture& fixture, const std::string& path, int count, int maxFrames = 2000) {
    std::vector<double> times;
    // Calls made before this point are not timed.
    int seen = fixture.proxy.Calls(path);
    // Ends at the wanted count or at the frame limit, so the result can be too short; callers
    // assert its size before indexing.
    for (int frame = 0; frame < maxFrames && static_cast<int>(times.size()) < count; ++frame) {
        fixture.Step();
        const int now = fixture.proxy.Calls(path);
        // Several calls within one frame each get an entry with the same time.
        for (; seen < now; ++seen) times.push_back(fixture.ServerTime());
    }
    return times;
}

// An account with stored bag and equipment, not yet connected. Bag() and Equipment() dereference
// the server's objects, so they need a successful connect first.
struct LoadGame {
    LoadGame() {
        owner = fixture.CreateAccount("owner");
        EXPECT_TRUE(fixture.StoreBag(owner, StoredBag));
        EXPECT_TRUE(fixture.StoreEquipment(owner, StoredEquipment));
        toast = &fixture.AddToastLine(0);
    }
    game::PlayerInventory& Bag() { return *fixture.ServerBag(owner.userId); }
    game::NetworkEquipment& Equipment() { return *fixture.ServerEquipment(owner.userId); }
    // Starts a save and waits until its request is counted, then steps on so the answer can be
    // handled. It yields false when no request goes out, so tests of skipped saves start the
    // coroutine themselves.
    bool RunBagSave() {
        const int before = fixture.proxy.Calls("/inv/save");
        Bag().StartCoroutine(Bag().SaveInventoryRoutine());
        return fixture.StepUntil([&] { return fixture.proxy.Calls("/inv/save") > before; }) && Settle();
    }
    bool RunEquipmentSave() {
        const int before = fixture.proxy.Calls("/equipment/save");
        Equipment().StartCoroutine(Equipment().SaveEquipmentRoutine());
        return fixture.StepUntil([&] { return fixture.proxy.Calls("/equipment/save") > before; }) && Settle();
    }
    // Returns true so that it can be chained behind the wait; it runs only if the request was
    // seen.
    bool Settle() {
        fixture.Step(5);
        return true;
    }

    ItemsFixture fixture;
    TestAccount owner;
    game::UIMessage* toast = nullptr;
};

TEST(PlayerInventoryBackend, LoadTriesFourTimesWithWaitsOfTwoFourAndEightSeconds) {
    LoadGame game;
    engine::log::CaptureSink log;
    // One failure for each of the four tries. They must be queued before connecting, which starts
    // the load.
    game.fixture.proxy.Fail("/inv", {500, 500, 500, 500});
    ASSERT_TRUE(game.fixture.Connect(0, game.owner));
    const std::vector<double> times = CallTimes(game.fixture, "/inv", 4);
    ASSERT_EQ(times.size(), 4u);
    const double waits[] = {2.0, 4.0, 8.0};
    // Four calls leave three gaps, and the wait doubles each time: 2, 4, 8 seconds. The tolerance
    // absorbs the frames around each call.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(times[i + 1] - times[i], waits[i], 0.1);
    // Lets the fourth failure be handled and would reveal a fifth request.
    game.fixture.Step(100);
    EXPECT_EQ(game.fixture.proxy.Calls("/inv"), 4);
    EXPECT_TRUE(log.Contains(Level::Error, "[Inventory] GET Fehler (Versuch 1/4): 500 "));
    EXPECT_TRUE(log.Contains(Level::Error, "[Inventory] GET Fehler (Versuch 4/4): 500 "));
    EXPECT_EQ(log.Count("Injected failure."), 4);
    EXPECT_EQ(log.Count("[Inventory] Laden endgültig fehlgeschlagen – Inventar wird in dieser Sitzung NICHT "
                        "gespeichert (Backend-Stand bleibt erhalten)."),
              1);
    EXPECT_TRUE(game.toast->IsShown());
    EXPECT_EQ(game.toast->Text(), game::PlayerInventory::LoadFailedText);
    EXPECT_FALSE(game.Bag().IsLoadedFromBackend());
    // The two loads are independent: equipment arrives although the bag has given up.
    EXPECT_TRUE(game.Equipment().IsLoadedFromBackend());
}

TEST(PlayerInventoryBackend, Status401EndsTheLoadAfterOneRequest) {
    LoadGame game;
    engine::log::CaptureSink log;
    game.fixture.proxy.Fail("/inv", {401});
    game.fixture.proxy.Fail("/equipment", {401});
    ASSERT_TRUE(game.fixture.Connect(0, game.owner));
    // A long run, so that a retry would have time to show up; a rejected login is final at the
    // first answer, unlike the 500s that are tried again.
    game.fixture.Step(800);
    EXPECT_EQ(game.fixture.proxy.Calls("/inv"), 1);
    EXPECT_EQ(game.fixture.proxy.Calls("/equipment"), 1);
    // Both failed: the toast twice, the second replacing the first.
    EXPECT_EQ(log.Count("[Inventory] Laden endgültig fehlgeschlagen"), 2);
    EXPECT_EQ(game.toast->Text(), game::PlayerInventory::LoadFailedText);
    EXPECT_FALSE(game.Bag().IsLoadedFromBackend());
    EXPECT_FALSE(game.Equipment().IsLoadedFromBackend());
}

// An empty list is a valid answer and counts as loaded, while a missing list or broken JSON counts
// as failed. Single bad entries don't spoil the answer. In the last case slot 12 is out of range,
// slot 0 has amount 0 and slot 1 has item 0, so all three are skipped; slot 3 comes twice and the
// later entry wins, leaving 4 of item 77777.
TEST(PlayerInventoryBackend, BagAnswersAreAppliedOrRefusedAsAWhole) {
    struct Case {
        const char* name;
        const char* answer;
        bool isLoaded;
        std::vector<InventoryItem> firstSlots;  // slots 0..3
        const char* logLine;
    };
    const Case cases[] = {
        {"empty list", R"({"items":[]})", true, {{}, {}, {}, {}}, nullptr},
        {"missing list", R"({})", false, {{}, {}, {}, {}}, "[Inventory] Ungültige Backend-Antwort."},
        {"not JSON", "<html>", false, {{}, {}, {}, {}}, "[Inventory] Ungültige Backend-Antwort."},
        {"entries skipped and overwritten",
         R"({"items":[{"slotIndex":12,"itemId":5001,"amount":1},{"slotIndex":0,"itemId":5001,"amount":0},)"
         R"({"slotIndex":1,"itemId":0,"amount":2},{"slotIndex":3,"itemId":5001,"amount":1},)"
         R"({"slotIndex":3,"itemId":77777,"amount":4}]})",
         true,
         {{}, {}, {}, {77777, 4}},
         "[Inventory] Ungültiger SlotIndex: 12"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A new game for each case, since loaded state, toast and call counts would otherwise
        // carry over.
        LoadGame game;
        engine::log::CaptureSink log;
        game.fixture.proxy.Reply("/inv", 200, test.answer);
        ASSERT_TRUE(game.fixture.Connect(0, game.owner));
        game.fixture.Step(50);
        EXPECT_EQ(game.Bag().IsLoadedFromBackend(), test.isLoaded);
        EXPECT_TRUE(log.Contains(std::string("[Inventory] Backend Antwort: ") + test.answer));
        const std::vector<InventoryItem> slots = game.Bag().InventoryData().GetList();
        // Compares just the first four slots, which hold everything the cases can place.
        EXPECT_EQ(std::vector<InventoryItem>(slots.begin(), slots.begin() + 4), test.firstSlots);
        if (test.logLine) {
            EXPECT_TRUE(log.Contains(test.logLine));
        }
        // The player is told exactly when the load failed; skipped entries alone raise no toast.
        EXPECT_EQ(game.toast->IsShown(), !test.isLoaded);
    }
}

TEST(PlayerInventoryBackend, EquipmentStoredUnderTheWrongTypeIsCorrected) {
    LoadGame game;
    engine::log::CaptureSink log;
    // The item decides its place, not the stored type: 2002 comes as type 1 but is a weapon, so it
    // lands in weaponID and the shield stays 0. Type 9 is unknown and dropped with a warning. Type
    // 2 comes first with item 0, which doesn't keep 1001 from becoming the armor.
    game.fixture.proxy.Reply("/equipment", 200,
                             R"({"items":[{"equipmentType":1,"itemId":2002},{"equipmentType":9,"itemId":55555},)"
                             R"({"equipmentType":2,"itemId":0},{"equipmentType":2,"itemId":1001}]})");
    ASSERT_TRUE(game.fixture.ConnectAndLoad(0, game.owner));
    EXPECT_EQ(game.Equipment().weaponID.Get(), 2002);
    EXPECT_EQ(game.Equipment().shieldID.Get(), 0);
    EXPECT_EQ(game.Equipment().armorID.Get(), 1001);
    EXPECT_TRUE(log.Contains(Level::Warning,
                             "[Equipment] Item 2002 war als Typ 1 gespeichert, ist aber Weapon – wird korrigiert."));
    EXPECT_TRUE(log.Contains(Level::Warning, "[Equipment] Unbekannter EquipmentType: 9"));
    EXPECT_TRUE(log.Contains("[Equipment] Equipment erfolgreich geladen."));
}

TEST(PlayerInventoryBackend, InvalidEquipmentAnswerBlocksBothSaves) {
    LoadGame game;
    engine::log::CaptureSink log;
    game.fixture.proxy.Reply("/equipment", 200, "{}");
    ASSERT_TRUE(game.fixture.Connect(0, game.owner));
    game.fixture.Step(50);
    EXPECT_TRUE(log.Contains(Level::Error,
                             "[Equipment] Ungültige Backend-Antwort – Ausrüstung wird in dieser "
                             "Sitzung NICHT gespeichert."));
    // A malformed answer has its own message and is not reported as a load that failed for good.
    EXPECT_FALSE(log.Contains("[Equipment] Laden endgültig fehlgeschlagen"));
    EXPECT_TRUE(game.toast->IsShown());
    EXPECT_TRUE(game.Bag().IsLoadedFromBackend());
    // The bag itself loaded well, yet its save is held back because the equipment did not. A
    // skipped save still reports success, so the flag alone doesn't prove that anything was
    // written.
    game.Bag().StartCoroutine(game.Bag().SaveInventoryRoutine());
    game.fixture.Step(5);
    EXPECT_TRUE(game.Bag().LastSaveSuccessful());
    EXPECT_EQ(game.fixture.proxy.Calls("/inv/save"), 0);
}

TEST(PlayerInventoryBackend, SaveBodiesAndHeadersAreExact) {
    LoadGame game;
    ASSERT_TRUE(game.fixture.ConnectAndLoad(0, game.owner));
    game::InventorySO& bag = game.Bag().InventoryData();
    // Slot 2 is left as loaded, so the save has to combine the stored entry with the two new ones
    // at the lowest slot and at slot 11.
    bag.SetItemAt(0, 12001, 4);
    bag.SetItemAt(11, 13002, 1);
    game::NetworkEquipment& equipment = game.Equipment();
    equipment.weaponID = 2002;
    equipment.shieldID = 3001;
    equipment.armorID = 1001;
    // An empty place is 0 and is left out of the saved list.
    equipment.bootsID = 0;
    equipment.helmetID = 4003;
    ASSERT_TRUE(game.RunBagSave());
    ASSERT_TRUE(game.RunEquipmentSave());
    // Whole texts are compared, so order counts: bag entries by rising slot (0, 2, 11) without
    // empty slots, equipment as armor, shield, weapon, helmet.
    EXPECT_EQ(game.fixture.proxy.LastBody("/inv/save"),
              R"({"items":[{"slotIndex":0,"itemId":12001,"amount":4},{"slotIndex":2,"itemId":5001,"amount":3},)"
              R"({"slotIndex":11,"itemId":13002,"amount":1}]})");
    EXPECT_EQ(game.fixture.proxy.LastBody("/equipment/save"),
              R"({"items":[{"equipmentType":2,"itemId":1001},{"equipmentType":1,"itemId":3001},)"
              R"({"equipmentType":0,"itemId":2002},{"equipmentType":4,"itemId":4003}]})");
    for (const char* path : {"/inv/save", "/equipment/save"}) {
        SCOPED_TRACE(path);
        const auto headers = game.fixture.proxy.LastHeaders(path);
        EXPECT_EQ(headers.at("Authorization"), "Bearer " + game.owner.token);
        EXPECT_EQ(headers.at("X-Session-Id"), game.owner.sessionId);
        EXPECT_EQ(headers.at("Content-Type"), "application/json");
        EXPECT_EQ(headers.at("X-Server-Key"), game.fixture.backend.ServerKey());
    }
    EXPECT_TRUE(game.Bag().LastSaveSuccessful());
    EXPECT_TRUE(game.Equipment().LastSaveSuccessful());
    // Looks behind the proxy to see that the backend accepted and stored the save.
    EXPECT_NE(game.fixture.StoredBag(game.owner).find(R"({"slotIndex":11,"itemId":13002,"amount":1})"),
              std::string::npos);
    // Loading identifies the player by token alone; the server key goes with saves and must not
    // appear here.
    const auto loadHeaders = game.fixture.proxy.LastHeaders("/inv");
    EXPECT_EQ(loadHeaders.at("Authorization"), "Bearer " + game.owner.token);
    EXPECT_EQ(loadHeaders.count("X-Server-Key"), 0u);
}

TEST(PlayerInventoryBackend, WithoutTheServerKeyTheSaveCarriesNoServerKeyHeader) {
    LoadGame game;
    ASSERT_TRUE(game.fixture.ConnectAndLoad(0, game.owner));
    ::unsetenv("QUORVANE_SERVER_KEY");
    // The key is gone from the environment before the save starts. The save still goes out with
    // the login headers, and the key header is absent rather than empty.
    ASSERT_TRUE(game.RunBagSave());
    const auto headers = game.fixture.proxy.LastHeaders("/inv/save");
    EXPECT_EQ(headers.count("X-Server-Key"), 0u);
    EXPECT_EQ(headers.count("Authorization"), 1u);
    EXPECT_EQ(headers.count("X-Session-Id"), 1u);
    EXPECT_EQ(headers.at("Content-Type"), "application/json");
}

TEST(PlayerInventoryBackend, SaveTriesThreeTimesOneSecondApartThenFails) {
    LoadGame game;
    ASSERT_TRUE(game.fixture.ConnectAndLoad(0, game.owner));
    engine::log::CaptureSink log;
    // Set after loading, so only the save is hit. The failure is permanent, which leaves the retry
    // limit as the one thing that ends the attempts.
    game.fixture.proxy.FailAlways("/inv/save", 503);
    game.Bag().StartCoroutine(game.Bag().SaveInventoryRoutine());
    const std::vector<double> times = CallTimes(game.fixture, "/inv/save", 3);
    ASSERT_EQ(times.size(), 3u);
    EXPECT_NEAR(times[1] - times[0], 1.0, 0.1);
    EXPECT_NEAR(times[2] - times[1], 1.0, 0.1);
    // Time for the last failure to be handled and for a fourth try to show itself.
    game.fixture.Step(100);
    EXPECT_EQ(game.fixture.proxy.Calls("/inv/save"), 3);
    EXPECT_FALSE(game.Bag().LastSaveSuccessful());
    const std::string user = std::to_string(game.owner.userId);
    EXPECT_TRUE(log.Contains("[Inventory] Save Versuch 1/3 für User " + user));
    EXPECT_TRUE(log.Contains(Level::Error, "[Inventory] Save HTTP Fehler: Versuch 3/3, HTTP 503"));
    // Three tries have two pauses between them; after the last one no new try is announced.
    EXPECT_EQ(log.Count("[Inventory] Neuer Save-Versuch in 1 Sekunde..."), 2);
    EXPECT_TRUE(log.Contains(Level::Error,
                             "[Inventory] Inventory konnte nach 3 Versuchen nicht gespeichert werden. "
                             "User " +
                                 user));
}

TEST(PlayerInventoryBackend, FailedBagLoadSkipsBothSavesAndTheBackendKeepsItsState) {
    LoadGame game;
    game.fixture.proxy.Fail("/inv", {401});
    ASSERT_TRUE(game.fixture.Connect(0, game.owner));
    // Waits for the equipment to be loaded, so its save further down can be skipped only because
    // of the bag.
    ASSERT_TRUE(game.fixture.StepUntil([&] { return game.Equipment().IsLoadedFromBackend(); }));
    game.fixture.Step(20);
    // Placed after the load, so the warnings found below come from the save attempts.
    engine::log::CaptureSink log;
    // Differs from the stored weapon 2002, so a save that slipped through would change the
    // backend's equipment.
    game.Equipment().weaponID = 0;
    game.Bag().StartCoroutine(game.Bag().SaveInventoryRoutine());
    game.Equipment().StartCoroutine(game.Equipment().SaveEquipmentRoutine());
    game.fixture.Step(5);
    EXPECT_TRUE(game.Bag().LastSaveSuccessful());
    EXPECT_TRUE(game.Equipment().LastSaveSuccessful());
    EXPECT_TRUE(log.Contains(Level::Warning,
                             "[Inventory] Inventar wurde nicht geladen – Speichern übersprungen, "
                             "Backend-Stand bleibt."));
    EXPECT_TRUE(log.Contains(Level::Warning,
                             "[Equipment] Ausrüstung wurde nicht geladen – Speichern übersprungen, "
                             "Backend-Stand bleibt."));
    EXPECT_EQ(game.fixture.proxy.Calls("/inv/save"), 0);
    EXPECT_EQ(game.fixture.proxy.Calls("/equipment/save"), 0);
    // The unchanged texts confirm on the backend's side what the zero call counts say on the
    // proxy's.
    EXPECT_EQ(game.fixture.StoredBag(game.owner), StoredBag);
    EXPECT_EQ(game.fixture.StoredEquipment(game.owner), StoredEquipment);
}

}  // namespace
