/*
 * Checks how a player comes to own cosmetics and wear them, with a server World, a client World
 * and a backend reached through a proxy. A test usually builds a CosmeticsGame, which waits for
 * the login's claim call, then changes the owned list, sends the client's wishes or lets the proxy
 * answer in the backend's place, and steps frames until the effect shows. The server record keeps
 * the requested numbers apart from the worn ones, so a wish can be met later. Tests that need a
 * prepared answer to the login's claim use the fixture directly, because the answer must be set
 * before connecting.
 */
#include "engine/core/Object.hpp"
#include "engine/log/Log.hpp"

#include "game/cosmetics/Cosmetics.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/ui/UIMessage.hpp"

#include "tests/game/cosmetics/CosmeticsFixture.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using engine::log::Level;
using game::Cosmetics;
using game::InventoryItem;
using game::LobbyPlayer;
using Kind = game::CosmeticItemSO::Kind;
using testsupport::CosmeticsFixture;

constexpr const char* ClaimPath = "/stats/cosmetics/claim-items";
constexpr const char* UnlockPath = "/stats/cosmetics/unlock";
constexpr int Potion = 5001;
constexpr int ShadesFace = 13203;  // face 3, 250 gold
constexpr int EmberTrail = 13102;  // trail 2, 500 gold
constexpr int RedheadLook = 13005;  // look 5, 250 gold
// A potion in slot 0 and the shades face in slot 1: the face is claimed at login.
constexpr const char* BagWithFace =
    R"({"items":[{"slotIndex":0,"itemId":5001,"amount":2},{"slotIndex":1,"itemId":13203,"amount":1}]})";
// Holds nothing to claim, so a game started with it begins with an empty owned list and the test
// decides what is owned.
constexpr const char* PlainBag = R"({"items":[{"slotIndex":0,"itemId":5001,"amount":2}]})";

// Keeps the stored order, so comparisons with the result depend on order as well as content.
std::vector<std::int32_t> Owned(const LobbyPlayer& record) { return record.unlockedCosmetics.Items(); }

// The synced values in the order look, trail, face: {1, 0, 3} is look 1, no trail and face 3.
struct Worn {
    int look;
    int trail;
    int face;
    bool operator==(const Worn&) const = default;
};

Worn WornBy(const LobbyPlayer& record) { return {record.appearance.Get(), record.trail.Get(), record.face.Get()}; }

/// A logged-in player on the server, with its bag loaded.
struct CosmeticsGame {
    // GoogleTest's fatal assertions cannot be used in a constructor, so a failed login is recorded
    // as a failure and construction carries on.
    explicit CosmeticsGame(const char* bag = PlainBag, int gold = 0) {
        EXPECT_TRUE(fixture.CreateAccount("wearer", bag, gold));
        EXPECT_TRUE(fixture.ConnectAndLoad());
        server = fixture.ServerRecord();
        client = fixture.ClientRecord();
        // The login's own load must be over before a test changes the list.
        EXPECT_TRUE(fixture.StepUntil([&] { return fixture.proxy.Calls(ClaimPath) == 1; }));
        // The count shows that the claim was made, not that its answer has been handled; the extra
        // frames leave time for that.
        fixture.Step(3);
    }

    // Waits until the client's copy equals the server's, in both the list and the worn values. It
    // is true at once if they already agree, so call it after the server has changed, and check
    // the values themselves separately.
    bool Settled() {
        return fixture.StepUntil([&] { return Owned(*client) == Owned(*server) && WornBy(*client) == WornBy(*server); });
    }

    /// The owner asks for a look, trail and face, as its wardrobe would.
    void Request(std::uint8_t look, std::uint8_t trail, std::uint8_t face) {
        // The commands are called on the client's record and take effect on the server's, so a few
        // frames must pass before either side is checked.
        client->CmdSetAppearance(look);
        client->CmdSetTrail(trail);
        client->CmdSetFace(face);
        fixture.Step(5);
    }

    CosmeticsFixture fixture;
    LobbyPlayer* server = nullptr;
    LobbyPlayer* client = nullptr;
};

