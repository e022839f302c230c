/*
 * Covers the World's promises about objects and frames: callback order, deferred destruction,
 * handles, fixed steps, lookups, transforms, scenes, events and services. Many tests attach
 * recorders that write to one journal, step a few frames and compare the whole sequence, so an
 * extra, missing or misplaced call fails. Changes to activity act at once, while destruction and
 * scene loads wait for the end of a frame, and several tests check both sides of that line.
 */
#include "engine/core/ApplicationPause.hpp"
#include "engine/core/World.hpp"

#include "tests/engine/core/NeighbourService.hpp"
#include "tests/engine/core/Recorder.hpp"
#include "tests/support/Frames.hpp"

#include <gtest/gtest.h>

#include <string>

using coretest::Journal;
using coretest::Recorder;
using engine::Object;
using engine::World;

namespace {

// Drops lines containing the text anywhere, object name included. "Update" therefore also removes
// FixedUpdate and LateUpdate, while "Fixed" removes only the fixed ones.
Journal Without(const Journal& journal, const std::string& callback) {
    Journal kept;
    for (const std::string& line : journal) {
        if (line.find(callback) == std::string::npos) kept.push_back(line);
    }
    return kept;
}

}  // namespace

TEST(World, CallbacksRunInLifecycleOrder) {
    // Declared before the world so that it is destroyed after it; recorders may still write while
    // the world is torn down.
    Journal journal;
    World world;
    Object& object = world.CreateObject("a");
    object.Add<Recorder>(journal, "a");
    world.Step(0.02);
    // OnDisable comes at once, and the next step adds nothing for the inactive object.
    // Reactivating brings OnEnable but no second Awake or Start.
    object.SetActive(false);
    world.Step(0.02);
    object.SetActive(true);
    // Marked before the step, the object gets no more updates in it, only OnDisable and OnDestroy.
    world.Destroy(object);
    world.Step(0.02);
    const Journal expected{"a.Awake",   "a.OnEnable", "a.Start",    "a.FixedUpdate", "a.Update",
                           "a.LateUpdate", "a.OnDisable", "a.OnEnable", "a.OnDisable", "a.OnDestroy"};
    EXPECT_EQ(journal, expected);
}

TEST(World, ObjectCreatedDuringUpdateStartsNextFrame) {
    Journal journal;
    World world;
    Object& spawner = world.CreateObject("spawner");
    auto& recorder = spawner.Add<Recorder>(journal, "s");
    recorder.onUpdate = [&](Recorder& self) {
        // Cleared so that the second frame does not create another object.
        self.onUpdate = nullptr;
        world.CreateObject("late").Add<Recorder>(journal, "late");
    };
    world.Step(0.02);
    world.Step(0.02);
    // The new object wakes inside the spawner's Update but gets neither Start nor LateUpdate in
    // that frame.
    const Journal firstFrame{"s.Awake", "s.OnEnable", "s.Start", "s.FixedUpdate", "s.Update",
                             "late.Awake", "late.OnEnable", "s.LateUpdate"};
    // Stops the test if the journal is too short, since the iterator arithmetic below would run
    // past its end.
    ASSERT_GE(journal.size(), firstFrame.size());
    EXPECT_EQ(Journal(journal.begin(), journal.begin() + static_cast<long>(firstFrame.size())), firstFrame);
    const Journal secondFrame(journal.begin() + static_cast<long>(firstFrame.size()), journal.end());
    EXPECT_EQ(secondFrame, (Journal{"late.Start", "s.FixedUpdate", "late.FixedUpdate", "s.Update", "late.Update",
                                    "s.LateUpdate", "late.LateUpdate"}));
}

