/*
 * Checks a state machine that is driven by parameters and time, using hand-picked time steps. All
 * tests but the last share one small controller through a fixture that writes fired events down as
 * text. They set parameters, call Advance and then look at the state, the normalised time or the
 * recorded events. Advance moves the time and then takes a transition if one is due, so a newly
 * entered state starts at zero. The last test builds a broken controller of its own to see what is
 * logged and what still works.
 */
#include "engine/anim/Animator.hpp"
#include "engine/core/World.hpp"
#include "engine/log/Log.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using engine::AnimationEvent;
using engine::Animator;
using engine::AnimatorCondition;
using engine::AnimatorController;
using engine::AnimatorParameterType;
using Mode = engine::AnimatorCondition::Mode;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Idle (looping, 1 s) -> Attack on the "Attack" trigger; Attack (0.5 s, tag "Busy") returns to
// Idle at its end; any state -> Dead once "Dead" is set; Run while Speed > 0.1; Spin has no way out.
std::shared_ptr<const AnimatorController> Controller() {
    // The expected times in the tests are worked out from these numbers, so changing a length,
    // mark or threshold here shifts them.
    auto controller = std::make_shared<AnimatorController>();
    controller->parameters = {{"Attack", AnimatorParameterType::Trigger},
                              {"Dead", AnimatorParameterType::Bool},
                              {"Speed", AnimatorParameterType::Float},
                              {"Combo", AnimatorParameterType::Int}};
    // The animator starts in the first state, as no default is named. A state without a length
    // lasts 1 s, which the Idle and Dead timings rely on.
    controller->states = {
        {.name = "Idle", .isLooping = true, .events = {{.normalizedTime = 0.5f, .name = "Blink"}}},
        {.name = "Attack",
         .tag = "Busy",
         .length = 0.5f,
         .events = {{.normalizedTime = 0.4f,
                     .name = "Hit",
                     .stringParameter = "sword",
                     .floatParameter = 2.0f,
                     .intParameter = 3}}},
        {.name = "Run", .length = 0.5f, .isLooping = true},
        {.name = "Dead", .tag = "Busy"},
        {.name = "Spin",
         .length = 0.5f,
         .isLooping = true,
         .speed = 2.0f,
         .events = {{.normalizedTime = 0.0f, .name = "Step"}, {.normalizedTime = 0.5f, .name = "Step"}}},
    };
    // A transition without a source state applies from any state. It comes first and wins over
    // Idle's Attack when both could fire in the same step. Attack's way back has no condition and
    // waits for its exit time alone.
    controller->transitions = {
        {.to = "Dead", .conditions = {{.parameter = "Dead", .mode = Mode::If}}},
        {.from = "Idle", .to = "Attack", .conditions = {{.parameter = "Attack", .mode = Mode::If}}},
        {.from = "Attack", .to = "Idle", .exitTime = 1.0f},
        {.from = "Idle", .to = "Run", .conditions = {{.parameter = "Speed", .mode = Mode::Greater, .threshold = 0.1f}}},
        {.from = "Run", .to = "Idle", .conditions = {{.parameter = "Speed", .mode = Mode::Less, .threshold = 0.1f}}},
        {.from = "Idle",
         .to = "Attack",
         .conditions = {{.parameter = "Combo", .mode = Mode::Equals, .threshold = 2.0f}}},
    };
    return controller;
}

struct AnimatorFixture : ::testing::Test {
    // The world must be declared before the animator reference, which is initialised from an
    // object created in it.
    engine::World world;
    Animator& animator = world.CreateObject("Hero").Add<Animator>(Controller());
    std::vector<std::string> events;

    AnimatorFixture() {
        animator.animationEvent.Subscribe(this, [this](const AnimationEvent& event) {
            // Marks are printed in their shortest form, 0.5f as 0.5 and 0.0f as 0, and the
            // expected strings are written to match.
            events.push_back(fmt::format("{}@{}", event.name, event.normalizedTime));
        });
    }
};

TEST_F(AnimatorFixture, StartsInTheDefaultStateAndFollowsConditions) {
    EXPECT_TRUE(animator.IsInState("Idle"));
    animator.SetFloat("Speed", 0.5f);
    animator.Advance(0.1f);
    EXPECT_TRUE(animator.IsInState("Run"));
    animator.SetFloat("Speed", 0.0f);
    animator.Advance(0.1f);
    EXPECT_TRUE(animator.IsInState("Idle"));
    // The integer parameter is compared with a float threshold, here 2 with 2.0.
    animator.SetInteger("Combo", 2);
    animator.Advance(0.1f);
    EXPECT_TRUE(animator.IsInState("Attack"));
    EXPECT_TRUE(animator.IsTag("Busy"));
}

