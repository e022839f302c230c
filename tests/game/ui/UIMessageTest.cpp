/*
 * Checks a toast that shows one line of text, hides it after three seconds and can be replaced or
 * cleared early. The fixture puts the toast on one object and its text on a child; whether the
 * line is visible is read from the child's active flag. Time moves only when a test steps the
 * world, a quarter second at a time, so a test can pin a hide to one exact frame.
 */
#include "engine/core/Object.hpp"
#include "engine/core/World.hpp"
#include "engine/text/RichText.hpp"
#include "engine/ui/Text.hpp"

#include "game/ui/UIMessage.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using game::UIMessage;
using Type = UIMessage::MessageType;

// The expected times depend on this step: 3.0 s is reached after exactly 12 frames, and 2.75 is
// the last frame before it.
constexpr double Frame = 0.25;  // exact in binary, so the clock lands on whole seconds

class UIMessageTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Object& hud = world.CreateObject("Toast");
        toast = &hud.Add<UIMessage>();
        engine::Object& line = world.CreateObject("ToastText", &hud);
        text = &line.Add<engine::ui::Text>();
        toast->text = *text;
        // Starts hidden, so a line seen as shown later was switched on by the toast.
        line.SetActive(false);
    }

    /// Steps the clock to `seconds`.
    void RunTo(double seconds) {
        while (world.GetTime().time + Frame / 2 < seconds) world.Step(Frame);
    }

    [[nodiscard]] bool LineShown() const { return text->GetObject().IsActiveSelf(); }

    // Owns the objects that the two pointers below refer to.
    engine::World world;
    UIMessage* toast = nullptr;
    engine::ui::Text* text = nullptr;
};

// No step has run by now, so adding the component is enough to register it.
TEST_F(UIMessageTest, RegistersAsTheScenesToast) { EXPECT_EQ(UIMessage::Instance(world), toast); }

TEST_F(UIMessageTest, TheShownTextAppliesTheMarkupAndKeepsEscapedNamesAsTyped) {
    // Only the name is escaped. It carries its own closing noparse tag, which must come out as
    // typed and not end the escaping early.
    toast->ShowMessage("<color=#7bd85a>Equipped</color> " + engine::text::EscapeRichText("<b>Rook</b></noparse>"),
                       UIMessage::MessageType::Success);
    world.Step(Frame);
    EXPECT_EQ(toast->ShownText(), "Equipped <b>Rook</b></noparse>");
}

TEST_F(UIMessageTest, TimingAndReplacement) {
    struct Action {
        double at;
        std::function<void(UIMessage&)> run;
    };
    // The two times lie one frame apart, which pins the hide to a single step.
    struct Case {
        const char* what;
        std::vector<Action> actions;
        double lastShownAt;  // still shown at this time
        double hiddenAt;     // hidden from this time on
        std::string textAfter;
    };
    const auto show = [](std::string message) {
        return [message](UIMessage& toast) { toast.ShowMessage(message, Type::Info); };
    };
    // In the last case the hide of "a" would fall due at 3.0. If Clear left it pending, "c", shown
    // at 2.0, would vanish then and not at 5.0.
    const std::vector<Case> cases = {
        {"one message stays 3 s", {{0.0, show("a")}}, 2.75, 3.0, "a"},
        {"a second message 1 s later replaces it and stays its full 3 s",
         {{0.0, show("a")}, {1.0, show("b")}},
         3.75,
         4.0,
         "b"},
        {"clear while shown hides at once and the pending hide never runs",
         {{0.0, show("a")}, {1.0, [](UIMessage& toast) { toast.Clear(); }}, {2.0, show("c")}},
         4.75,
         5.0,
         "c"},
    };
    for (const Case& c : cases) {
        // A new world per case restarts the clock at zero, as the action times assume.
        engine::World caseWorld;
        engine::Object& hud = caseWorld.CreateObject("Toast");
        UIMessage& caseToast = hud.Add<UIMessage>();
        engine::Object& line = caseWorld.CreateObject("ToastText", &hud);
        auto& lineText = line.Add<engine::ui::Text>();
        caseToast.text = lineText;
        // Half a frame of slack picks the nearest step: for 3.0, a clock at 2.75 gives 2.875 and
        // steps once more, while 3.0 gives 3.125 and stops.
        const auto runTo = [&caseWorld](double seconds) {
            while (caseWorld.GetTime().time + Frame / 2 < seconds) caseWorld.Step(Frame);
        };
        for (const Action& action : c.actions) {
            runTo(action.at);
            action.run(caseToast);
            // Checked before any step, so showing and clearing must both take effect within the
            // call.
            EXPECT_EQ(line.IsActiveSelf(), caseToast.IsShown()) << c.what;
        }
        runTo(c.lastShownAt);
        EXPECT_TRUE(line.IsActiveSelf()) << c.what;
        runTo(c.hiddenAt);
        EXPECT_FALSE(line.IsActiveSelf()) << c.what;
        EXPECT_FALSE(caseToast.IsShown()) << c.what;
        EXPECT_EQ(lineText.text, c.textAfter) << c.what;  // the text stays after the hide
    }
}