TEST(World, DisabledOrDestroyedDuringFrameGetsNoMoreCalls) {
    Journal journal;
    World world;
    Object& first = world.CreateObject("first");
    Object& second = world.CreateObject("second");
    Object& third = world.CreateObject("third");
    auto& killer = first.Add<Recorder>(journal, "first");
    auto& disabled = second.Add<Recorder>(journal, "second");
    third.Add<Recorder>(journal, "third");
    world.Step(0.02);
    journal.clear();
    // The first object updates before the other two, so both lose the Update and LateUpdate they
    // were still due. Disabling is noted at once, whereas the destroyed one gets its OnDisable and
    // OnDestroy only after LateUpdate.
    killer.onUpdate = [&](Recorder& self) {
        self.onUpdate = nullptr;
        disabled.SetEnabled(false);
        world.Destroy(third);
    };
    world.Step(0.02);
    world.Step(0.02);
    // FixedUpdate is filtered out because it ran for all three before the first Update could
    // change anything.
    EXPECT_EQ(Without(journal, "Fixed"),
              (Journal{"first.Update", "second.OnDisable", "first.LateUpdate", "third.OnDisable", "third.OnDestroy",
                       "first.Update", "first.LateUpdate"}));
}

TEST(World, PauseAndResumeReachOnlyActiveEnabledComponentsStillAlive) {
    Journal journal;
    World world;
    auto& first = world.CreateObject("first").Add<Recorder>(journal, "first");
    world.CreateObject("disabled").Add<Recorder>(journal, "disabled").SetEnabled(false);
    Object& inactive = world.CreateObject("inactive");
    inactive.Add<Recorder>(journal, "inactive");
    inactive.SetActive(false);
    Object& doomed = world.CreateObject("doomed");
    doomed.Add<Recorder>(journal, "doomed");
    world.CreateObject("last").Add<Recorder>(journal, "last");
    world.Step(0.02);
    // Removes the wake-up and disable lines of the setup, leaving only what the pause causes.
    journal.clear();
    // The doomed object comes later in the round and is marked before its turn, so it gets no
    // Pause. Its OnDisable and OnDestroy wait for the next step.
    first.onPause = [&](Recorder&) { world.Destroy(doomed); };
    engine::SendApplicationPause(world, true);
    // Has to be cleared before the resume, which would run it again with a reference to an object
    // that is gone.
    first.onPause = nullptr;
    world.Step(0.02);
    engine::SendApplicationPause(world, false);
    EXPECT_EQ(Without(Without(journal, "Update"), "Fixed"),
              (Journal{"first.Pause", "last.Pause", "doomed.OnDisable", "doomed.OnDestroy", "first.Resume", "last.Resume"}));
}

TEST(World, TemplateWakesOnlyAfterItIsBuilt) {
    Journal journal;
    World world;
    // A start value of -1 tells an Awake that never ran from one that saw no components.
    int componentsSeenInAwake = -1;
    struct Probe : engine::Component {
        explicit Probe(int& seen) : seen(seen) {}
        // The probe is added first, so waking inside Add would count 1. Seeing 2 proves that Awake
        // waited for the builder to finish.
        void Awake() override { seen = static_cast<int>(GetObject().Components().size()); }
        int& seen;
    };
    world.RegisterTemplate("thing", [&](Object& object) {
        object.Add<Probe>(componentsSeenInAwake);
        object.Add<Recorder>(journal, "r");
        // Children made by the builder wait as well, and wake after the components of their
        // parent.
        world.CreateObject("child", &object).Add<Recorder>(journal, "child");
    });
    Object* thing = world.Instantiate("thing", {3.0f, 4.0f});
    ASSERT_NE(thing, nullptr);
    EXPECT_EQ(componentsSeenInAwake, 2);
    EXPECT_EQ(thing->Position(), (engine::Vec3{3.0f, 4.0f, 0.0f}));
    EXPECT_EQ(journal, (Journal{"r.Awake", "r.OnEnable", "child.Awake", "child.OnEnable"}));
    EXPECT_EQ(world.Instantiate("missing"), nullptr);
}

TEST(World, HandleReadsAbsentAfterDestroyAtEndOfFrame) {
    Journal journal;
    World world;
    Object& object = world.CreateObject("a");
    auto& recorder = object.Add<Recorder>(journal, "a");
    engine::Handle<Object> objectHandle(&object);
    engine::Handle<Recorder> componentHandle(&recorder);
    // Only marks the object. Handles keep resolving until the frame ends, so code that checks for
    // destruction within the frame has to ask IsDestroyed.
    world.Destroy(object);
    EXPECT_EQ(objectHandle.Get(), &object);
    EXPECT_TRUE(object.IsDestroyed());
    world.Step(0.02);
    EXPECT_FALSE(objectHandle);
    EXPECT_FALSE(componentHandle);
    // A handle must tell objects apart even when storage is used again, so the old one stays empty
    // while a fresh one resolves.
    Object& reused = world.CreateObject("b");
    EXPECT_FALSE(objectHandle) << "a new object in the freed slot must not revive the old handle";
    EXPECT_EQ(engine::Handle<Object>(&reused).Get(), &reused);
}