TEST(LobbyPlayerCosmetics, LoginClaimsTheBagsCosmeticsAndWearsThemOnRequest) {
    CosmeticsGame game(BagWithFace);
    ASSERT_TRUE(game.fixture.StepUntil([&] { return !Owned(*game.server).empty(); }));
    EXPECT_EQ(Owned(*game.server), std::vector<std::int32_t>{ShadesFace});
    ASSERT_TRUE(game.Settled());
    // The claim is sent in the player's name, with its bearer token and session id and without the
    // server key header.
    EXPECT_EQ(game.fixture.proxy.LastHeaders(ClaimPath)["Authorization"], "Bearer " + game.fixture.token);
    EXPECT_EQ(game.fixture.proxy.LastHeaders(ClaimPath)["X-Session-Id"], game.fixture.sessionId);
    EXPECT_EQ(game.fixture.proxy.LastHeaders(ClaimPath).count("X-Server-Key"), 0U);

    const auto& bag = game.fixture.ServerBag()->InventoryData();
    // Only the claimed face leaves the bag; the potion keeps its slot and amount.
    EXPECT_EQ(bag.GetItemAt(0), (InventoryItem{Potion, 2}));
    EXPECT_TRUE(bag.GetItemAt(1).IsEmpty());

    // Owned face, free look, unowned trail: the trail falls back to none.
    game.Request(1, 2, 3);
    ASSERT_TRUE(game.Settled());
    EXPECT_EQ(WornBy(*game.client), (Worn{1, 0, 3}));
    // The unowned trail is worn as 0, but the wish stays at 2.
    EXPECT_EQ(game.server->requestedTrail, 2);
}

TEST(LobbyPlayerCosmetics, RequestsAreCappedToTheTablesAndUnownedOnesShowTheDefault) {
    CosmeticsGame game;
    struct Case {
        std::uint8_t look, trail, face;
        Worn requested;
    };
    // The tables end at look 5, trail 4 and face 6. The last case asks for one past each end and
    // must give the same result as 200.
    const std::vector<Case> cases{
        {200, 200, 200, {5, 4, 6}},
        {1, 0, 0, {1, 0, 0}},
        {6, 5, 7, {5, 4, 6}},
    };
    for (const Case& c : cases) {
        game.Request(c.look, c.trail, c.face);
        EXPECT_EQ((Worn{game.server->requestedAppearance, game.server->requestedTrail, game.server->requestedFace}),
                  c.requested);
        // Nothing is owned here, so only the free look 1 is worn as asked. A capped look of 5
        // shows as 0, as do the trail and face.
        EXPECT_EQ(WornBy(*game.server), (Worn{c.requested.look < 2 ? c.requested.look : 0, 0, 0}));
    }
    // Owning the redhead look puts the capped request on.
    game.server->SetUnlockedServer({RedheadLook});
    game.Request(200, 0, 0);
    EXPECT_EQ(WornBy(*game.server).look, 5);
}

TEST(LobbyPlayerCosmetics, TheOwnedListDropsRepeatedIdsAndReachesTheClient) {
    CosmeticsGame game;
    game.server->SetUnlockedServer({5, 5, 7});
    EXPECT_EQ(Owned(*game.server), (std::vector<std::int32_t>{5, 7}));
    ASSERT_TRUE(game.Settled());
    EXPECT_EQ(Owned(*game.client), (std::vector<std::int32_t>{5, 7}));
    // An empty list replaces the old one; it is not merged with it.
    game.server->SetUnlockedServer({});
    EXPECT_TRUE(Owned(*game.server).empty());
}

TEST(LobbyPlayerCosmetics, ARequestMadeBeforeOwnershipIsWornOnceALaterLoadOwnsIt) {
    CosmeticsGame game;
    ASSERT_TRUE(game.Settled());
    game.Request(0, 0, 3);
    EXPECT_EQ(WornBy(*game.server).face, 0);

    // The face reaches the stored bag (as loot would) and the next load claims it.
    ASSERT_TRUE(game.fixture.StoreBag(BagWithFace));
    game.server->LoadCosmeticsServer();
    // The client does not ask again: the load itself puts on the face 3 that the server
    // remembered.
    ASSERT_TRUE(game.fixture.StepUntil([&] { return WornBy(*game.server).face == 3; }));
    EXPECT_EQ(Owned(*game.server), std::vector<std::int32_t>{ShadesFace});
}

