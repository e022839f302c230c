/*
 * Checks when coroutines resume, and what ends them early. Most tests give a runner component a
 * routine, which Start launches during the first step; it then runs to its first wait, and later
 * steps resume it. A progress number or a trace records how far it came, so a test can step some
 * frames and compare. The other tests cover stopping by handle, from inside, by deactivation, by
 * destruction and by an exception.
 */
#include "engine/core/World.hpp"

#include "engine/log/Log.hpp"
#include "tests/support/Frames.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using engine::Object;
using engine::Task;
using engine::World;

namespace {

/// Runs one routine on its object and counts how far it got.
struct Runner : engine::Component {
    // Must be set before the first step, because Start reads it once. It also keeps the lambda
    // alive: a coroutine lambda finds its captures in the closure object, not in its own frame, so
    // replacing this function while the routine runs would leave the captures dangling.
    std::function<Task(Runner&)> routine;
    int progress = 0;
    engine::CoroutineHandle handle;

    void Start() override {
        if (routine) handle = StartCoroutine(routine(*this));
    }
};

// Start has not run when this returns, so storing the routine after Add is early enough.
Runner& AddRunner(World& world, std::function<Task(Runner&)> routine) {
    Runner& runner = world.CreateObject("runner").Add<Runner>();
    runner.routine = std::move(routine);
    return runner;
}

}  // namespace