TEST(World, DestroyAfterDelayUsesScaledTime) {
    World world;
    Object& object = world.CreateObject("a");
    engine::Handle<Object> handle(&object);
    // The delay counts scaled time only. Four frames fall short of 0.1 s, the ten frozen ones add
    // nothing, and the fifth running frame completes it.
    world.Destroy(object, 0.1);
    testsupport::StepFrames(world, 4);
    EXPECT_TRUE(handle);
    world.SetTimeScale(0.0f);
    testsupport::StepFrames(world, 10);
    EXPECT_TRUE(handle);
    world.SetTimeScale(1.0f);
    testsupport::StepFrames(world, 1);
    EXPECT_FALSE(handle);
}

TEST(World, DestroyingComponentKeepsObject) {
    Journal journal;
    World world;
    Object& object = world.CreateObject("a");
    auto& recorder = object.Add<Recorder>(journal, "a");
    world.Destroy(recorder);
    // The lookup fails at once, although the component stays in the object until the step removes
    // it.
    EXPECT_EQ(object.Get<Recorder>(), nullptr) << "a component marked for destruction is not found";
    world.Step(0.02);
    EXPECT_TRUE(engine::Handle<Object>(&object));
    EXPECT_TRUE(object.Components().empty());
    // Destroyed before its first frame, the component never gets Start, but it still gets the
    // disable and destroy calls that match its wake-up.
    EXPECT_EQ(journal, (Journal{"a.Awake", "a.OnEnable", "a.OnDisable", "a.OnDestroy"}));
}

TEST(World, FramePhasesRunInOrder) {
    Journal journal;
    World world;
    using engine::Phase;
    // Listed out of frame order on purpose, so the result shows that the phase decides when a
    // handler runs, not the order of registration.
    const std::pair<Phase, const char*> phases[] = {{Phase::Render, "Render"},
                                                    {Phase::Input, "Input"},
                                                    {Phase::PhysicsStep, "PhysicsStep"},
                                                    {Phase::NetworkSend, "NetworkSend"},
                                                    {Phase::EndOfFrame, "EndOfFrame"},
                                                    {Phase::NetworkReceive, "NetworkReceive"}};
    for (const auto& [phase, name] : phases) {
        std::string label = name;
        world.AddPhaseHandler(phase, [&journal, label] { journal.push_back(label); });
    }
    Object& object = world.CreateObject("o");
    object.Add<Recorder>(journal, "o");
    struct Waiter : engine::Component {
        explicit Waiter(Journal& journal) : journal(journal) {}
        void Start() override { StartCoroutine(Loop()); }
        // The routine waits at three points of the frame. It reaches its first wait in the step
        // before the journal is cleared, then resumes after Update, again after Render but before
        // the EndOfFrame handlers, and last after the PhysicsStep of the following frame.
        engine::Task Loop() {
            co_await engine::NextFrame();
            journal.push_back("coroutine");
            co_await engine::EndOfFrame();
            journal.push_back("endOfFrameCoroutine");
            co_await engine::NextFixedStep();
            journal.push_back("fixedStepCoroutine");
        }
        Journal& journal;
    };
    object.Add<Waiter>(journal);
    world.Step(0.02);
    journal.clear();
    world.Step(0.02);
    world.Step(0.02);
    const Journal expected{"Input", "NetworkReceive", "o.FixedUpdate", "PhysicsStep", "o.Update", "coroutine",
                           "o.LateUpdate", "NetworkSend", "Render", "endOfFrameCoroutine", "EndOfFrame",
                           "Input", "NetworkReceive", "o.FixedUpdate", "PhysicsStep", "fixedStepCoroutine",
                           "o.Update", "o.LateUpdate", "NetworkSend", "Render", "EndOfFrame"};
    EXPECT_EQ(journal, expected);
}

