/*
 * Drives a health bar with plain numbers and reads back what it wrote to its fill image and its
 * text. A shared fixture builds the canvas, the bar and its two children, wires them up and steps
 * the world once before a test calls UpdateBar. No Health component takes part.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/render/Sprite.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Text.hpp"

#include "game/ui/UIHealthBar.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The name is the only thing that tells the three sprites apart in a failed check.
engine::SpritePtr Named(const char* name) {
    auto sprite = std::make_shared<engine::Sprite>();
    sprite->name = name;
    return sprite;
}

// A 100-pixel bar on a screen canvas, not under any player.
struct BarScreen {
    BarScreen() {
        engine::Object& canvasObject = world.CreateObject("Canvas");
        canvasObject.Add<engine::ui::Canvas>();
        engine::Object& barObject = world.CreateObject("HealthBar", &canvasObject);
        barObject.Add<engine::ui::RectTransform>().SetSizeDelta({100.0f, 8.0f});
        engine::Object& fillObject = world.CreateObject("Fill", &barObject);
        fill = &fillObject.Add<engine::ui::Image>();
        fill->Rect().SetSizeDelta({100.0f, 8.0f});
        fill->type = engine::ui::Image::Type::Filled;
        engine::Object& textObject = world.CreateObject("Text", &barObject);
        text = &textObject.Add<engine::ui::Text>();
        // The bar is added after its children exist, and its handles and sprites are set before
        // the first step runs.
        bar = &barObject.Add<game::UIHealthBar>();
        bar->fillImage = engine::Handle<engine::ui::Image>(fill);
        bar->healthText = engine::Handle<engine::ui::Text>(text);
        bar->highFill = high;
        bar->midFill = mid;
        bar->lowFill = low;
        world.Step(0.02);
    }

    engine::World world;
    engine::SpritePtr high = Named("high");
    engine::SpritePtr mid = Named("mid");
    engine::SpritePtr low = Named("low");
    engine::ui::Image* fill = nullptr;
    engine::ui::Text* text = nullptr;
    game::UIHealthBar* bar = nullptr;
};

TEST(UIHealthBar, FillsInWholePixelsPicksItsColourByThresholdAndRoundsTheTextUp) {
    struct Case {
        float current;
        float max;
        const char* label;
        float fill;
        const char* sprite;
    };
    // Health is rounded up before it is shown: 36.2 gives the label 37 and 37 of the 100 pixels,
    // and 0.4 still shows 1. The bands include their upper end, so 25 is low and 50 is mid, but
    // 50.5 is high. Above the maximum the fill stops at 1 while the text keeps 120, and a maximum
    // of 0 gives an empty bar.
    const Case cases[] = {
        {0.4f, 100.0f, "1/100", 0.01f, "low"},
        {36.2f, 100.0f, "37/100", 0.37f, "mid"},
        {50.0f, 100.0f, "50/100", 0.5f, "mid"},
        {50.5f, 100.0f, "51/100", 0.51f, "high"},
        {25.0f, 100.0f, "25/100", 0.25f, "low"},
        {120.0f, 100.0f, "120/100", 1.0f, "high"},
        {0.0f, 100.0f, "0/100", 0.0f, "low"},
        {10.0f, 0.0f, "10/0", 0.0f, "low"},
    };
    // One bar serves all cases, so each update must replace the text, fill and sprite of the one
    // before.
    BarScreen screen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        screen.bar->UpdateBar(c.current, c.max);
        EXPECT_EQ(screen.text->text, c.label);
        EXPECT_NEAR(screen.fill->fillAmount, c.fill, 1e-5f);
        EXPECT_EQ(screen.fill->sprite->name, c.sprite);
    }
}

TEST(UIHealthBar, ABarWithoutASpriteSetKeepsItsSpriteAndAnUnboundBarStaysShown) {
    BarScreen screen;
    // 10 of 100 falls in the low band, whose sprite is now missing, so the high sprite set by hand
    // must stay.
    screen.bar->lowFill = nullptr;
    screen.fill->sprite = screen.high;
    screen.bar->UpdateBar(10.0f, 100.0f);
    EXPECT_EQ(screen.fill->sprite, screen.high);
    screen.bar->Bind(nullptr);
    EXPECT_EQ(screen.bar->BoundHealth(), nullptr);
    EXPECT_TRUE(screen.bar->GetObject().IsActiveSelf());
}

}  // namespace
