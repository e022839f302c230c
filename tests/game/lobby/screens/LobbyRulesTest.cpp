/*
 * Pins the lobby's scaling, focus and wording rules with tables of inputs and expected results,
 * and drives the ready button and the player list row through their setters. The static functions
 * get all they need as arguments, so those tests build no world. The widget tests do: they create
 * components in a World, link them to the widget's fields, call SetReadyState or Set, and then
 * read the components back. The links must be in place before the setter runs, because the checks
 * look at what it wrote through them.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/text/RichText.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "game/lobby/UILogin.hpp"
#include "game/lobby/UIPlayerListRow.hpp"
#include "game/lobby/UIReadyButton.hpp"
#include "game/ui/UILobby.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using game::GameMode;
using game::UILobby;
using game::UILogin;
using Focus = UILogin::Focus;

// Rows fill the fields by position, so the order here must match the tables. In the touch rows
// expected × canvasScale comes out as a whole number: for 2.25 it is 3 / 2.25 × 2.25 = 3.
struct ScaleCase {
    float canvasScale;
    float boxHeight;
    bool isTouchMode;
    float expected;
};

// The aimed-at scale is 4/3, moved to the nearest whole step of the canvas. If the box would then
// be taller than 340, the step is rounded down from the height that fits. For 4.0 and 320 the
// first step gives 5 / 4 = 1.25 and a height of 400, so the limit takes over and gives 4 / 4 = 1.
TEST(UILogin, BoxScaleFollowsTheCanvasStepsAndTheHeightLimit) {
    const ScaleCase cases[] = {
        {3.0f, 200.0f, false, 1.0f},         // desktop: never scaled
        {3.0f, 255.0f, true, 4.0f / 3.0f},   // 4 / 3, and 255 × 4/3 = 340 is not above the limit
        {3.0f, 300.0f, true, 1.0f},          // floor(3 × 340 / 300) / 3 = 1
        {3.0f, 0.0f, true, 4.0f / 3.0f},     // no height: no limit
        {2.0f, 200.0f, true, 1.5f},          // round(8/3) = 3, 3 / 2 = 1.5
        {1.0f, 200.0f, true, 1.0f},          // round(4/3) = 1
        {1.5f, 200.0f, true, 4.0f / 3.0f},   // round(2) = 2, 2 / 1.5
        {0.75f, 200.0f, true, 1.0f / 0.75f},  // round(1) = 1, 1 / 0.75
        {4.5f, 200.0f, true, 4.0f / 3.0f},   // round(6) = 6, 6 / 4.5
        {0.0f, 200.0f, true, 1.0f},          // no canvas scale
        {6.0f, 330.0f, true, 1.0f},          // floor(6 × 340 / 330) / 6 = 1
        {4.0f, 320.0f, true, 1.0f},          // round(5.33) = 5 → 1.25; 400 > 340 → floor(4.25) / 4 = 1
        {2.25f, 200.0f, true, 3.0f / 2.25f},  // round(3) = 3
    };
    for (const ScaleCase& c : cases) {
        // All rows share one expectation, so the trace is what tells which row failed.
        SCOPED_TRACE(testing::Message() << c.canvasScale << " × " << c.boxHeight << " touch " << c.isTouchMode);
        // Fractions such as 4/3 have no exact float, so the comparison allows a few units in the
        // last place.
        EXPECT_FLOAT_EQ(UILogin::BoxScale(c.canvasScale, c.boxHeight, c.isTouchMode), c.expected);
    }
}

TEST(UILogin, BoxScaleRoundsHalvesToEven) {
    // 1.875 × 4 / 3 = 2.5 → 2 (not 3): 2 / 1.875.
    EXPECT_FLOAT_EQ(UILogin::BoxScale(1.875f, 100.0f, true), 2.0f / 1.875f);
    // 2.625 × 4 / 3 = 3.5 → 4: 4 / 2.625 = 1.52, limited to 1.5.
    EXPECT_FLOAT_EQ(UILogin::BoxScale(2.625f, 100.0f, true), 1.5f);
}

// The argument is the number of full stops itself, and its end values 0 and 3 are both checked.
TEST(UILogin, ConnectingTextHasNoneToThreeFullStops) {
    EXPECT_EQ(UILogin::ConnectingText(0), "Connecting to server");
    EXPECT_EQ(UILogin::ConnectingText(1), "Connecting to server.");
    EXPECT_EQ(UILogin::ConnectingText(3), "Connecting to server...");
}

// Forwards the ring is Name, Password, Host, Join and back to Name; backwards it is the reverse.
// With the host button hidden, Password and Join become neighbours in both directions. Other is
// outside the ring and stays where it is, so Tab doesn't pull focus into the form from elsewhere.
TEST(UILogin, TabOrderWithAndWithoutTheHostButton) {
    struct TabCase {
        Focus from;
        bool isBackwards;
        bool isHostShown;
        Focus to;
    };
    const TabCase cases[] = {
        {Focus::Name, false, true, Focus::Password},  {Focus::Name, true, true, Focus::Join},
        {Focus::Password, false, true, Focus::Host},  {Focus::Password, false, false, Focus::Join},
        {Focus::Password, true, false, Focus::Name},  {Focus::Host, false, true, Focus::Join},
        {Focus::Host, true, true, Focus::Password},   {Focus::Join, false, false, Focus::Name},
        {Focus::Join, true, true, Focus::Host},       {Focus::Join, true, false, Focus::Password},
        {Focus::Other, false, true, Focus::Other},    {Focus::Other, true, false, Focus::Other},
    };
    for (const TabCase& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.from) << " back " << c.isBackwards << " host "
                                        << c.isHostShown);
        EXPECT_EQ(UILogin::NextFocus(c.from, c.isBackwards, c.isHostShown), c.to);
    }
}

// The player count is decided first: with two or more the match starts, even with 9 seconds left.
// Below two, a time of zero or less announces bots, and a positive time gives the countdown with
// the mode's short name. Negative times count as run out.
TEST(UILobby, QueueLineTexts) {
    struct QueueCase {
        int count;
        int left;
        GameMode mode;
        std::string expected;
    };
    const QueueCase cases[] = {
        {1, 15, GameMode::Deathmatch, "DM: players 1/2 - bots in 15s"},
        {1, 1, GameMode::TeamDeathmatch, "TDM: players 1/2 - bots in 1s"},
        {1, 7, GameMode::None, "DM: players 1/2 - bots in 7s"},  // any mode but TDM reads DM
        {0, 3, GameMode::Deathmatch, "DM: players 0/2 - bots in 3s"},
        {1, 0, GameMode::Deathmatch, "<color=#7bd85a>Starting with bots...</color>"},
        {1, -4, GameMode::TeamDeathmatch, "<color=#7bd85a>Starting with bots...</color>"},
        {2, 9, GameMode::Deathmatch, "<color=#7bd85a>Starting match...</color>"},
        {3, -1, GameMode::TeamDeathmatch, "<color=#7bd85a>Starting match...</color>"},
    };
    for (const QueueCase& c : cases) {
        EXPECT_EQ(UILobby::QueueLineText(c.count, c.left, c.mode), c.expected);
    }
}

// The second argument is returned for any mode that is neither of the two named ones, including a
// number cast to the enum such as 7. This differs from the queue line, where None reads as DM.
TEST(UILobby, ModeNames) {
    EXPECT_EQ(UILobby::ModeName(GameMode::Deathmatch, "-"), "DM");
    EXPECT_EQ(UILobby::ModeName(GameMode::TeamDeathmatch, "-"), "TDM");
    EXPECT_EQ(UILobby::ModeName(GameMode::None, "-"), "-");
    EXPECT_EQ(UILobby::ModeName(static_cast<GameMode>(7), "None"), "None");
}

/// A ready button with its picture, label and button, and (when asked) the kit-like sprites.
class ReadyButtonLook : public ::testing::Test {
protected:
    // The picture and button sit on the object itself and the label on a child. The sprites stay
    // unset here, so a test that doesn't call GiveSprites gets the look without them.
    void SetUp() override {
        engine::Object& object = world.CreateObject("ReadyButton");
        image = &object.Add<engine::ui::Image>();
        button = &object.Add<engine::ui::Button>();
        label = &world.CreateObject("Text", &object).Add<engine::ui::Text>();
        look = &object.Add<game::UIReadyButton>();
        look->buttonImage = *image;
        look->button = *button;
        look->buttonText = *label;
    }
    // Sprites carry just a name, which is enough for the tests to tell which one was chosen.
    static engine::SpritePtr Named(std::string name) {
        auto sprite = std::make_shared<engine::Sprite>();
        sprite->name = std::move(name);
        return sprite;
    }
    // There is no disabled sprite for the not-ready state, which is why its disabledSprite is
    // expected to be null. This only stores the sprites; SetReadyState has to follow before they
    // show.
    void GiveSprites() {
        look->notReadyNormal = Named("red");
        look->notReadyHover = Named("red_hover");
        look->notReadyPressed = Named("red_pressed");
        look->readyNormal = Named("green");
        look->readyHover = Named("green_hover");
        look->readyPressed = Named("green_pressed");
        look->readyDisabled = Named("green_disabled");
    }

    // The world holds the objects that the pointers below refer to. Each test gets a new fixture,
    // so no sprite or label carries over from another.
    engine::World world;
    engine::ui::Image* image = nullptr;
    engine::ui::Button* button = nullptr;
    engine::ui::Text* label = nullptr;
    game::UIReadyButton* look = nullptr;
};

TEST_F(ReadyButtonLook, SpritesAndLabelsFollowTheState) {
    GiveSprites();
    // Starting from black makes the later check for white prove that SetReadyState resets the
    // colour.
    image->color = engine::Color::Black;
    look->SetReadyState(false);
    EXPECT_EQ(label->text, "READY UP");
    EXPECT_EQ(image->sprite->name, "red");
    EXPECT_EQ(image->color, engine::Color::White);
    EXPECT_EQ(button->transition, engine::ui::Selectable::Transition::SpriteSwap);
    EXPECT_EQ(button->spriteState.highlightedSprite->name, "red_hover");
    EXPECT_EQ(button->spriteState.pressedSprite->name, "red_pressed");
    // While selected, the button keeps its resting picture rather than the hover one.
    EXPECT_EQ(button->spriteState.selectedSprite->name, "red");
    EXPECT_EQ(button->spriteState.disabledSprite, nullptr);

    // The second call on the same button shows that a change of state replaces the earlier look,
    // including the disabled sprite that was null.
    look->SetReadyState(true);
    EXPECT_EQ(label->text, "CANCEL");
    EXPECT_EQ(image->sprite->name, "green");
    EXPECT_EQ(button->spriteState.highlightedSprite->name, "green_hover");
    EXPECT_EQ(button->spriteState.disabledSprite->name, "green_disabled");
}

// Without sprites the colour carries the state, and the labels name that state. With sprites they
// name what a press will do instead: READY UP or CANCEL.
TEST_F(ReadyButtonLook, WithoutSpritesATintAndPlainLabels) {
    look->SetReadyState(false);
    EXPECT_EQ(label->text, "NOT READY");
    // The inner parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(image->color, (engine::Color{0.75f, 0.15f, 0.15f, 1.0f}));
    EXPECT_EQ(image->sprite, nullptr);
    look->SetReadyState(true);
    EXPECT_EQ(label->text, "READY");
    EXPECT_EQ(image->color, (engine::Color{0.15f, 0.65f, 0.25f, 1.0f}));
    EXPECT_EQ(button->transition, engine::ui::Selectable::Transition::ColorTint);
}

TEST_F(ReadyButtonLook, SceneLabelsReplaceTheDefaults) {
    GiveSprites();
    // Set before SetReadyState, which is the call that writes the label.
    look->readyLabel = "LEAVE QUEUE";
    look->SetReadyState(true);
    EXPECT_EQ(label->text, "LEAVE QUEUE");
}

TEST(UIPlayerListRow, FillsNameModeStateAndLocalMarks) {
    engine::World world;
    engine::Object& object = world.CreateObject("Row");
    auto& row = object.Add<game::UIPlayerListRow>();
    auto& name = world.CreateObject("Name", &object).Add<engine::ui::Text>();
    auto& sub = world.CreateObject("Sub", &object).Add<engine::ui::Text>();
    auto& status = world.CreateObject("Status", &object).Add<engine::ui::Text>();
    auto& dot = world.CreateObject("Dot", &object).Add<engine::ui::Image>();
    auto& background = object.Add<engine::ui::Image>();
    // The badge is kept as an object, not a component, because Set switches the whole object on or
    // off.
    engine::Object& badge = world.CreateObject("Badge", &object);
    row.nameText = name;
    row.subText = sub;
    row.statusText = status;
    row.statusDot = dot;
    row.background = background;
    row.localBadge = badge;
    // These sprites have no names; the checks compare pointers, so three separate instances are
    // needed.
    const auto ready = std::make_shared<engine::Sprite>();
    const auto local = std::make_shared<engine::Sprite>();
    const auto normal = std::make_shared<engine::Sprite>();
    row.readyDot = ready;
    row.localPlayerSprite = local;
    row.normalSprite = normal;

    // The arguments are name, mode text, ready and local player. The name holds markup to show
    // that it is escaped before it reaches the text, so a player can't style the list.
    row.Set("<b>Ann</b>", "DM", true, true);
    EXPECT_EQ(name.text, engine::text::EscapeRichText("<b>Ann</b>"));
    EXPECT_EQ(sub.text, "DM");
    EXPECT_EQ(status.text, "Ready");
    EXPECT_EQ(status.color, row.readyColor);
    EXPECT_EQ(dot.sprite, ready);
    EXPECT_EQ(background.sprite, local);
    EXPECT_TRUE(badge.IsActiveSelf());

    // Not ready: no not-ready dot is set, so the dot stays as it was.
    row.Set("", "-", false, false);
    // The same row is filled again, so values from the first call must be overwritten; an empty
    // name becomes three dots.
    EXPECT_EQ(name.text, "...");
    EXPECT_EQ(status.text, "Not Ready");
    EXPECT_EQ(status.color, row.notReadyColor);
    EXPECT_EQ(dot.sprite, ready);
    EXPECT_EQ(background.sprite, normal);
    EXPECT_FALSE(badge.IsActiveSelf());
}

}  // namespace