TEST(World, FixedStepsFollowScaledTime) {
    struct Case {
        double frameSeconds;
        float timeScale;
        int frames;
        int expectedSteps;
    };
    // A step is due for every 0.02 s of scaled time, and the remainder carries over: ten frames of
    // 0.01 s give 5 steps, four of 0.05 s give 10. One frame of 1 s would owe 50 but runs 16,
    // because the steps in a frame are capped.
    const Case cases[] = {{0.02, 1.0f, 10, 10}, {0.01, 1.0f, 10, 5}, {0.05, 1.0f, 4, 10},
                          {0.02, 0.0f, 10, 0},  {0.02, 0.5f, 10, 5}, {1.0, 1.0f, 1, 16}};
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.frameSeconds << "s x" << test.timeScale);
        World world;
        int steps = 0;
        world.AddPhaseHandler(engine::Phase::PhysicsStep, [&] { ++steps; });
        world.SetTimeScale(test.timeScale);
        testsupport::StepFrames(world, test.frames, test.frameSeconds);
        EXPECT_EQ(steps, test.expectedSteps);
    }
}

TEST(World, LookupsFollowCreationOrderAndActivity) {
    Journal journal;
    World world;
    Object& root = world.CreateObject("root");
    // The tree is root with hidden and visible below it, and leaf under hidden. Hidden carries no
    // recorder, so a search upward from it has to reach root.
    Object& hidden = world.CreateObject("hidden", &root);
    Object& leaf = world.CreateObject("leaf", &hidden);
    Object& visible = world.CreateObject("visible", &root);
    auto& onRoot = root.Add<Recorder>(journal, "root");
    auto& onLeaf = leaf.Add<Recorder>(journal, "leaf");
    auto& onVisible = visible.Add<Recorder>(journal, "visible");
    // Leaf's own flag is untouched, yet it counts as inactive through its parent and gets
    // OnDisable right away.
    hidden.SetActive(false);

    EXPECT_EQ(world.FindAll<Recorder>(), (std::vector<Recorder*>{&onRoot, &onVisible}));
    // Passing true includes inactive objects. The leaf then takes its place by creation order,
    // between the other two.
    EXPECT_EQ(world.FindAll<Recorder>(true), (std::vector<Recorder*>{&onRoot, &onLeaf, &onVisible}));
    EXPECT_EQ(root.GetAllInChildren<Recorder>(), (std::vector<Recorder*>{&onRoot, &onVisible}));
    EXPECT_EQ(root.GetAllInChildren<Recorder>(true), (std::vector<Recorder*>{&onRoot, &onLeaf, &onVisible}));
    EXPECT_EQ(leaf.GetInParent<Recorder>(true), &onLeaf);
    EXPECT_EQ(visible.GetInParent<Recorder>(), &onVisible);
    EXPECT_EQ(hidden.GetInParent<Recorder>(true), &onRoot);
    EXPECT_EQ(root.FindPath("hidden/leaf"), &leaf);
    EXPECT_EQ(root.FindDescendant("leaf"), &leaf);
    EXPECT_EQ(world.FindRoot("root"), &root);
    // The world-wide search skips inactive objects, whereas the path and descendant searches above
    // do reach the leaf.
    EXPECT_EQ(world.Find("leaf"), nullptr);
    EXPECT_EQ(world.FindFirst<Recorder>(true), &onRoot);
    EXPECT_EQ(journal, (Journal{"root.Awake", "root.OnEnable", "leaf.Awake", "leaf.OnEnable", "visible.Awake",
                                "visible.OnEnable", "leaf.OnDisable"}));
}

TEST(World, InactiveObjectWakesOnFirstActivation) {
    Journal journal;
    World world;
    Object& parent = world.CreateObject("parent");
    // Deactivated before the child exists, so adding a component to the child does not wake it.
    parent.SetActive(false);
    Object& child = world.CreateObject("child", &parent);
    child.Add<Recorder>(journal, "child");
    world.Step(0.02);
    EXPECT_TRUE(journal.empty());
    // The delayed Awake and OnEnable come now, and the following step starts and updates the child
    // as if it were new.
    parent.SetActive(true);
    world.Step(0.02);
    EXPECT_EQ(Without(journal, "Fixed"),
              (Journal{"child.Awake", "child.OnEnable", "child.Start", "child.Update", "child.LateUpdate"}));
}

