/*
 * Drives the range ring preview through a real client and server: a bag is stored for an account,
 * the client loads it, and clicks on bag slots choose the item whose ring should show. SetUp opens
 * the bag page and looks up the hub and ring that the helpers dereference, so it has to finish
 * before any of them is called. Seating happens on the server and is awaited on the client. The
 * tests then compare the preview's item, sprite, position and colour after stepping frames,
 * covering both changes of selection and an item running out.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SpriteRenderer.hpp"

#include "game/drop_loot/LootKit.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/player/PlayerInventory.hpp"
#include "game/ui/RangeRing.hpp"
#include "game/ui/UIInventoryPage.hpp"
#include "game/ui/UIInventorySlot.hpp"
#include "game/ui/UIManager.hpp"

#include "tests/game/lobby/screens/ScreenSupport.hpp"
#include "tests/game/player/ItemsFixture.hpp"
#include "tests/support/MatchSetup.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using game::RangeRing;

// These indices must agree with the slotIndex values in Bag; slot 5 has no entry there, so
// clicking it selects nothing.
constexpr int HealerSlot = 0;
constexpr int TurretSlot = 1;
constexpr int PotionSlot = 2;
constexpr int EmptySlot = 5;
/// Two healers, two turrets and a potion.
constexpr const char* Bag = R"({"items":[{"slotIndex":0,"itemId":9001,"amount":2},)"
                            R"({"slotIndex":1,"itemId":9002,"amount":2},)"
                            R"({"slotIndex":2,"itemId":5001,"amount":1}]})";

/// One offscreen client at 640 × 360 × 2 with placeables in its bag, its bag page open.
class RangeRingPreview : public ::testing::Test {
protected:
    void SetUp() override {
        account = fixture.CreateAccount("builder");
        ASSERT_TRUE(fixture.StoreBag(account, Bag));
        ASSERT_TRUE(fixture.ConnectAndLoad(0, account));
        hub = game::UIManager::Instance(Client());
        ASSERT_NE(hub, nullptr);
        hub->OpenInventory();
        fixture.Step(2);
        ring = RangeRing::Instance(Client());
        ASSERT_NE(ring, nullptr);
    }

    engine::World& Client() { return fixture.game->Client(0); }
    engine::SpriteRenderer& Preview() { return *ring->Preview(); }
    // Goes through a real click at the slot's centre, so the page must be open, and steps one
    // frame for the click to take effect.
    void Select(int slot) {
        auto* page = hub->inventoryUI->Get<game::UIInventoryPage>();
        screentest::ClickAt(Client(), screentest::CentreOf(page->SlotAt(slot)->GetObject()));
        fixture.Step();
    }
    // The server seats the player first; the wait is needed because the client learns of it only
    // some frames later.
    void SeatInMatch() {
        testsupport::SeatInMatch(fixture.game->Server(), 0, {fixture.ServerPlayer(account.userId)});
        ASSERT_TRUE(fixture.StepUntil([this] {
            return fixture.ClientPlayer(0)->Get<game::LobbyPlayer>()->IsInMatch();
        }));
    }

    // The callback skips headless worlds, so a screen is opened only where something can be drawn.
    testsupport::ItemsFixture fixture{1, [](engine::World& world) {
                                          if (!world.app.IsHeadless()) {
                                              ASSERT_NE(screentest::OpenScreen(world, 2), nullptr);
                                          }
                                      }};
    testsupport::TestAccount account;
    game::UIManager* hub = nullptr;
    RangeRing* ring = nullptr;
};

TEST_F(RangeRingPreview, APlaceableSelectedInTheBagPulsesItsReachAtTheFeetOnlyInAMatch) {
    Select(TurretSlot);
    // The selection is already held in the lobby; only the drawing waits for a match.
    EXPECT_NE(ring->PreviewItem(), nullptr);
    EXPECT_FALSE(Preview().IsEnabled()) << "in the lobby";

    SeatInMatch();
    hub->OpenInventory();
    Select(TurretSlot);
    fixture.Step();
    ASSERT_TRUE(Preview().IsEnabled());
    EXPECT_EQ(Preview().sprite, RangeRing::RingSprite(6.0f)) << "the turret's range";
    const engine::Vec3 player = fixture.ClientPlayer(0)->Position();
    const engine::Vec3 at = Preview().GetObject().Position();
    // The expected point is snapped like the ring itself, since the raw offset from the player
    // need not lie on the snapping grid.
    const engine::Vec3 feet = game::LootKit::Snap(player + engine::Vec3{0.0f, -0.15625f, 0.0f});
    EXPECT_FLOAT_EQ(at.x, feet.x);
    EXPECT_FLOAT_EQ(at.y, feet.y);
    EXPECT_FLOAT_EQ(Preview().color.r, 1.0f);
    EXPECT_FLOAT_EQ(Preview().color.g, 0.55f);
    const double now = Client().GetTime().unscaledTime;
    EXPECT_NEAR(Preview().color.a, 0.45f + 0.25f * std::sin(4.0 * now), 0.03f);
    // Starting at the opposite extremes lets the first sample replace both. The alpha 0.45 + 0.25
    // sin 4t runs from 0.20 to 0.70 with a period of about 1.57 s, so the sampled frames must span
    // at least that long to meet both ends.
    float lowest = 1.0f;
    float highest = 0.0f;
    for (int frame = 0; frame < 100; ++frame) {
        fixture.Step();
        lowest = std::min(lowest, Preview().color.a);
        highest = std::max(highest, Preview().color.a);
    }
    EXPECT_NEAR(lowest, 0.2f, 0.02f);
    EXPECT_NEAR(highest, 0.7f, 0.02f);
    EXPECT_FALSE(screentest::SaveScreen(*Client().FindService<engine::Renderer>(), "range_ring_preview_x2").empty());

    Select(HealerSlot);
    fixture.Step();
    EXPECT_EQ(Preview().sprite, RangeRing::RingSprite(2.5f)) << "the healer's reach";
    EXPECT_FLOAT_EQ(Preview().color.g, 0.95f);

    Select(PotionSlot);
    fixture.Step();
    EXPECT_FALSE(Preview().IsEnabled()) << "a potion places nothing";
    Select(TurretSlot);
    fixture.Step();
    ASSERT_TRUE(Preview().IsEnabled());
    // Unlike the lobby case, an empty slot clears the preview item as well as hiding the ring.
    Select(EmptySlot);
    fixture.Step();
    EXPECT_EQ(ring->PreviewItem(), nullptr);
    EXPECT_FALSE(Preview().IsEnabled());

    Select(TurretSlot);
    hub->CloseInventory();
    fixture.Step();
    EXPECT_FALSE(Preview().IsEnabled()) << "the bag closed";
    EXPECT_EQ(ring->PreviewItem(), nullptr);
    EXPECT_EQ(Client().Find("RangeRingTemplate"), nullptr) << "the looked-up templates are gone";
}

TEST_F(RangeRingPreview, UsingUpTheSelectedPlaceableHidesThePreview) {
    SeatInMatch();
    hub->OpenInventory();
    Select(HealerSlot);
    fixture.Step();
    ASSERT_TRUE(Preview().IsEnabled());
    auto* bag = fixture.ClientBag(0);
    // The bag holds two healers, so two uses empty the selected slot; the ring goes once the
    // client sees that, without another click.
    for (int use = 0; use < 2; ++use) bag->CmdUseItem(9001, HealerSlot);
    ASSERT_TRUE(fixture.StepUntil([this] { return !Preview().IsEnabled(); }));
    EXPECT_EQ(ring->PreviewItem(), nullptr);
}

}  // namespace