TEST_F(AnimatorFixture, TriggerIsConsumedByOneTransition) {
    animator.SetTrigger("Attack");
    animator.Advance(0.1f);
    EXPECT_TRUE(animator.IsInState("Attack"));
    animator.Advance(0.6f);  // past the exit time: back to Idle
    EXPECT_TRUE(animator.IsInState("Idle"));
    // A trigger that was still set would send Idle to Attack again in this extra step.
    animator.Advance(0.1f);
    EXPECT_TRUE(animator.IsInState("Idle"));  // the trigger was used up
}

TEST_F(AnimatorFixture, TriggerWaitsUntilAStateCanUseIt) {
    animator.SetTrigger("Attack");
    animator.SetBool("Dead", true);
    animator.Advance(0.1f);
    EXPECT_TRUE(animator.IsInState("Dead"));  // any state wins; the trigger stays set
    animator.SetBool("Dead", false);
    // Dead has no way out, so Play is needed to get back to Idle, where the waiting trigger can
    // fire.
    animator.Play("Idle");
    animator.Advance(0.1f);
    EXPECT_TRUE(animator.IsInState("Attack"));
    animator.ResetTrigger("Attack");
    animator.Play("Idle");
    animator.Advance(0.1f);
    EXPECT_TRUE(animator.IsInState("Idle"));
}

TEST_F(AnimatorFixture, AnyStateTransitionDoesNotReenterItself) {
    animator.SetBool("Dead", true);
    animator.Advance(0.3f);
    animator.Advance(0.3f);
    // The first step enters Dead at zero without carrying its 0.3 s over, and the second adds 0.3
    // s. Entering again while the parameter stays set would have put the time back to zero.
    EXPECT_TRUE(animator.IsInState("Dead"));
    EXPECT_NEAR(animator.NormalizedTime(), 0.3f, 1e-5f);
}

TEST_F(AnimatorFixture, ExitTimeWaitsForTheNormalisedTime) {
    animator.Play("Attack");
    // Attack lasts 0.5 s, so 0.45 s is 0.9 of it. The next 0.05 s reaches 1, which already counts
    // as the exit.
    animator.Advance(0.45f);
    EXPECT_TRUE(animator.IsInState("Attack"));
    EXPECT_NEAR(animator.NormalizedTime(), 0.9f, 1e-5f);
    animator.Advance(0.05f);
    EXPECT_TRUE(animator.IsInState("Idle"));
    EXPECT_EQ(animator.NormalizedTime(), 0.0f);
}

TEST_F(AnimatorFixture, LoopingTimeKeepsGrowingPastOne) {
    // The whole part of a looping state's time counts finished loops: 0.75 + 0.75 gives 1.5, not
    // 0.5.
    animator.Advance(0.75f);
    animator.Advance(0.75f);
    EXPECT_TRUE(animator.IsInState("Idle"));
    EXPECT_NEAR(animator.NormalizedTime(), 1.5f, 1e-5f);
}

struct EventCase {
    const char* name;
    const char* state;
    std::vector<float> steps;  // seconds per advance
    std::vector<std::string> expected;
};

class AnimatorEvents : public AnimatorFixture, public ::testing::WithParamInterface<EventCase> {};

TEST_P(AnimatorEvents, FireOncePerCrossing) {
    animator.Play(GetParam().state);
    for (float step : GetParam().steps) animator.Advance(step);
    EXPECT_EQ(events, GetParam().expected);
}

// Marks are compared with the growing time. Four steps of 0.4 s in Idle pass 0.5 and 1.5. The 75
// steps of 0.02 s end on the mark at 1.5, where rounding must neither lose it nor fire it twice. A
// step that ends on a mark fires it, and the next step, starting there, does not. Spin moves 0.1 *
// 2 / 0.5 = 0.4 per step and so passes 0.5, 1.0 and 1.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnimatorEvents,
    ::testing::Values(
        EventCase{"SmallSteps", "Idle", {0.2f, 0.2f, 0.2f, 0.2f}, {"Blink@0.5"}},
        EventCase{"ExactlyOnTheMark", "Idle", {0.5f, 0.5f}, {"Blink@0.5"}},
        EventCase{"ManySmallFramesHitEachMarkOnce", "Idle", std::vector<float>(75, 0.02f), {"Blink@0.5", "Blink@0.5"}},
        EventCase{"AcrossLoopWraps", "Idle", {0.4f, 0.4f, 0.4f, 0.4f}, {"Blink@0.5", "Blink@0.5"}},
        EventCase{"OneFrameSkipsThreeLoops", "Idle", {3.2f}, {"Blink@0.5", "Blink@0.5", "Blink@0.5"}},
        // Spin: 0.5 s at state speed 2, events at 0 and 0.5; the one at 0 fires on entry.
        EventCase{"EventAtZeroOnEntryAndEachLoop",
                  "Spin",
                  {0.1f, 0.1f, 0.1f, 0.1f},
                  {"Step@0", "Step@0.5", "Step@0", "Step@0.5"}},
        EventCase{"NonLoopingFiresOnlyOnce", "Dead", {5.0f}, {}},
        EventCase{"SkippedEventOfNonLoopingStateStillFires", "Attack", {0.3f}, {"Hit@0.4"}}),
    [](const ::testing::TestParamInfo<EventCase>& info) { return info.param.name; });