TEST(World, TransformsComposeThroughParents) {
    World world;
    Object& parent = world.CreateObject("parent");
    parent.SetPosition({10.0f, 0.0f});
    parent.SetLocalRotation(90.0f);
    parent.SetLocalScale({-1.0f, 1.0f, 1.0f});
    Object& child = world.CreateObject("child", &parent);
    child.SetLocalPosition({1.0f, 0.0f});
    const engine::Vec3 position = child.Position();
    // Scale comes first, then rotation, then position: (1, 0) mirrors to (-1, 0), turns by 90
    // degrees to (0, -1) and moves to (10, -1).
    EXPECT_NEAR(position.x, 10.0f, 1e-5f);
    EXPECT_NEAR(position.y, -1.0f, 1e-5f);
    EXPECT_EQ(child.LossyScale().x, -1.0f);
    // Setting a world position runs the chain backwards: the offset (2, 3) from the parent turns
    // back to (3, -2) and mirrors to the local position (-3, -2).
    child.SetPosition({12.0f, 3.0f});
    EXPECT_NEAR(child.Position().x, 12.0f, 1e-4f);
    EXPECT_NEAR(child.Position().y, 3.0f, 1e-4f);
    const std::uint64_t before = child.TransformVersion();
    // Only the parent is written, yet the child's version must change, or anything cached by that
    // number would go stale. The child is now at x = 2.
    parent.SetPosition({0.0f, 0.0f});
    EXPECT_NE(child.TransformVersion(), before);
    Object& other = world.CreateObject("other");
    child.SetParent(&other);
    EXPECT_NEAR(child.Position().x, 2.0f, 1e-4f) << "reparenting keeps the world position";
}

TEST(World, SceneLoadKeepsPersistentRoots) {
    World world;
    int lobbyBuilds = 0;
    world.RegisterScene("LobbyScene", [&](World& target) {
        ++lobbyBuilds;
        target.CreateObject("lobbyThing");
    });
    world.RegisterScene("GameScene", [](World& target) { target.CreateObject("gameThing"); });
    std::vector<std::string> order;
    // Registered before the other hook although it belongs to the later stage, so the recorded
    // order comes from the stages.
    world.AddStartupHook(engine::StartupStage::AfterFirstScene, [&](World&) { order.push_back("after"); });
    world.AddStartupHook(engine::StartupStage::BeforeFirstScene, [&](World& target) {
        // Would record "before-late" if the first scene had already been built when this hook
        // runs.
        order.push_back(target.FindRoot("lobbyThing") ? "before-late" : "before");
    });
    world.Start("LobbyScene");
    EXPECT_EQ(order, (std::vector<std::string>{"before", "after"}));
    Object& keeper = world.CreateObject("keeper");
    // Marks the root to be kept when the next scene replaces the others.
    world.SetPersistent(keeper);
    world.LoadScene("GameScene");
    EXPECT_NE(world.FindRoot("lobbyThing"), nullptr) << "a scene loads at the end of the frame";
    world.Step(0.02);
    EXPECT_EQ(world.FindRoot("lobbyThing"), nullptr);
    EXPECT_NE(world.FindRoot("gameThing"), nullptr);
    EXPECT_NE(world.FindRoot("keeper"), nullptr);
    EXPECT_EQ(world.ActiveSceneName(), "GameScene");
    EXPECT_EQ(lobbyBuilds, 1);
}

TEST(World, QuitRunsCallbacksOnce) {
    World world;
    int calls = 0;
    world.quitting.Subscribe(&calls, [&] { ++calls; });
    world.Quit();
    // A second Quit must not raise the event again.
    world.Quit();
    EXPECT_EQ(calls, 1);
}