TEST(Coroutine, EveryWaitResumesAtItsFrame) {
    struct Case {
        const char* name;
        std::function<engine::WaitAwaiter()> wait;
        int framesUntilResumed;  // frames stepped after the one that started the routine
    };
    // Steps last 0.02 s, so 0.1 s takes five of them. A wait of zero seconds still gives up the
    // current frame.
    const Case cases[] = {
        {"NextFrame", [] { return engine::NextFrame(); }, 1},
        {"Seconds 0.1", [] { return engine::Seconds(0.1); }, 5},
        {"Seconds 0", [] { return engine::Seconds(0.0); }, 1},
        {"RealSeconds 0.1", [] { return engine::RealSeconds(0.1); }, 5},
        {"EndOfFrame", [] { return engine::EndOfFrame(); }, 0},
        // Start runs before the first FixedUpdate, so the step of that same frame is the next one.
        {"NextFixedStep", [] { return engine::NextFixedStep(); }, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        World world;
        // The wait is created inside the coroutine, so its time counts from the frame in which
        // Start runs, not from when the case table was built.
        Runner& runner = AddRunner(world, [wait = test.wait](Runner& self) -> Task {
            co_await wait();
            self.progress = 1;
        });
        world.Step(0.02);
        int frames = 0;
        // The limit turns a wait that never ends into a failed comparison instead of a hang.
        while (runner.progress == 0 && frames < 50) {
            world.Step(0.02);
            ++frames;
        }
        EXPECT_EQ(frames, test.framesUntilResumed);
    }
}

TEST(Coroutine, TimeScaleZeroFreezesScaledWaitsOnly) {
    World world;
    world.SetTimeScale(0.0f);
    Runner& scaled = AddRunner(world, [](Runner& self) -> Task {
        co_await engine::Seconds(0.1);
        self.progress = 1;
    });
    Runner& real = AddRunner(world, [](Runner& self) -> Task {
        co_await engine::RealSeconds(0.1);
        self.progress = 1;
    });
    testsupport::StepFrames(world, 20);
    EXPECT_EQ(scaled.progress, 0);
    EXPECT_EQ(real.progress, 1);
    world.SetTimeScale(1.0f);
    // The frozen frames did not count towards the scaled wait, so it needs its full 0.1 s from
    // here.
    testsupport::StepFrames(world, 6);
    EXPECT_EQ(scaled.progress, 1);
}

TEST(Coroutine, WaitUntilAndWhileCheckOncePerFrame) {
    World world;
    bool isOpen = false;
    Runner& until = AddRunner(world, [&isOpen](Runner& self) -> Task {
        co_await engine::WaitUntil([&isOpen] { return isOpen; });
        self.progress = 1;
        co_await engine::WaitWhile([&isOpen] { return isOpen; });
        self.progress = 2;
    });
    testsupport::StepFrames(world, 3);
    EXPECT_EQ(until.progress, 0);
    isOpen = true;
    world.Step(0.02);
    EXPECT_EQ(until.progress, 1);
    // The first wait is over and the second holds while the flag stays true, so this frame changes
    // nothing.
    world.Step(0.02);
    EXPECT_EQ(until.progress, 1);
    isOpen = false;
    world.Step(0.02);
    EXPECT_EQ(until.progress, 2);
}

TEST(Coroutine, NestedTaskResumesCallerWhenItEnds) {
    std::vector<std::string> trace;
    World world;
    // Kept as a named local because its coroutine reads the trace through this closure, which must
    // exist until the last resume. The seconds are a parameter and are copied into the coroutine
    // frame.
    auto inner = [&trace](int seconds) -> Task {
        trace.push_back("inner begins");
        co_await engine::Seconds(seconds);
        trace.push_back("inner ends");
    };
    Runner& runner = AddRunner(world, [&](Runner& self) -> Task {
        trace.push_back("outer begins");
        co_await inner(1);
        trace.push_back("outer resumed");
        co_await inner(0);
        self.progress = 1;
    });
    world.Step(0.02);
    // Awaiting a task starts it at once, so both lines appear in the same step.
    EXPECT_EQ(trace, (std::vector<std::string>{"outer begins", "inner begins"}));
    testsupport::StepFrames(world, 60);
    EXPECT_EQ(runner.progress, 1);
    EXPECT_EQ(trace, (std::vector<std::string>{"outer begins", "inner begins", "inner ends", "outer resumed",
                                               "inner begins", "inner ends"}));
}

TEST(Coroutine, DestroyedOwnerNeverResumes) {
    World world;
    int resumes = 0;
    Runner& runner = AddRunner(world, [&resumes](Runner&) -> Task {
        for (;;) {
            co_await engine::NextFrame();
            ++resumes;
        }
    });
    world.Step(0.02);
    world.Step(0.02);
    // The first step only reached the wait; the second resumed it once.
    EXPECT_EQ(resumes, 1);
    world.Destroy(runner.GetObject());
    world.Step(0.02);
    testsupport::StepFrames(world, 3);
    EXPECT_EQ(world.Coroutines().RunningCount(), 0u);
    EXPECT_EQ(resumes, 2) << "the frame of the destroy still runs; none after it";
}

TEST(Coroutine, DeactivationStopsButDisablingDoesNot) {
    World world;
    auto counting = [](Runner& self) -> Task {
        for (;;) {
            co_await engine::NextFrame();
            ++self.progress;
        }
    };
    Runner& disabled = AddRunner(world, counting);
    Runner& deactivated = AddRunner(world, counting);
    world.Step(0.02);
    // Disabling the component leaves its routine running, while deactivating the object ends it
    // for good and makes its handle read as not running.
    disabled.SetEnabled(false);
    deactivated.GetObject().SetActive(false);
    testsupport::StepFrames(world, 3);
    EXPECT_EQ(disabled.progress, 3);
    EXPECT_EQ(deactivated.progress, 0);
    EXPECT_FALSE(world.Coroutines().IsRunning(deactivated.handle));
    EXPECT_TRUE(world.Coroutines().IsRunning(disabled.handle));
}

TEST(Coroutine, StopByHandleAndFromInside) {
    World world;
    Runner& stopped = AddRunner(world, [](Runner& self) -> Task {
        for (;;) {
            co_await engine::NextFrame();
            ++self.progress;
        }
    });
    Runner& selfStopping = AddRunner(world, [](Runner& self) -> Task {
        co_await engine::NextFrame();
        self.progress = 1;
        // Stopping from inside does not unwind the routine on the spot. It runs on to its next
        // wait and is not resumed after that, so progress stays at 1.
        self.StopAllCoroutines();
        co_await engine::NextFrame();
        self.progress = 2;
    });
    world.Step(0.02);
    stopped.StopCoroutine(stopped.handle);
    testsupport::StepFrames(world, 3);
    EXPECT_EQ(stopped.progress, 0);
    EXPECT_EQ(selfStopping.progress, 1);
}

TEST(Coroutine, ExceptionStopsTheRoutineWithALogLine) {
    // Created before the world, so it is listening when the routine throws and outlives the world.
    engine::log::CaptureSink capture;
    World world;
    Runner& runner = AddRunner(world, [](Runner& self) -> Task {
        co_await engine::NextFrame();
        self.progress = 1;
        // The exception does not leave Step: the remaining frames run and the routine is dropped
        // from the running count.
        throw std::runtime_error("boom");
    });
    testsupport::StepFrames(world, 3);
    EXPECT_EQ(runner.progress, 1);
    EXPECT_TRUE(capture.Contains(engine::log::Level::Error, "boom"));
    EXPECT_EQ(world.Coroutines().RunningCount(), 0u);
}

TEST(Coroutine, StartRunsSynchronouslyToTheFirstWait) {
    World world;
    Runner& runner = world.CreateObject("r").Add<Runner>();
    int reached = 0;
    // State comes in as a parameter because this temporary lambda dies at the end of the
    // statement, and a capture would dangle after the first wait.
    runner.StartCoroutine([](int& reached) -> Task {
        reached = 1;
        co_await engine::NextFrame();
        reached = 2;
    }(reached));
    EXPECT_EQ(reached, 1);
    world.Step(0.02);
    EXPECT_EQ(reached, 2);
}
