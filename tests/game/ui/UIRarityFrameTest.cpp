/*
 * Checks the coloured frame that marks an item's rarity behind its icon in a slot. Tests call
 * UIRarityFrame::Apply with the icon and an item, then look for the result by name among the
 * children of the icon's parent. Applying again to the same icon reuses the frame, so one slot can
 * go through several items. The fixture loads the loot sprites first; the last test does without
 * them to reach the fallback.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/LayoutElement.hpp"
#include "engine/ui/RectTransform.hpp"

#include "game/drop_loot/LootKitSprites.hpp"
#include "game/model/ItemSO.hpp"
#include "game/model/RarityStyle.hpp"
#include "game/ui/UIRarityFrame.hpp"


#include <gtest/gtest.h>

namespace {

using game::ItemRarity;
using game::UIRarityFrame;

// Returned by value: callers keep it in a local, because Apply takes the item's address.
game::ItemSO ItemOf(ItemRarity rarity) {
    game::ItemSO item;
    item.Rarity = rarity;
    return item;
}

class UIRarityFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before Apply, which otherwise finds no frame sprite and falls back to a
        // plain rectangle.
        game::LootKitSprites::Boot(world);
        slot = &world.CreateObject("Slot");
        engine::ui::RectOf(*slot).SetSizeDelta({24.0f, 24.0f});
        // Created before the icon, so the background has sibling index 0 and the icon 1 until a
        // frame goes between them.
        world.CreateObject("Background", slot).Add<engine::ui::Image>();
        engine::Object& iconObject = world.CreateObject("Icon", slot);
        // Set on the icon alone, so a frame on layer 5 must have taken it from there.
        iconObject.SetLayer(5);
        icon = &iconObject.Add<engine::ui::Image>();
    }

    // Null until Apply has made a frame; a hidden frame is still found.
    [[nodiscard]] engine::Object* Frame() const { return slot->FindChild("RarityFrame"); }

    engine::World world;
    engine::Object* slot = nullptr;
    engine::ui::Image* icon = nullptr;
};

TEST_F(UIRarityFrameTest, AnUncommonItemGetsAStretchedSlicedFrameJustBehindTheIcon) {
    const auto item = ItemOf(ItemRarity::Rare);
    UIRarityFrame::Apply(icon, &item);
    engine::Object* frame = Frame();
    ASSERT_NE(frame, nullptr);
    // The frame takes index 1 and pushes the icon to 2, so it draws over the background and under
    // the icon.
    EXPECT_EQ(frame->SiblingIndex() + 1, icon->GetObject().SiblingIndex());
    EXPECT_EQ(frame->SiblingIndex(), 1u);  // after the background, before the icon
    EXPECT_EQ(frame->Layer(), 5);
    const auto& rect = engine::ui::RectOf(*frame);
    // Anchors at opposite corners with zero offsets make the frame follow the slot's size, here 24
    // by 24.
    EXPECT_EQ(rect.AnchorMin(), (engine::Vec2{0.0f, 0.0f}));
    EXPECT_EQ(rect.AnchorMax(), (engine::Vec2{1.0f, 1.0f}));
    EXPECT_EQ(rect.OffsetMin(), (engine::Vec2{0.0f, 0.0f}));
    EXPECT_EQ(rect.OffsetMax(), (engine::Vec2{0.0f, 0.0f}));
    auto* image = frame->Get<engine::ui::Image>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->type, engine::ui::Image::Type::Sliced);
    ASSERT_NE(image->sprite, nullptr);
    EXPECT_EQ(image->sprite->name, "LootKit/ui_rarity_frame");
    EXPECT_EQ(image->sprite->border, (engine::Border{4.0f, 4.0f, 4.0f, 4.0f}));
    // The frame is decoration: it must not catch pointer hits or, through ignoreLayout below, take
    // a place in a layout.
    EXPECT_FALSE(image->raycastTarget);
    ASSERT_NE(frame->Get<engine::ui::LayoutElement>(), nullptr);
    EXPECT_TRUE(frame->Get<engine::ui::LayoutElement>()->ignoreLayout);
    // Compared as 8-bit channels, so tiny float differences don't matter.
    EXPECT_EQ(engine::Color32::FromColor(image->color),
              engine::Color32::FromColor(game::RarityStyle::ColorOf(ItemRarity::Rare)));
}

TEST_F(UIRarityFrameTest, CommonHidesTheFrameAndALaterEpicShowsTheSameFrameRecoloured) {
    const auto rare = ItemOf(ItemRarity::Rare);
    const auto common = ItemOf(ItemRarity::Common);
    const auto epic = ItemOf(ItemRarity::Epic);
    UIRarityFrame::Apply(icon, &rare);
    engine::Object* frame = Frame();
    ASSERT_NE(frame, nullptr);
    UIRarityFrame::Apply(icon, &common);
    // Hidden, not destroyed, so this pointer stays good for the checks below.
    EXPECT_FALSE(frame->IsActiveSelf());
    // A null item stands for no item and is treated like Common.
    UIRarityFrame::Apply(icon, nullptr);
    EXPECT_FALSE(frame->IsActiveSelf());
    UIRarityFrame::Apply(icon, &epic);
    EXPECT_EQ(Frame(), frame);
    EXPECT_TRUE(frame->IsActiveSelf());
    EXPECT_EQ(engine::Color32::FromColor(frame->Get<engine::ui::Image>()->color),
              engine::Color32::FromColor(game::RarityStyle::ColorOf(ItemRarity::Epic)));
    // Background, frame and icon; a second frame would make four.
    EXPECT_EQ(slot->Children().size(), 3u);
}

TEST_F(UIRarityFrameTest, NoFrameForACommonItemOrAnIconWithoutParent) {
    const auto common = ItemOf(ItemRarity::Common);
    UIRarityFrame::Apply(icon, &common);
    // Common creates nothing when there was no frame to hide.
    EXPECT_EQ(Frame(), nullptr);
    engine::ui::Image& loose = world.CreateObject("Loose").Add<engine::ui::Image>();
    const auto legendary = ItemOf(ItemRarity::Legendary);
    // Counted after the loose icon is made. Without a parent, a stray frame could turn up as a new
    // root or under the icon, and both are checked.
    const std::size_t roots = world.Roots().size();
    UIRarityFrame::Apply(&loose, &legendary);
    UIRarityFrame::Apply(nullptr, &legendary);
    EXPECT_EQ(world.Roots().size(), roots);
    EXPECT_TRUE(loose.GetObject().Children().empty());
}

// Skips the fixture because its set-up loads the sprites.
TEST(UIRarityFrameWithoutSprite, IsAPlainTintedRectangle) {
    // Must exist before Apply to catch the message about the sprite.
    engine::log::CaptureSink log;
    engine::World world;
    engine::Object& slot = world.CreateObject("Slot");
    auto& icon = world.CreateObject("Icon", &slot).Add<engine::ui::Image>();
    const auto item = ItemOf(ItemRarity::Uncommon);
    UIRarityFrame::Apply(&icon, &item);
    engine::Object* frame = slot.FindChild("RarityFrame");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Get<engine::ui::Image>()->sprite, nullptr);
    EXPECT_EQ(engine::Color32::FromColor(frame->Get<engine::ui::Image>()->color),
              engine::Color32::FromColor(game::RarityStyle::ColorOf(ItemRarity::Uncommon)));
    EXPECT_TRUE(log.Contains("ui_rarity_frame"));
}

}  // namespace