TEST(Event, ResubscribingWithSameKeyReplacesTheHandler) {
    engine::Event<int> event;
    int sum = 0;
    int key = 0;
    event.Subscribe(&key, [&](int value) { sum += value; });
    // The second handler takes the place of the first under the same key, so the sum is 10 rather
    // than 11.
    event.Subscribe(&key, [&](int value) { sum += value * 10; });
    event.Invoke(1);
    EXPECT_EQ(sum, 10);
    int other = 0;
    // Runs after the adding handler, so the first Invoke still brings the sum to 20. It removes
    // that handler, and the second Invoke adds nothing.
    event.Subscribe(&other, [&](int) { event.Unsubscribe(&key); });
    event.Invoke(1);
    event.Invoke(1);
    EXPECT_EQ(sum, 20) << "a handler removed while raising is not called afterwards";
}

TEST(World, ServicesArePerWorld) {
    struct Registry {
        int count = 0;
    };
    World first;
    World second;
    // Service creates a default instance on first use in each world, so writing in one leaves the
    // other at 0.
    first.Service<Registry>().count = 3;
    EXPECT_EQ(second.Service<Registry>().count, 0);
    EXPECT_EQ(first.FindService<Registry>()->count, 3);
}

namespace {

// Laid out differently from the type of the same name, which holds a string, so a mix-up would
// overwrite one with the other's data.
struct SameNamedService {
    double value = 0.0;
    int count = 0;
};

}  // namespace

// Some compilers give std::type_index of two unnamed-namespace types of one name in two files
// the same identity; the World must not hand one file's service to the other.
TEST(World, SameNamedServicesOfTwoFilesAreTwoServices) {
    World world;
    world.Service<SameNamedService>().count = 5;
    SetNeighbourService(world, "the other file's");
    // Writes again after the other service has been set, so a lookup that hands out the wrong one
    // shows up in the checks below.
    world.Service<SameNamedService>().value = 2.5;
    EXPECT_EQ(NeighbourService(world), "the other file's");
    EXPECT_EQ(world.FindService<SameNamedService>()->count, 5);
    EXPECT_EQ(world.FindService<SameNamedService>()->value, 2.5);
}

namespace {

// Not a component itself. The value 7 can be read back only through a pointer that was adjusted to
// this part of the object.
struct Marker {
    virtual ~Marker() = default;
    int mark = 7;
};
struct Plain : engine::Component {};
struct Base : engine::Component {};
struct Derived : Base {};
// The interface comes first, so its part does not start where the Component part does.
struct Marked : Marker, engine::Component {};

}  // namespace

// Lookups by a base class or an interface find the right part of every component, also once the
// answer for a type has been remembered, and never a component of an unrelated type.
TEST(World, LookupsByBaseOrInterfaceFindTheRightPart) {
    World world;
    // The second round asks for the same types again on new objects, so its answers may come from
    // what the first round remembered.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Object& object = world.CreateObject("o" + std::to_string(round));
        auto& plain = object.Add<Plain>();
        auto& derived = object.Add<Derived>();
        auto& marked = object.Add<Marked>();
        EXPECT_EQ(object.Get<Base>(), &derived);
        EXPECT_EQ(object.Get<Derived>(), &derived);
        EXPECT_EQ(object.Get<Plain>(), &plain);
        EXPECT_EQ(object.Get<const Plain>(), &plain);
        Marker* marker = object.Get<Marker>();
        // The cast gives the address of the interface part, so a pointer to the start of some
        // other part would not match.
        ASSERT_EQ(marker, static_cast<Marker*>(&marked));
        EXPECT_EQ(marker->mark, 7);
        // Plain, Derived and Marked are all found through their common base, once each.
        EXPECT_EQ(object.GetAll<engine::Component>().size(), 3u);
        EXPECT_EQ(world.CreateObject("empty").Get<Base>(), nullptr);
        Object& onlyPlain = world.CreateObject("plain");
        onlyPlain.Add<Plain>();
        // Two lookups that succeeded above must fail here: a remembered answer belongs to one
        // component type, not to the requested type alone.
        EXPECT_EQ(onlyPlain.Get<Marker>(), nullptr);
        EXPECT_EQ(onlyPlain.Get<Base>(), nullptr);
    }
}
