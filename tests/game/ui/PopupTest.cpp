/*
 * Follows a level popup from its template through its 0.7 s life in steps of 0.01 s, then checks
 * the fade formula on its own without a world.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/ui/Text.hpp"

#include "game/popups/LevelPopup.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Popup, ALevelPopupReadsItsLevelInPurpleAtOneAndAHalfTimesItsSizeThenRisesFadesAndGoes) {
    engine::World world;
    // Instantiate finds the template by name, so it has to be registered first.
    game::LevelPopup::Register(world);
    engine::Object* object = world.Instantiate(game::LevelPopup::TemplateName, {1.0f, 2.0f, 0.0f});
    ASSERT_NE(object, nullptr);
    object->SetPosition({1.0f, 2.0f, 0.0f});
    const float templateScale = object->LocalScale().x;
    auto& popup = *object->Get<game::LevelPopup>();
    popup.Setup(5);
    // The handle turns false once the object is destroyed; the popup reference must not be used
    // after that.
    const engine::Handle<engine::Object> handle(object);
    EXPECT_EQ(popup.text->text, "LEVEL 5!");
    EXPECT_FLOAT_EQ(object->LocalScale().x, templateScale * 1.5f);
    EXPECT_FLOAT_EQ(object->LocalScale().y, templateScale * 1.5f);
    for (int i = 0; i < 35; ++i) world.Step(0.01);  // 0.35 s of its 0.7
    ASSERT_TRUE(handle);
    const engine::Color halfway = popup.text->color;
    EXPECT_NEAR(halfway.a, 0.5f, 0.02f);
    EXPECT_EQ(halfway.r, 160 / 255.0f);
    EXPECT_EQ(halfway.g, 32 / 255.0f);
    EXPECT_EQ(halfway.b, 240 / 255.0f);
    // The popup climbs one unit a second, so 0.35 s lift it from 2 to 2.35. The tolerance leaves
    // room for one step.
    EXPECT_NEAR(object->Position().y, 2.35f, 0.011f);
    // 35 + 34 steps reach 0.69 s, just before the end; two more pass it.
    for (int i = 0; i < 34; ++i) world.Step(0.01);
    ASSERT_TRUE(handle);
    EXPECT_NEAR(object->Position().y, 2.69f, 0.011f);
    world.Step(0.01);
    world.Step(0.01);
    EXPECT_FALSE(handle);
}

TEST(Popup, TheFadeIsLinearAndClamped) {
    EXPECT_FLOAT_EQ(game::BasePopup::AlphaAt(0.0f, 0.7f), 1.0f);
    EXPECT_FLOAT_EQ(game::BasePopup::AlphaAt(0.35f, 0.7f), 0.5f);
    EXPECT_FLOAT_EQ(game::BasePopup::AlphaAt(0.7f, 0.7f), 0.0f);
    EXPECT_FLOAT_EQ(game::BasePopup::AlphaAt(2.0f, 0.7f), 0.0f);
    // A duration of zero counts as already over instead of dividing by it.
    EXPECT_FLOAT_EQ(game::BasePopup::AlphaAt(0.1f, 0.0f), 0.0f);
}

}  // namespace