TEST(LobbyPlayerCosmetics, AFailedLoadKeepsTheBagAndTheDefaultsAndLogsTheStatusAndBody) {
    // Created before the fixture so that it also captures what is logged during login.
    engine::log::CaptureSink log;
    CosmeticsFixture fixture;
    ASSERT_TRUE(fixture.CreateAccount("wearer", BagWithFace, 0));
    // Must come before ConnectAndLoad, because the login makes the claim call by itself.
    fixture.proxy.Reply(ClaimPath, 503, "backend asleep");
    ASSERT_TRUE(fixture.ConnectAndLoad());
    // A failed load leaves the list and the bag unchanged, so the log line is the only sign to
    // wait for.
    ASSERT_TRUE(fixture.StepUntil([&] { return log.Contains("[Cosmetics] Laden fehlgeschlagen"); }));
    EXPECT_TRUE(log.Contains(Level::Error, "[Cosmetics] Laden fehlgeschlagen: HTTP 503 backend asleep"));
    LobbyPlayer& server = *fixture.ServerRecord();
    EXPECT_TRUE(Owned(server).empty());
    EXPECT_EQ(fixture.ServerBag()->InventoryData().GetItemAt(1), (InventoryItem{ShadesFace, 1}));
    fixture.ClientRecord()->CmdSetFace(3);
    fixture.Step(5);
    EXPECT_EQ(server.requestedFace, 3);
    EXPECT_EQ(server.face.Get(), 0);
}

TEST(LobbyPlayerCosmetics, ACosmeticTheBackendDidNotClaimStaysInTheBag) {
    CosmeticsFixture fixture;
    ASSERT_TRUE(fixture.CreateAccount("wearer", BagWithFace, 0));
    // Answers with the look 13005 although the bag holds the face 13203. The bag must be cleared
    // by what the answer lists, not by what it contained.
    fixture.proxy.Reply(ClaimPath, 200, R"({"unlocked":[13005],"gold":0})");
    ASSERT_TRUE(fixture.ConnectAndLoad());
    ASSERT_TRUE(fixture.StepUntil([&] { return !Owned(*fixture.ServerRecord()).empty(); }));
    EXPECT_EQ(Owned(*fixture.ServerRecord()), std::vector<std::int32_t>{RedheadLook});
    EXPECT_EQ(fixture.ServerBag()->InventoryData().GetItemAt(1), (InventoryItem{ShadesFace, 1}));
}

TEST(LobbyPlayerCosmetics, ASuccessfulAnswerWithoutTheOwnedKeyEmptiesTheList) {
    CosmeticsGame game;
    game.server->SetUnlockedServer({ShadesFace});
    game.Request(0, 0, 3);
    ASSERT_EQ(WornBy(*game.server).face, 3);
    // A 200 without "unlocked" counts as owning nothing, unlike an HTTP error. The worn face must
    // then drop from 3 to 0 too.
    game.fixture.proxy.Reply(ClaimPath, 200, "{}");
    game.server->LoadCosmeticsServer();
    ASSERT_TRUE(game.fixture.StepUntil([&] { return Owned(*game.server).empty(); }));
    ASSERT_TRUE(game.fixture.StepUntil([&] { return WornBy(*game.server).face == 0; }));
}

