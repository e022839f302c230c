/*
 * Exercises the in-match readouts, chiefly the pickup feed, by driving a real HUD in a world that
 * is stepped by hand. The fixture opens the renderer, builds the item database, HUD and camera,
 * and then starts a local player, which the feed and the plate read from. Tests call the static
 * Show with the world, step some frames and read the feed's entries back, so every expected age is
 * a frame count times 0.02 s. The last test leaves the feed alone and changes the player's own
 * fields to see when the plate and the kill counter follow.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/strings/Utf8.hpp"
#include "engine/text/RichText.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiRenderer.hpp"

#include "game/combat/Health.hpp"
#include "game/data/ItemDatabase.hpp"
#include "game/drop_loot/LootKitSprites.hpp"
#include "game/lobby/LobbyPlayer.hpp"
#include "game/model/ItemSO.hpp"
#include "game/model/RarityStyle.hpp"
#include "game/player/Player.hpp"
#include "game/player/PlayerAccount.hpp"
#include "game/player/PlayerStats.hpp"
#include "game/ui/HudBuilder.hpp"
#include "game/ui/MatchScreensBuilder.hpp"
#include "game/ui/UIKillCounter.hpp"
#include "game/ui/UIManager.hpp"
#include "game/ui/UIMessage.hpp"
#include "game/ui/UIPickupFeed.hpp"
#include "game/ui/UIPing.hpp"
#include "game/ui/UIPlayerPlate.hpp"

#include "tests/game/lobby/screens/ScreenSupport.hpp"
#include "tests/support/MainCamera.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using game::UIPickupFeed;

// Ids are looked up in the item database at run time, so the tests compare with whatever name an
// item has there. Only the rarity matters beyond that: the toast test needs the third to be
// legendary and the first not.
constexpr int Potion = 5001;
constexpr int Bone = 12001;
constexpr int Dawnblade = 2101;  // legendary

/// The match HUD with its feed and readouts, a main camera over a local player in match 1.
class PickupFeedWorld : public ::testing::Test {
protected:
    void SetUp() override {
        renderer = screentest::OpenScreen(world, 2);
        // A failed ASSERT leaves SetUp at once, so the lines below may use the renderer without a
        // check of their own.
        ASSERT_NE(renderer, nullptr);
        renderer->clearColor = engine::Color32{70, 110, 70, 255}.ToColor();
        ASSERT_TRUE(engine::ui::UiRenderer::Attach(world));
        game::LootKitSprites::Boot(world);
        world.CreateObject("Database").Add<game::ItemDatabase>();
        (void)game::HudBuilder::Build(world);
        screens = game::MatchScreensBuilder::Build(world);
        feed = screens.hud.pickupFeed;
        ASSERT_NE(feed, nullptr);
        testsupport::AddMainCamera(world, {0.0f, 0.0f, -10.0f}).backgroundColor =
            engine::Color32{70, 110, 70, 255}.ToColor();
        // The components go on inside the callback, before OnStartLocalPlayer is called on the
        // finished object. Match id 1 puts the player in a match, and the tags in the name let the
        // plate test tell literal text from applied markup.
        world.Build("Me", [this](engine::Object& object) {
            object.Add<game::Health>().currentHealth.Set(100.0f);
            object.Add<game::LobbyPlayer>().currentMatchId.Set(1);
            object.Add<game::PlayerAccount>().playerName.Set("<b>Mia</b>");
            object.Add<game::PlayerStats>().level.Set(3);
            object.Add<game::Player>();
            local = &object;
        });
        local->Get<game::Player>()->OnStartLocalPlayer();
        // One frame runs before any test body, so the ages the tests count start at their own Show
        // call.
        Step();
    }

    // Fifty frames make one second.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.Step(0.02);
    }

    [[nodiscard]] std::string NameOf(int id) const { return game::ItemDatabase::Instance(world)->GetItem(id)->DisplayName(); }

    engine::World world;
    engine::Renderer* renderer = nullptr;
    game::MatchScreenObjects screens;
    UIPickupFeed* feed = nullptr;
    engine::Object* local = nullptr;
};

TEST_F(PickupFeedWorld, QuickRepeatsOfOneItemMergeIntoOneLineAndALaterOneStartsAnother) {
    UIPickupFeed::Show(world, Potion, 1);
    Step();
    ASSERT_EQ(feed->Entries().size(), 1u);
    // This reference into the list is used only until the next Show; the later checks index
    // Entries() afresh, since adding or removing a line may move the entries.
    const UIPickupFeed::Entry& first = feed->Entries()[0];
    EXPECT_EQ(first.text->text, "+ " + NameOf(Potion)) << "a single item has no number";
    EXPECT_EQ(first.shadow->text, first.text->text);
    const auto potion = game::ItemDatabase::Instance(world)->GetItem(Potion);
    EXPECT_EQ(first.text->color.r, game::RarityStyle::ColorOf(potion->Rarity).r);
    Step(25);  // 0.52 s
    // The first line is 26 frames old here and still takes the new pickup. The counts add up, 1 +
    // 2 = 3, and only a total above one is written out.
    UIPickupFeed::Show(world, Potion, 2);
    ASSERT_EQ(feed->Entries().size(), 1u);
    EXPECT_EQ(feed->Entries()[0].text->text, "+ 3 " + NameOf(Potion));
    EXPECT_FLOAT_EQ(feed->Entries()[0].age, 0.0f) << "the merged line starts its fade again";
    Step(50);  // 1 s after the second pickup
    // A full second after the last pickup the line no longer merges, so a second entry is added
    // behind it and counts from one again.
    UIPickupFeed::Show(world, Potion, 1);
    ASSERT_EQ(feed->Entries().size(), 2u);
    EXPECT_EQ(feed->Entries()[1].text->text, "+ " + NameOf(Potion));
    // The older line fades over its last 0.4 s: at 1.4 s its text is half transparent.
    Step(20);
    // The merge set the age back to zero, so only the 50 + 20 frames since then count: 70 x 0.02 =
    // 1.4 s. With a life of 1.6 s the alpha is (1.6 - 1.4) / 0.4 = 0.5, and the shadow scales its
    // own full alpha of 0.85 by the same factor.
    EXPECT_NEAR(feed->Entries()[0].age, 1.4f, 0.001f);
    EXPECT_NEAR(feed->Entries()[0].text->color.a, 0.5f, 0.01f);
    EXPECT_NEAR(feed->Entries()[0].shadow->color.a, 0.85f * 0.5f, 0.01f);
    // The older line is now 81 frames or 1.62 s old and gone, while the newer one is at 31 frames,
    // 0.62 s, and stays.
    Step(11);
    EXPECT_EQ(feed->Entries().size(), 1u) << "gone at 1.6 s";
}

TEST_F(PickupFeedWorld, TwoItemsTogetherStackTheNewerLowerAndAllVanishWithThePlayer) {
    UIPickupFeed::Show(world, Potion, 1);
    UIPickupFeed::Show(world, Bone, 4);
    Step();
    ASSERT_EQ(feed->Entries().size(), 2u);
    const engine::Vec2 older = feed->Entries()[0].rt->AnchoredPosition();
    const engine::Vec2 newer = feed->Entries()[1].rt->AnchoredPosition();
    // Entries are kept oldest first, and y grows upward, so the older line has the larger y by one
    // line pitch of 11 pixels.
    EXPECT_FLOAT_EQ(older.y - newer.y, 11.0f);
    EXPECT_FLOAT_EQ(older.x, newer.x);
    // 0.95 units above the player at the screen centre: 30.4 canvas pixels, risen 0.28 pixels.
    EXPECT_FLOAT_EQ(newer.y, 31.0f);
    EXPECT_EQ(feed->Entries()[1].text->text, "+ 4 " + NameOf(Bone));
    EXPECT_FALSE(screentest::SaveScreen(*renderer, "pickup_feed_x2").empty());
    world.Destroy(*local);
    // Both lines are far too young to have faded, so it is the loss of the player that clears
    // them.
    Step(2);
    EXPECT_TRUE(feed->Entries().empty());
    EXPECT_FALSE(feed->lineTemplate->GetObject().IsActiveSelf());
}

TEST_F(PickupFeedWorld, ALegendaryFindIsAlsoAnnouncedInTheToastAndUnknownItemsShowNothing) {
    // An id with no item in the database must be ignored without adding a line.
    UIPickupFeed::Show(world, 999999, 1);
    Step();
    EXPECT_TRUE(feed->Entries().empty());
    UIPickupFeed::Show(world, Dawnblade, 1);
    Step();
    ASSERT_EQ(feed->Entries().size(), 1u);
    const game::UIMessage* toast = game::UIMessage::Instance(world);
    ASSERT_NE(toast, nullptr);
    // Text() keeps the colour markup around the rarity word, while ShownText() is what remains
    // once the markup is taken out.
    EXPECT_EQ(toast->Text(), game::RarityStyle::Colored("LEGENDARY", game::ItemRarity::Legendary) + ": " + NameOf(Dawnblade));
    EXPECT_EQ(toast->ShownText(), "LEGENDARY: " + NameOf(Dawnblade));
    UIPickupFeed::Show(world, Potion, 1);
    EXPECT_EQ(toast->Text().find(NameOf(Potion)), std::string::npos) << "a common find is not announced";
}

TEST_F(PickupFeedWorld, ThePlateShowsTheNameAsTypedAndTheLevelAndTheCounterTheMatchKills) {
    // Thirty frames are 0.6 s, more than the plate's half-second refresh interval, so it has read
    // the name and the level at least once.
    Step(30);
    const game::UIPlayerPlate& plate = *screens.hud.plate;
    std::string shown;
    // The label's text is parsed the way it would be drawn, and the resulting characters are
    // joined again. Tags taken as markup would yield no characters and leave just "Mia", so the
    // full string proves that the plate neutralised them.
    for (const engine::text::StyledChar& glyph : engine::text::ParseRichText(plate.nameText->text, {})) {
        engine::strings::AppendUtf8(shown, glyph.codePoint);
    }
    EXPECT_EQ(shown, "<b>Mia</b>") << "the name reads as typed, its markup not applied";
    EXPECT_EQ(plate.levelText->text, "Lv 3");
    local->Get<game::PlayerStats>()->level.Set(4);
    Step(10);
    EXPECT_EQ(plate.levelText->text, "Lv 3") << "refreshed at most twice a second";
    // With the ten frames before, 0.6 s have passed since the level changed, which covers a whole
    // refresh interval wherever the last refresh fell.
    Step(20);
    EXPECT_EQ(plate.levelText->text, "Lv 4");
    game::UIManager::Instance(world)->ShowMatchMenu(true);  // the counter sits in the match menu
    Step();
    EXPECT_EQ(screens.hud.killCounter->text->text, "0");
    local->Get<game::LobbyPlayer>()->matchKills.Set(2);
    Step();
    EXPECT_EQ(screens.hud.killCounter->text->text, "2");
    EXPECT_TRUE(screens.hud.ping->pingText->text.empty()) << "not connected";
    // In the lobby the plate gives way to the lobby's own name panel.
    EXPECT_FLOAT_EQ(plate.matchOnly->alpha, 1.0f);
    // A match id of -1 means the lobby. The faded group must also stop blocking raycasts, or it
    // would swallow clicks while invisible.
    local->Get<game::LobbyPlayer>()->currentMatchId.Set(-1);
    Step();
    EXPECT_FLOAT_EQ(plate.matchOnly->alpha, 0.0f);
    EXPECT_FALSE(plate.matchOnly->blocksRaycasts);
    // The argument is in seconds: 0.0424 s is 42.4 ms and is shown as a whole number.
    EXPECT_EQ(game::UIPing::PingText(0.0424), "Ping: 42 ms");
    EXPECT_EQ(game::UIPing::PingText(0.1), "Ping: 100 ms");
}

}  // namespace