TEST_F(AnimatorFixture, EventCarriesItsParameters) {
    std::vector<AnimationEvent> received;
    // A different owner key adds a second subscriber beside the fixture's. The 0.25 s step below
    // reaches 0.5 of Attack, past the mark at 0.4 but short of the exit.
    animator.animationEvent.Subscribe(&received, [&](const AnimationEvent& event) { received.push_back(event); });
    animator.Play("Attack");
    animator.Advance(0.25f);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].stringParameter, "sword");
    EXPECT_EQ(received[0].floatParameter, 2.0f);
    EXPECT_EQ(received[0].intParameter, 3);
}

TEST_F(AnimatorFixture, SpeedZeroFreezesTimeAndEventsButNotConditions) {
    animator.Advance(0.4f);
    animator.SetSpeed(0.0f);
    animator.Advance(1.0f);
    EXPECT_NEAR(animator.NormalizedTime(), 0.4f, 1e-5f);
    EXPECT_THAT(events, IsEmpty());
    animator.SetSpeed(1.0f);
    // Time goes on from the frozen 0.4, so 0.2 s more crosses the mark at 0.5 once.
    animator.Advance(0.2f);
    EXPECT_THAT(events, ElementsAre("Blink@0.5"));
    animator.SetSpeed(0.0f);
    animator.SetBool("Dead", true);
    animator.Advance(0.1f);
    EXPECT_TRUE(animator.IsInState("Dead"));
}

TEST_F(AnimatorFixture, HandlerChangingStateStopsTheOldStatesEvents) {
    // Subscribing again with the same key replaces the fixture's recorder, so names arrive without
    // their marks. The 3.2 s step would pass three Blinks in Idle; calling Play in the first one
    // drops the other two.
    animator.animationEvent.Subscribe(this, [this](const AnimationEvent& event) {
        events.push_back(event.name);
        animator.Play("Dead");
    });
    animator.Advance(3.2f);
    EXPECT_THAT(events, ElementsAre("Blink"));
    EXPECT_TRUE(animator.IsInState("Dead"));
}

TEST_F(AnimatorFixture, UpdateAdvancesByTheScaledFrameDelta) {
    world.Step(0.1);
    world.Step(0.1);
    EXPECT_NEAR(animator.NormalizedTime(), 0.2f, 1e-4f);
    world.SetTimeScale(0.0f);
    world.Step(0.1);
    EXPECT_NEAR(animator.NormalizedTime(), 0.2f, 1e-4f);
    // At half scale a 0.1 s frame adds 0.05 to the 1 s state, taking it from 0.2 to 0.25.
    world.SetTimeScale(0.5f);
    world.Step(0.1);
    EXPECT_NEAR(animator.NormalizedTime(), 0.25f, 1e-4f);
}

TEST(Animator, BadDefinitionsAndNamesAreLoggedAndIgnored) {
    // The sink has to exist before the animator so that messages from setting up the controller
    // are caught.
    engine::log::CaptureSink capture;
    auto controller = std::make_shared<AnimatorController>();
    controller->parameters = {{"Go", AnimatorParameterType::Bool}};
    controller->states = {{.name = "A"}, {.name = "B"}};
    // An unknown default falls back to the first state.
    controller->defaultState = "Missing";
    // The Ghost transition is dropped as a whole. If just its condition were dropped, it would be
    // unconditional and the first Advance would leave A.
    controller->transitions = {{.from = "A", .to = "Nowhere"},
                               {.from = "A", .to = "B", .conditions = {{.parameter = "Ghost"}}},
                               {.from = "A", .to = "B", .conditions = {{.parameter = "Go"}}}};
    engine::World world;
    Animator& animator = world.CreateObject("Thing").Add<Animator>(controller);

    EXPECT_TRUE(animator.IsInState("A"));
    EXPECT_TRUE(capture.Contains("state=Missing"));
    EXPECT_TRUE(capture.Contains("to=Nowhere"));
    EXPECT_TRUE(capture.Contains("parameter=Ghost"));
    animator.SetFloat("Go", 1.0f);  // wrong type
    animator.SetBool("Nope", true);
    animator.SetBool("Nope", true);
    // Two sets of the same unknown name give one line, so a call repeated every frame does not
    // flood the log.
    EXPECT_EQ(capture.Count("name=Nope"), 1);
    EXPECT_TRUE(capture.Contains("no float parameter name=Go"));
    EXPECT_FALSE(animator.Play("Nowhere"));
    animator.Advance(0.1f);
    EXPECT_TRUE(animator.IsInState("A"));
    animator.SetBool("Go", true);
    animator.Advance(0.1f);
    EXPECT_TRUE(animator.IsInState("B"));
}

}  // namespace