TEST_F(UIMessageTest, ClearEmptiesAndHidesTheLine) {
    toast->ShowMessage("bought", Type::Success);
    RunTo(1.0);
    toast->Clear();
    EXPECT_FALSE(LineShown());
    EXPECT_EQ(text->text, "");
    EXPECT_EQ(toast->Text(), "");
    // Runs past 3.0, when the message's own hide would have been due.
    RunTo(5.0);
    EXPECT_FALSE(LineShown());
}

TEST_F(UIMessageTest, ColourFollowsTheKindAndAnUnknownKindKeepsThePrevious) {
    toast->errorColor = engine::Color{0.9f, 0.2f, 0.1f, 1.0f};  // the scene may override a colour
    struct Case {
        Type type;
        engine::Color color;
    };
    // Order matters: the unknown kind expects the error colour only because Error was shown just
    // before it.
    const Case cases[] = {
        {Type::Success, {0.0f, 1.0f, 0.0f, 1.0f}},
        {Type::Info, {1.0f, 1.0f, 1.0f, 1.0f}},
        {Type::Error, {0.9f, 0.2f, 0.1f, 1.0f}},
        {static_cast<Type>(7), {0.9f, 0.2f, 0.1f, 1.0f}},
    };
    for (const Case& c : cases) {
        toast->ShowMessage("x", c.type);
        EXPECT_EQ(text->color.r, c.color.r);
        EXPECT_EQ(text->color.g, c.color.g);
        EXPECT_EQ(text->color.b, c.color.b);
        EXPECT_EQ(toast->Type(), c.type);
    }
}

TEST_F(UIMessageTest, TheWaitRunsOnGameTimeSoAFrozenGameKeepsTheToast) {
    world.SetTimeScale(0.0f);
    toast->ShowMessage("paused", Type::Info);
    // Forty frames are 10 s unscaled, far past the wait, yet add nothing to game time.
    for (int i = 0; i < 40; ++i) world.Step(Frame);
    EXPECT_TRUE(LineShown());
    world.SetTimeScale(1.0f);
    RunTo(3.0);
    EXPECT_FALSE(LineShown());
}

TEST_F(UIMessageTest, AnEmptyMessageGivesAnEmptyLineForThreeSeconds) {
    // Unlike Clear, an empty message still activates the line.
    toast->ShowMessage("", Type::Info);
    EXPECT_TRUE(LineShown());
    EXPECT_EQ(text->text, "");
    RunTo(3.0);
    EXPECT_FALSE(LineShown());
}

// Uses no fixture, whose set-up would already have registered a toast.
TEST(UIMessageScene, ALaterToastReplacesTheInstance) {
    engine::World world;
    auto& first = world.CreateObject("A").Add<UIMessage>();
    EXPECT_EQ(UIMessage::Instance(world), &first);
    auto& second = world.CreateObject("B").Add<UIMessage>();
    EXPECT_EQ(UIMessage::Instance(world), &second);
}

}  // namespace