TEST(LobbyPlayerCosmetics, AnUnlockChargesWearsAndTellsTheBuyerWhoSavesTheChoice) {
    CosmeticsGame game(PlainBag, 1000);
    game::UIMessage& toast = game.fixture.AddToastLine();
    ASSERT_TRUE(game.Settled());
    // The balance is read rather than assumed, so the checks below depend only on the price of
    // 250.
    const int goldBefore = game.fixture.BackendGold();
    const auto face = Cosmetics::Find(game.fixture.Server(), Kind::Face, 3);
    ASSERT_TRUE(face);
    game.server->UnlockCosmeticServer(face);
    ASSERT_TRUE(game.fixture.StepUntil([&] { return toast.IsShown(); }));

    EXPECT_EQ(toast.Text(), "Unlocked: " + face->DisplayName() + "!");
    EXPECT_EQ(toast.Type(), game::UIMessage::MessageType::Success);
    // The choice is read from the client's World, since the buyer's own preferences keep it.
    EXPECT_EQ(Cosmetics::SavedChoice(game.fixture.Client(), Kind::Face), 3);
    EXPECT_EQ(Owned(*game.server), std::vector<std::int32_t>{ShadesFace});
    EXPECT_EQ(WornBy(*game.server).face, 3);
    EXPECT_EQ(game.fixture.BackendGold(), goldBefore - 250);
    EXPECT_EQ(game.server->GetObject().Get<game::PlayerAccount>()->gold.Get(), goldBefore - 250);
    EXPECT_EQ(game.fixture.proxy.LastBody(UnlockPath), R"({"itemId":13203})");

    // A bought trail is saved as the trail choice.
    game.server->UnlockCosmeticServer(Cosmetics::Find(game.fixture.Server(), Kind::Trail, 2));
    // The toast may still be showing from the face, so the wait is for the saved choice instead.
    ASSERT_TRUE(game.fixture.StepUntil([&] { return Cosmetics::SavedChoice(game.fixture.Client(), Kind::Trail) == 2; }));
    // The list is not in order of purchase: 13102 stands before 13203 although the face was bought
    // first.
    EXPECT_EQ(Owned(*game.server), (std::vector<std::int32_t>{EmberTrail, ShadesFace}));
    EXPECT_EQ(WornBy(*game.server), (Worn{0, 2, 3}));
}

TEST(LobbyPlayerCosmetics, ARefusedUnlockChangesNothingAndNamesGoldOnlyWhenTheBodyDoes) {
    struct Case {
        int status;
        const char* body;  // null: the real backend answers (too little gold)
        const char* shown;
    };
    // The first case meets a real refusal, 100 gold against a price of 500. The 500 body contains
    // "Gold" and still gets the general text.
    const std::vector<Case> cases{
        {409, nullptr, "Not enough gold!"},
        {500, "Gold store offline", "Purchase failed!"},
        {400, "bad request", "Purchase failed!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        engine::log::CaptureSink log;
        CosmeticsGame game(PlainBag, 100);
        game::UIMessage& toast = game.fixture.AddToastLine();
        ASSERT_TRUE(game.Settled());
        if (c.body) game.fixture.proxy.Reply(UnlockPath, c.status, c.body);
        const int goldBefore = game.server->GetObject().Get<game::PlayerAccount>()->gold.Get();
        game.server->UnlockCosmeticServer(Cosmetics::Find(game.fixture.Server(), Kind::Trail, 2));
        ASSERT_TRUE(game.fixture.StepUntil([&] { return toast.IsShown(); }));

        EXPECT_EQ(toast.Text(), c.shown);
        EXPECT_EQ(toast.Type(), game::UIMessage::MessageType::Error);
        EXPECT_TRUE(log.Contains(Level::Warning, "[Cosmetics] Freischalten fehlgeschlagen: HTTP " + std::to_string(c.status)));
        EXPECT_TRUE(Owned(*game.server).empty());
        EXPECT_EQ(WornBy(*game.server), (Worn{0, 0, 0}));
        EXPECT_EQ(game.server->GetObject().Get<game::PlayerAccount>()->gold.Get(), goldBefore);
        // A choice that was never saved reads as 0.
        EXPECT_EQ(Cosmetics::SavedChoice(game.fixture.Client(), Kind::Trail), 0);
    }
}

// A null record owns just the free entries tested here, look 1 and trail 0. The refused numbers
// are the first paid ones of their kinds.
TEST(CosmeticsOwnership, FreeDefaultsNeedNoRecord) {
    EXPECT_TRUE(Cosmetics::Owns(nullptr, Kind::Look, 1));
    EXPECT_TRUE(Cosmetics::Owns(nullptr, Kind::Trail, 0));
    EXPECT_FALSE(Cosmetics::Owns(nullptr, Kind::Look, 2));
    EXPECT_FALSE(Cosmetics::Owns(nullptr, Kind::Trail, 1));
    EXPECT_FALSE(Cosmetics::Owns(nullptr, Kind::Face, 1));
}

}  // namespace
